// The progress window of a long load. It says "読み込み中..." and what is being read, and
// its bar advances while the text is parsed and then through the load's later steps. A
// load cannot be minimised, maximised or cancelled halfway, so the window has no title bar
// to offer that, and a close asked for all the same (Alt+F4, Esc) is refused.
// The windows repaint as the bar advances, but user input waits until the load is over.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

#include <cstddef>

namespace vendrel {

// The window itself: framed by its own one-pixel line, as a window manager frames no
// window without a title bar, and never closed but by the load.
class LoadProgressWindow : public QProgressDialog {
public:
    explicit LoadProgressWindow(QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

class LoadProgress {
public:
    // Points of the bar, in thousandths of the whole load.
    static constexpr int kParsed = 400;
    static constexpr int kOldTreeGone = 450;
    static constexpr int kCanvasDone = 550;
    static constexpr int kTreeExpanded = 850;
    static constexpr int kTreeLaidOut = 900;
    static constexpr int kDone = 1000;

    // `source` names what is read (a file's name), or is empty for a pasted text.
    LoadProgress(QWidget *parent, const QString &source, size_t textChars);

    // The label: "読み込み中..." and, when there is one, the source's name.
    static QString LabelText(const QString &source);

    void Parsed(size_t charsRead);
    // The bar at `point`, never back.
    void Reach(int point);
    // The bar `done` of `total` of the way from `from` to `to`, repainted now and then.
    void Between(int from, int to, size_t done, size_t total);

    const QProgressDialog &Dialog() const { return m_dialog; }

private:
    void Repaint();

    LoadProgressWindow m_dialog;
    size_t m_textChars;
    QElapsedTimer m_sinceRepaint;
};

} // namespace vendrel
