#include "CFindBox.h"

#include "plan/format.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace vendrel {

namespace {

// "検索: K / N 件": where the node stands among the matches (0 when it is none).
QString CountStatus(const std::vector<NodeIndex> &matches, NodeIndex node) {
    return QString::fromStdU16String(Format(u"検索: %d / %d 件", MatchNumber(matches, node),
                                            static_cast<int32_t>(matches.size())));
}

// After the selection moved: its place among the matches, or only their number when it
// is not one of them.
QString SelectionStatus(const std::vector<NodeIndex> &matches, NodeIndex selected) {
    if (MatchNumber(matches, selected) > 0)
        return CountStatus(matches, selected);
    return QString::fromStdU16String(Format(u"検索: %d 件", static_cast<int32_t>(matches.size())));
}

// A control that can take the focus back as the user left it.
bool CanTakeFocus(const QWidget *widget) {
    return widget && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

CFindBox::CFindBox(QWidget *over, QLabel *statusLine, QWidget *parent)
    : QLineEdit(parent), m_over(over), m_statusLine(statusLine) {
    setClearButtonEnabled(true);
    setMaxLength(kMaxLength);
    hide();
    // Follows the covered widget when the window lays it out again.
    m_over->installEventFilter(this);
    connect(this, &QLineEdit::textChanged, this, &CFindBox::OnTextChanged);
    // The toolkit cuts what goes beyond the length limit (from a paste, a drop or a key)
    // without a word, and reports it only through this signal.
    connect(this, &QLineEdit::inputRejected, this, &CFindBox::OnInputCut);
}

void CFindBox::Open() {
    QWidget *before = window()->focusWidget();
    if (before != this)
        m_focusBefore = before;
    const bool wasOpen = isVisible();
    Place();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
    if (!wasOpen)
        OnTextChanged();
}

void CFindBox::Close() {
    // The focus goes back before the box hides, or the toolkit hands it to the next
    // control in the tab order (the first button).
    if (window()->focusWidget() == this)
        GiveFocusBack();
    hide();
    m_searched.clear();
    SetMatches({});
    // The find's own line gives way to what was there before; a line written since (a
    // load, a saved picture) stays.
    if (StatusIsOurs())
        m_statusLine->setText(m_statusBeforeFind);
    m_findStatus.clear();
}

// To the control that had the focus before the box opened; when it is gone or can no
// longer take it, to the covered widget, and failing that to no control at all, so that
// a key pressed next presses no button.
void CFindBox::GiveFocusBack() {
    for (QWidget *widget : {m_focusBefore.data(), m_over}) {
        if (CanTakeFocus(widget) && widget->window() == window()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    clearFocus();
}

void CFindBox::GoToMatch(bool forward) {
    if (!isVisible())
        Open();
    if (text().isEmpty())
        return;
    const NodeIndex target = NextMatch(m_matches, m_selected, forward);
    if (target < 0)
        return; // the status line already says that nothing was found
    emit MatchChosen(target);
    ShowStatus(CountStatus(m_matches, target));
}

void CFindBox::PlanLoaded(std::shared_ptr<const ParsedPlan> plan) {
    m_plan = std::move(plan);
    m_finder.reset();
    m_searched.clear();
    m_matches.clear();
    Search();
}

void CFindBox::SelectionChanged(NodeIndex index) {
    m_selected = index;
    // Only while the line is the find's: a line written since (a load) stays.
    if (isVisible() && !m_matches.empty() && StatusIsOurs())
        ShowStatus(SelectionStatus(m_matches, index));
}

void CFindBox::OnTextChanged() {
    if (!isVisible())
        return; // searched when the box opens
    Search();
    const QString typed = text();
    // A text cut at the limit fills the box; the flag alone may be left from a key that
    // changed nothing.
    if (std::exchange(m_cut, false) && typed.size() >= maxLength()) {
        ShowStatus(CutNotice());
        return;
    }
    if (typed.isEmpty()) {
        ShowStatus(QString());
        return;
    }
    if (m_matches.empty()) {
        ShowStatus(QString::fromStdU16String(
            Format(u"見つかりません: %s", std::u16string_view(typed.toStdU16String()))));
        return;
    }
    ShowStatus(SelectionStatus(m_matches, m_selected));
}

void CFindBox::OnInputCut() {
    m_cut = true;
    if (isVisible())
        ShowStatus(CutNotice());
}

QString CFindBox::CutNotice() const {
    return QString::fromStdU16String(
        Format(u"検索文字列が長すぎるため、先頭の %d 文字で検索します", maxLength()));
}

// Searches the plan for the box's text; a text that adds to the previous one searches
// only the previous matches. The plan is made ready for finds once, when the box first
// opens over it or it comes while the box is open, rather than on a keystroke.
void CFindBox::Search() {
    if (!isVisible() || !m_plan) {
        m_searched.clear();
        SetMatches({});
        return;
    }
    if (!m_finder)
        m_finder.emplace(m_plan);
    std::u16string typed = text().toStdU16String();
    std::vector<NodeIndex> matches = m_finder->FindAfter(typed, m_searched, m_matches);
    m_searched = std::move(typed);
    SetMatches(std::move(matches));
}

void CFindBox::SetMatches(std::vector<NodeIndex> matches) {
    m_matches = std::move(matches);
    emit MatchesChanged(m_matches);
}

void CFindBox::ShowStatus(const QString &text) {
    if (!m_statusLine)
        return;
    if (!StatusIsOurs())
        m_statusBeforeFind = m_statusLine->text();
    m_findStatus = text.isEmpty() ? m_statusBeforeFind : text;
    m_statusLine->setText(m_findStatus);
}

bool CFindBox::StatusIsOurs() const {
    return m_statusLine && m_statusLine->text() == m_findStatus;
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
        Close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        GoToMatch(!(event->modifiers() & Qt::ShiftModifier));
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
