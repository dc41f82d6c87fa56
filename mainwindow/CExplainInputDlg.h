// The modal paste dialog: a large fixed-pitch edit with OK and Cancel. The edit shows the
// caller's text (or the text it is given to show). OK writes the edited text back to the
// caller's string, with "\r\n" line breaks; Cancel leaves it untouched. When an edit is
// too big to be undone, a line beside the buttons says so.
#pragma once

#include <QDialog>
#include <QFont>

#include <string>
#include <string_view>

class QLabel;
class QPushButton;

namespace vendrel {

class CPasteEdit;

class CExplainInputDlg : public QDialog {
    Q_OBJECT
public:
    CExplainInputDlg(std::u16string &target, QWidget *parent = nullptr);
    // The edit opens with `shown` instead of the caller's text, which then need not be a
    // copy of it: a big text is held once more by the edit, not twice.
    CExplainInputDlg(std::u16string &target, std::u16string_view shown, QWidget *parent = nullptr);
    ~CExplainInputDlg() override;

    // Runs the dialog modally; returns 1 (OK) or 2 (Cancel).
    int DoModal();

    CPasteEdit *Edit() const { return m_edit; }
    // The line that says an edit cannot be undone; hidden until one cannot.
    QLabel *UndoNote() const { return m_undoNote; }

protected:
    void accept() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The template's places; a dialog smaller than the template pulls the buttons and
    // the edit's far edges in, so that nothing lies outside it.
    void LayoutControls();

    std::u16string &m_target;
    CPasteEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_undoNote = nullptr;
    QFont m_font;
};

} // namespace vendrel
