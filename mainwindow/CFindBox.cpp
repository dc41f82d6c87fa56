#include "CFindBox.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace vendrel {

CFindBox::CFindBox(QWidget *over, QWidget *parent) : QLineEdit(parent), m_over(over) {
    setClearButtonEnabled(true);
    hide();
    // Follows the covered widget when the window lays it out again.
    m_over->installEventFilter(this);
}

void CFindBox::Open() {
    Place();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void CFindBox::Place() {
    const QRect over = m_over->geometry();
    const int width = std::min(kWidth, std::max(over.width() - 2 * kInset, 0));
    const int height = sizeHint().height();
    setGeometry(over.right() + 1 - kInset - width, over.top() + kInset, width, height);
}

void CFindBox::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        emit Closed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier)
            emit PreviousRequested();
        else
            emit NextRequested();
        return; // taken here, so the window never sees Return
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool CFindBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_over && isVisible() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Place();
    return QLineEdit::eventFilter(watched, event);
}

} // namespace vendrel
