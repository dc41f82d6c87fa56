// A read-only multi-line pane for the report texts. The texts use "\r\n" breaks; the
// pane shows them as lines and gives back exactly the text it was given.
//
// It lays out only what is visible: the rows in view and, on each row, the characters
// between the left and right edges. A line of ten million characters therefore costs no
// more to show than a short one. Lines never wrap; there is no horizontal scroll bar:
// the view follows the caret sideways (arrow keys, Home, End, a drag), so every
// character stays reachable.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace vendrel {

class TextLineWidths;

class CReportEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place between two characters: a line and a UTF-16 column within it.
    struct TextPos {
        size_t line = 0;
        size_t column = 0;
        friend bool operator==(const TextPos &, const TextPos &) = default;
    };

    explicit CReportEdit(QWidget *parent = nullptr);
    ~CReportEdit() override;

    // Replaces the text; the caret goes to the start and the view to the top left.
    void SetWindowText(std::u16string_view text);
    void SetWindowText(std::u16string &&text);
    void SetWindowText(const char16_t *text) { SetWindowText(std::u16string_view(text)); }
    const std::u16string &GetWindowText() const { return m_text; }

    bool isReadOnly() const { return true; }
    // The text as shown: its lines joined with "\n".
    QString toPlainText() const;
    // Lines as shown: one more than the text's line breaks.
    size_t LineCount() const { return m_lines.size(); }
    std::u16string_view LineText(size_t line) const;

    TextPos CaretPos() const { return m_caret; }
    // Moves the caret (clamped to the text) and scrolls it into view; without keepAnchor
    // the selection collapses to the caret.
    void SetCaretPos(TextPos pos, bool keepAnchor = false);
    // The selected text, with "\n" between lines.
    QString SelectedText() const;
    // How far the view is scrolled sideways, in pixels; and the first line in view.
    double ScrollX() const { return m_scrollX; }
    size_t FirstVisibleLine() const;
    // The pixel width of a line's first `column` characters as the pane draws them.
    double XOfColumn(size_t line, size_t column) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Room between the frame and the text, as a plain-text view leaves it.
    static constexpr int kMargin = 4;

    struct Line {
        size_t start = 0;
        size_t length = 0;
    };

    void SplitLines();
    void ResetMetrics();
    void UpdateScrollRange();
    void SetScrollX(double x);
    void EnsureCaretVisible();
    void Copy() const;
    void SelectAll();
    int LineHeight() const;
    int FullRows() const;
    TextPos PosAtPoint(const QPoint &point) const;
    TextPos Clamp(TextPos pos) const;
    TextPos NextPos(TextPos pos) const;
    TextPos PrevPos(TextPos pos) const;
    TextPos WordPos(TextPos pos, bool forward) const;
    size_t ColumnAtX(size_t line, double x, bool nearest) const;
    void PaintLine(QPainter &painter, size_t line, int top, TextPos selFrom, TextPos selTo) const;

    std::u16string m_text;
    std::vector<Line> m_lines;
    TextPos m_caret;
    TextPos m_anchor;
    double m_scrollX = 0;
    double m_goalX = -1;                      // the caret's x that Up and Down keep, or -1
    QFont m_drawFont;                         // the widget's font without kerning, so widths add up
    std::unique_ptr<TextLineWidths> m_widths; // measuring caches; they change as views move
};

} // namespace vendrel
