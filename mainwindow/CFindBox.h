// The find box: a line edit that floats over the top-right corner of another widget (the
// canvas), as browsers show theirs, so that opening it moves no control of the window.
#pragma once

#include <QLineEdit>

namespace vendrel {

class CFindBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kInset = 6; // from the covered widget's top and right edges

    // `over` is the widget whose corner the box covers; it must share the box's parent.
    CFindBox(QWidget *over, QWidget *parent);

    // Shows the box at its place, raised and focused, with its text selected.
    void Open();

signals:
    void NextRequested();
    void PreviousRequested();
    void Closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();

    QWidget *m_over;
};

} // namespace vendrel
