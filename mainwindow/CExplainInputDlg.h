// The modal paste dialog: a large fixed-pitch edit with OK and Cancel. The edit shows the
// caller's text from the dialog's first showing on. OK writes the edited text back to the
// caller's string; Cancel leaves it untouched.
#pragma once

#include <QDialog>
#include <QFont>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vendrel {

class CExplainInputDlg : public QDialog {
    Q_OBJECT
public:
    CExplainInputDlg(std::u16string &target, QWidget *parent = nullptr);
    ~CExplainInputDlg() override;

    // Runs the dialog modally; returns 1 (OK) or 2 (Cancel).
    int DoModal();

    QPlainTextEdit *Edit() const { return m_edit; }

protected:
    void accept() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The template's places; a dialog smaller than the template pulls the buttons and
    // the edit's far edges in, so that nothing lies outside it.
    void LayoutControls();
    // Puts the caller's text into the edit.
    void FillEdit();

    std::u16string &m_target;
    QPlainTextEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QFont m_font;
    bool m_filled = false;
};

} // namespace vendrel
