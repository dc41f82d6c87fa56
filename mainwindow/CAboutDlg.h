// The About box: the application icon, the product name, its version and a subtitle,
// closed with OK, Enter, Esc or the title bar.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vendrel {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // Runs the box modally; returns 1 (OK) or 2 (cancel).
    int DoModal();

private:
    friend class AboutDialogTestAccess;

    QLabel *m_iconLabel = nullptr;
    QLabel *m_productLabel = nullptr;  // control 1014
    QLabel *m_versionLabel = nullptr;  // control 1015
    QLabel *m_subtitleLabel = nullptr; // control 1016
    QPushButton *m_okButton = nullptr; // control 1 (OK)

    void OnInitDialog();
};

} // namespace vendrel
