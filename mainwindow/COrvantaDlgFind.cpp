// The window's side of find: the box keeps the search; the window makes it, tells it of
// each loaded plan and each selection, and does what it asks: outline the matches, and
// go to a match as a click on its card would, with the card scrolled into view.
#include "COrvantaDlg.h"

#include "CFindBox.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "windowcore/scroll_model.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace vendrel {

namespace {

// Content units kept free around a card brought into view, so its outline shows too.
constexpr int32_t kRevealPad = CPlanCanvasCtrl::CanvasMargin;

// The offset that shows the span lo..hi (content units) wholly in a page that starts at
// `pos`, moving as little as possible; a span wider than the page shows its start.
int32_t RevealOffset(int32_t pos, int32_t page, int64_t lo, int64_t hi) {
    if (hi - lo + 2 * kRevealPad <= page) {
        lo -= kRevealPad;
        hi += kRevealPad;
    }
    if (lo < pos || hi - lo > page)
        return static_cast<int32_t>(std::max<int64_t>(lo, 0));
    if (hi > static_cast<int64_t>(pos) + page)
        return static_cast<int32_t>(hi - page);
    return pos;
}

} // namespace

// The box is made on first use, with the plan and selection the window holds then.
CFindBox *COrvantaDlg::FindBox() {
    if (!m_findBox) {
        m_findBox = new CFindBox(m_canvas, m_statusText, this);
        // The same selection as a click on the card, then the scroll a click never makes.
        connect(m_findBox, &CFindBox::MatchChosen, this, [this](NodeIndex index) {
            SelectNode(index, true);
            ScrollCanvasToCard(index);
        });
        connect(m_findBox, &CFindBox::MatchesChanged, m_canvas, &CPlanCanvasCtrl::SetFindMatches);
        FindPlanLoaded();
        FindSelectionChanged(m_canvas->SelectedIndex());
    }
    return m_findBox;
}

void COrvantaDlg::FindPlanLoaded() {
    if (m_findBox)
        m_findBox->PlanLoaded(m_plan);
}

void COrvantaDlg::FindSelectionChanged(NodeIndex index) {
    if (m_findBox)
        m_findBox->SelectionChanged(index);
}

void COrvantaDlg::OnFind() {
    FindBox()->Open();
}

// F3 and Shift+F3 open the box first when it is closed; with a text they go on at once.
void COrvantaDlg::OnFindNext() {
    FindBox()->GoToMatch(true);
}

void COrvantaDlg::OnFindPrevious() {
    FindBox()->GoToMatch(false);
}

void COrvantaDlg::CloseFind() {
    if (m_findBox)
        m_findBox->Close();
}

// Moves the view through the scroll bars, as dragging their thumbs would, so that bars
// and canvas agree.
void COrvantaDlg::ScrollCanvasToCard(NodeIndex index) {
    const ParsedPlan &plan = m_canvas->Plan();
    if (index < 0 || static_cast<size_t>(index) >= plan.nodes.size())
        return;
    const CardRect &card = plan.nodes[static_cast<size_t>(index)].cardRect;
    if (card.right <= card.left)
        return;
    const struct {
        bool horizontal;
        QScrollBar *bar;
        int32_t pos, page, lo, hi;
    } axes[] = {
        {true, m_hScrollBar, m_canvas->ScrollX(), m_canvas->ScrollRangeX().page, card.left,
         card.right},
        {false, m_vScrollBar, m_canvas->ScrollY(), m_canvas->ScrollRangeY().page, card.top,
         card.bottom},
    };
    for (const auto &axis : axes) {
        const int32_t wanted = RevealOffset(axis.pos, axis.page, axis.lo, axis.hi);
        if (wanted == axis.pos)
            continue;
        {
            // The thumb is put where a drag would leave it; the scroll routine takes it
            // from there.
            const QSignalBlocker quiet(axis.bar);
            axis.bar->setSliderPosition(wanted);
        }
        ScrollCanvas(axis.horizontal, SB_THUMBPOSITION);
    }
}

} // namespace vendrel
