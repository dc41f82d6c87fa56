// A multi-line text pane with a caret and a selection: the report panes show their texts
// in it, and the paste dialog edits its text in it. What the pane holds is up to the
// class built on it; the pane reads it a line at a time.
//
// It lays out only what is visible: the rows in view and, on each row, the characters
// between the left and right edges. A line of ten million characters therefore costs no
// more to show than a short one. Lines never wrap; the view follows the caret sideways
// (arrow keys, Home, End, a drag), so every character stays reachable, with or without a
// horizontal scroll bar. A tab reaches the next stop of eight columns.
//
// Where the desktop has a primary selection (X11), what is selected is offered there, as
// X11 programs do.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>

#include <cstddef>
#include <memory>
#include <string_view>

class QPainter;

namespace vendrel {

class TextLineWidths;
struct LineEdit;

class CTextPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place between two characters: a line and a UTF-16 column within it.
    struct TextPos {
        size_t line = 0;
        size_t column = 0;
        friend bool operator==(const TextPos &, const TextPos &) = default;
        friend bool operator<(const TextPos &a, const TextPos &b) {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    explicit CTextPane(QWidget *parent = nullptr);
    ~CTextPane() override;

    // Lines as shown: one more than the text's line breaks; never zero.
    virtual size_t LineCount() const = 0;
    // A line without its break.
    virtual std::u16string_view LineText(size_t line) const = 0;

    // The text as shown: its lines joined with "\n".
    QString toPlainText() const;

    TextPos CaretPos() const { return m_caret; }
    // Moves the caret (clamped to the text) and scrolls it into view; without keepAnchor
    // the selection collapses to the caret.
    void SetCaretPos(TextPos pos, bool keepAnchor = false);
    bool HasSelection() const { return m_caret != m_anchor; }
    // The selected text, with "\n" between lines.
    QString SelectedText() const;
    // How far the view is scrolled sideways, in pixels; and the first line in view.
    double ScrollX() const { return m_scrollX; }
    size_t FirstVisibleLine() const;
    // The pixel width of a line's first `column` characters as the pane draws them.
    double XOfColumn(size_t line, size_t column) const;

protected:
    // Room between the frame and the text, as a plain-text view leaves it.
    static constexpr int kMargin = 4;

    // After a new text: the caret at the start, the view at the top left.
    void TextReplaced();
    // After an edit of `lines`: the caret (and the anchor) at `caret`, in view.
    void TextEdited(TextPos caret, const LineEdit &lines);
    // The widest line's width in pixels, for a horizontal scroll bar's range.
    virtual double ContentWidth() const { return 0; }

    TextPos SelectionStart() const { return std::min(m_caret, m_anchor); }
    TextPos SelectionEnd() const { return std::max(m_caret, m_anchor); }
    TextPos NextPos(TextPos pos) const;
    TextPos PrevPos(TextPos pos) const;
    TextPos WordPos(TextPos pos, bool forward) const;
    // The place nearest a point of the viewport.
    TextPos PosAtPoint(const QPoint &point) const;
    // The caret's box in the viewport.
    QRectF CaretRect() const;
    const QFont &DrawFont() const { return m_drawFont; }
    void Copy() const;
    void SelectAll();
    // Offers the selection to other programs as the primary selection, where the desktop
    // has one (X11): selecting is copying there.
    void OfferSelection() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ResetMetrics();
    void RestartBlink();
    void UpdateScrollRange();
    bool HasHorizontalBar() const;
    void SetScrollX(double x);
    void EnsureCaretVisible();
    int LineHeight() const;
    int FullRows() const;
    TextPos Clamp(TextPos pos) const;
    size_t LineLength(size_t line) const { return LineText(line).size(); }
    size_t ColumnAtX(size_t line, double x, bool nearest) const;
    void PaintLine(QPainter &painter, size_t line, int top, TextPos selFrom, TextPos selTo) const;
    // Draws the characters [first, last) of a line, each run between tabs at its place.
    void DrawRuns(QPainter &painter, size_t line, size_t first, size_t last, double baseline) const;

    TextPos m_caret;
    TextPos m_anchor;
    double m_scrollX = 0;
    static constexpr int kDragScrollMs = 50;
    QBasicTimer m_dragScroll; // while a drag is held beyond the view's edge
    QPoint m_dragPoint;       // where that drag is, in the viewport
    QBasicTimer m_blink;
    bool m_caretOn = true;                    // the blinking caret's phase
    double m_goalX = -1;                      // the caret's x that Up and Down keep, or -1
    QFont m_drawFont;                         // the widget's font without kerning, so widths add up
    std::unique_ptr<TextLineWidths> m_widths; // measuring caches; they change as views move
};

} // namespace vendrel
