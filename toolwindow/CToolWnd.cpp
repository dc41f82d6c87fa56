#include "CToolWnd.h"

#include "beside_owner.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace vendrel {

CToolWnd::CToolWnd(QWidget *owner, const QString &title)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_owner(owner) {
    setWindowTitle(title);
    // Showing a tool window must not take the keyboard from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CToolWnd::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CToolWnd::closeEvent(QCloseEvent *event) {
    LetGoOfContents();
    QWidget::closeEvent(event);
}

// Placed once, when first shown; later the user's place stays.
void CToolWnd::ShowBesideOwner(const QRect &keepClear) {
    if (!m_placed && m_owner) {
        m_placed = true;
        PlaceBesideOwner(*this, *m_owner, keepClear);
    }
    show();
    raise();
}

} // namespace vendrel
