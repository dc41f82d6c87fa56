// The modal paste dialog: a large fixed-pitch edit with OK and Cancel. OK writes the
// edited text back to the caller's string; Cancel leaves it untouched.
#pragma once

#include <QDialog>
#include <QFont>

#include <string>

class QPlainTextEdit;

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

private:
    std::u16string &m_target;
    std::u16string m_text;
    QPlainTextEdit *m_edit = nullptr;
    QFont m_font;
};

} // namespace vendrel
