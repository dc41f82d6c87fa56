// What the main window's tool windows (the plan list, the node table, the statistics)
// have in common: a titled tool window that shows without taking the keyboard, opens
// beside its owner the first time and stays where the user puts it later, and closes on
// Esc.
#pragma once

#include <QWidget>

class QCloseEvent;
class QKeyEvent;

namespace vendrel {

class CToolWnd : public QWidget {
    Q_OBJECT
public:
    CToolWnd(QWidget *owner, const QString &title);

    // Shows the window beside its owner, within the screen, without taking the focus; where
    // the screen has no room beside the owner, over it but below `keepClear` (the owner's
    // buttons, in the owner's coordinates).
    void ShowBesideOwner(const QRect &keepClear);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Called as the window closes, before it hides: a window that holds a large plan
    // lets go of it here. The owner fills it again when it shows it.
    virtual void LetGoOfContents() {}

private:
    QWidget *m_owner;
    bool m_placed = false; // placed beside the owner once; later the user's place stays
};

} // namespace vendrel
