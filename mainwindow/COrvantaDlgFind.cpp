// Finding nodes by text: the floating find box, the outlines of the matches on the
// canvas, and going to a match as a click on its card would, with the card scrolled into
// view.
#include "COrvantaDlg.h"

#include "CFindBox.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "plan/format.h"
#include "plan_find.h"
#include "plan_tree_model.h"
#include "scroll_model.h"

#include <QLabel>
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

// "検索: K / N 件": where the selected node stands among the matches.
QString CountStatus(const std::vector<NodeIndex> &matches, NodeIndex selected) {
    return QString::fromStdU16String(Format(u"検索: %d / %d 件", MatchNumber(matches, selected),
                                            static_cast<int32_t>(matches.size())));
}

} // namespace

void COrvantaDlg::OnFind() {
    if (!m_findBox) {
        m_findBox = new CFindBox(m_canvas, this);
        connect(m_findBox, &QLineEdit::textChanged, this, [this] { OnFindTextChanged(); });
        connect(m_findBox, &CFindBox::NextRequested, this, &COrvantaDlg::OnFindNext);
        connect(m_findBox, &CFindBox::PreviousRequested, this, &COrvantaDlg::OnFindPrevious);
        connect(m_findBox, &CFindBox::Closed, this, &COrvantaDlg::CloseFind);
    }
    const bool wasOpen = m_findBox->isVisible();
    m_findBox->Open();
    if (!wasOpen)
        OnFindTextChanged();
}

void COrvantaDlg::OnFindNext() {
    GoToMatch(true);
}

void COrvantaDlg::OnFindPrevious() {
    GoToMatch(false);
}

void COrvantaDlg::CloseFind() {
    if (m_findBox)
        m_findBox->hide();
    m_findMatches.clear();
    m_canvas->SetFindMatches(m_findMatches);
    // The find's own line gives way to what was there before; a line written since (a
    // load, a saved picture) stays.
    if (m_statusText && m_statusText->text() == m_findStatus)
        m_statusText->setText(m_statusBeforeFind);
    m_findStatus.clear();
}

// Searches the plan again, after the text or the plan changed; outlines follow.
void COrvantaDlg::RefreshFindMatches() {
    // A load empties the tree before it replaces the plan: nothing to search until the
    // tree holds the new plan.
    const bool open = m_findBox && m_findBox->isVisible();
    if (open && m_treeModel->rowCount() > 0)
        m_findMatches = FindNodes(*m_plan, m_findBox->text().toStdU16String());
    else
        m_findMatches.clear();
    m_canvas->SetFindMatches(m_findMatches);
}

void COrvantaDlg::OnFindTextChanged() {
    RefreshFindMatches();
    const QString text = m_findBox->text();
    if (text.isEmpty()) {
        ShowFindStatus(QString());
        return;
    }
    if (m_findMatches.empty()) {
        ShowFindStatus(QString::fromStdU16String(
            Format(u"見つかりません: %s", std::u16string_view(text.toStdU16String()))));
        return;
    }
    ShowFindStatus(CountStatus(m_findMatches, m_canvas->m_selectedIndex));
}

// F3 and Shift+F3 open the box first when it is closed; with a text they go on at once.
void COrvantaDlg::GoToMatch(bool forward) {
    if (!m_findBox || !m_findBox->isVisible())
        OnFind();
    if (m_findBox->text().isEmpty())
        return;
    const NodeIndex target = NextMatch(m_findMatches, m_canvas->m_selectedIndex, forward);
    if (target < 0)
        return; // the status line already says that nothing was found
    // The same selection as a click on the card, then the scroll a click never makes.
    SelectNode(target, true);
    ScrollCanvasToCard(target);
    ShowFindStatus(CountStatus(m_findMatches, target));
}

// An empty text puts back the line from before the find.
void COrvantaDlg::ShowFindStatus(const QString &text) {
    if (!m_statusText)
        return;
    if (m_statusText->text() != m_findStatus)
        m_statusBeforeFind = m_statusText->text();
    m_findStatus = text.isEmpty() ? m_statusBeforeFind : text;
    m_statusText->setText(m_findStatus);
}

// Moves the view through the scroll bars, as dragging their thumbs would, so that bars
// and canvas agree.
void COrvantaDlg::ScrollCanvasToCard(NodeIndex index) {
    if (index < 0 || static_cast<size_t>(index) >= m_canvas->m_plan.nodes.size())
        return;
    const CardRect &card = m_canvas->m_plan.nodes[static_cast<size_t>(index)].cardRect;
    if (card.right <= card.left)
        return;
    const QRect client = m_canvas->contentsRect();
    const struct {
        bool horizontal;
        QScrollBar *bar;
        int32_t pos, page, lo, hi;
    } axes[] = {
        {true, m_hScrollBar, m_canvas->m_scrollX, ScrollPage(client.width(), m_canvas->m_scale),
         card.left, card.right},
        {false, m_vScrollBar, m_canvas->m_scrollY, ScrollPage(client.height(), m_canvas->m_scale),
         card.top, card.bottom},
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
