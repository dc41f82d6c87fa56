// The find box: a line edit that floats over the top-right corner of another widget (the
// canvas), as browsers show theirs, so that opening it moves no control of the window.
// It owns the search: the plan it searches, the matches of its text, where the selection
// stands among them and the status line's find text. The window tells it when a plan was
// loaded and when the selection changed; it asks the window to go to a match and to
// outline the matches.
#pragma once

#include "plan/plan_model.h"
#include "windowcore/plan_find.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace vendrel {

class CFindBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kInset = 6; // from the covered widget's top and right edges
    // The longest search text. The box lays its whole text out again on each keystroke
    // (about 1 ms per 1,000 characters), so a longer text would make typing lag; a paste
    // beyond it is cut, and the status line says so.
    static constexpr int kMaxLength = 32767;

    // `over` is the widget whose corner the box covers; it must share the box's parent.
    // `statusLine` is where the box writes its counts while it is open, and what it puts
    // back on close unless another line was written since.
    CFindBox(QWidget *over, QLabel *statusLine, QWidget *parent);

    // Shows the box at its place, raised and focused, with its text selected; a box that
    // was closed searches its text again.
    void Open();
    // Hides the box, gives the focus back to the control that had it before the box
    // opened, removes the outlines and puts back the status line from before the find.
    void Close();
    // Goes to the match after (or before) the selected node, wrapping; opens the box
    // first when it is closed. Nothing happens without a text or a match.
    void GoToMatch(bool forward);

    // The window loaded a plan: an open box searches it at once. The status line keeps
    // the load's line.
    void PlanLoaded(std::shared_ptr<const ParsedPlan> plan);
    // The selection changed, in any view: the next match is counted from it, and the
    // find's count in the status line follows it.
    void SelectionChanged(NodeIndex index);

    // The matches of the text in plan order while the box is open; none when closed.
    const std::vector<NodeIndex> &Matches() const { return m_matches; }

signals:
    // Select the node as a click on its card would, and scroll its card into view.
    void MatchChosen(NodeIndex index);
    // Outline these nodes' cards (none: no outlines).
    void MatchesChanged(const std::vector<NodeIndex> &matches);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();
    void OnTextChanged();
    void OnInputCut();
    QString CutNotice() const;
    void Search();
    void SetMatches(std::vector<NodeIndex> matches);
    // Writes the find's line; an empty text puts back the line from before the find.
    void ShowStatus(const QString &text);
    bool StatusIsOurs() const;
    void GiveFocusBack();

    QWidget *m_over;
    QLabel *m_statusLine;
    QPointer<QWidget> m_focusBefore; // had the focus when the box opened

    std::shared_ptr<const ParsedPlan> m_plan;
    std::optional<PlanFinder> m_finder; // m_plan made ready, from its first search
    std::u16string m_searched;          // the text m_matches belong to
    std::vector<NodeIndex> m_matches;   // in plan order, while the box is open
    NodeIndex m_selected = -1;
    QString m_statusBeforeFind; // put back when the box closes
    QString m_findStatus;       // the status line as the find last wrote it
    bool m_cut = false;         // the last input was cut at kMaxLength
};

} // namespace vendrel
