// The main window's layout and the two scroll bars that move the canvas view.
#include "COrvantaDlg.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "main_layout.h"
#include "platform/raw_text_carrier.h"
#include "textpane/CReportEdit.h"
#include "windowcore/scroll_model.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>

namespace vendrel {

namespace {

// A QScrollBar's maximum excludes the page, the model's includes it.
ScrollInfo ReadScrollInfo(const QScrollBar *bar) {
    ScrollInfo info;
    info.min = bar->minimum();
    info.page = bar->pageStep();
    info.max = bar->maximum() + info.page - 1;
    info.pos = bar->value();
    info.trackPos = bar->sliderPosition();
    return info;
}

// Setting a bar from the view is no scroll action: its value signal stays quiet.
void ApplyScrollInfo(QScrollBar *bar, const ScrollInfo &info) {
    const QSignalBlocker quiet(bar);
    bar->setRange(info.min, HighestScrollPos(info));
    bar->setPageStep(info.page);
    bar->setValue(info.pos);
}

// What each button does, shown while the pointer rests on it.
constexpr char16_t kOpenTip[] = u"EXPLAIN の出力やサーバーログのファイルを開きます";
constexpr char16_t kSampleTip[] = u"組み込みのサンプルプランを表示します";
constexpr char16_t kParseTip[] = u"EXPLAIN のテキストを貼り付けて解析します";

} // namespace

QPoint COrvantaDlg::ClientOrigin() const {
    return QPoint(0, m_menuBar ? m_menuBar->height() : 0);
}

QSize COrvantaDlg::ClientSize() const {
    return QSize(width(), height() - ClientOrigin().y());
}

void COrvantaDlg::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

// Places every control from the client size (the area below the menu bar).
void COrvantaDlg::LayoutControls() {
    if (!m_tree || !m_menuBar)
        return;
    const int menuHeight =
        std::max(m_menuBar->heightForWidth(width()), m_menuBar->sizeHint().height());
    m_menuBar->setGeometry(0, 0, width(), menuHeight);

    const QSize client = ClientSize();
    const MainLayout layout = ComputeMainLayout(client.width(), client.height());
    const QPoint origin = ClientOrigin();
    const auto place = [&origin](QWidget *control, const QRect &rect) {
        control->setGeometry(rect.translated(origin));
    };
    // The buttons, each with a tip that says what it does.
    const auto placeButton = [&place](QPushButton *button, const QRect &rect, const char16_t *tip) {
        place(button, rect);
        button->setToolTip(QString::fromUtf16(tip));
    };
    placeButton(m_openButton, layout.openButton, kOpenTip);
    placeButton(m_sampleButton, layout.sampleButton, kSampleTip);
    placeButton(m_parseButton, layout.parseButton, kParseTip);
    place(m_statusText, layout.status);
    place(m_tree, layout.tree);
    place(m_canvas, layout.canvas);
    // A hidden window defers its children's resize events; the scroll bars below need the
    // scale for the canvas's new size now.
    if (m_canvas->testAttribute(Qt::WA_PendingResizeEvent))
        m_canvas->FitToWindow();
    place(m_vScrollBar, layout.vScrollBar);
    place(m_hScrollBar, layout.hScrollBar);
    place(m_detailEdit, layout.detail);
    place(m_assessmentEdit, layout.assessment);
    place(m_rawEdit, layout.rawEdit);
    UpdateScrollBars();
    UpdateVisibility();
}

void COrvantaDlg::UpdateVisibility() {
    for (QWidget *pane : std::initializer_list<QWidget *>{
             m_tree, m_canvas, m_vScrollBar, m_hScrollBar, m_detailEdit, m_assessmentEdit})
        pane->show();
    m_rawEdit->hide();
}

// Range, page and position of both bars from the canvas's ranges and offsets; the
// canvas keeps its offsets within its ranges itself.
void COrvantaDlg::UpdateScrollBars() {
    if (!m_canvas || !m_hScrollBar || !m_vScrollBar)
        return;
    const ScrollRange x = m_canvas->ScrollRangeX();
    const ScrollRange y = m_canvas->ScrollRangeY();
    ApplyScrollInfo(m_hScrollBar, MakeScrollInfo(x.content, x.page, m_canvas->ScrollX()));
    ApplyScrollInfo(m_vScrollBar, MakeScrollInfo(y.content, y.page, m_canvas->ScrollY()));
    m_hScrollBar->setEnabled(x.maxOffset > 0);
    m_vScrollBar->setEnabled(y.maxOffset > 0);
}

// One scroll-bar action on one axis of the canvas view.
void COrvantaDlg::ScrollCanvas(bool horizontal, uint32_t code) {
    QScrollBar *bar = horizontal ? m_hScrollBar : m_vScrollBar;
    const std::optional<int32_t> target = ScrollTarget(ReadScrollInfo(bar), code);
    if (!target)
        return;
    {
        const QSignalBlocker quiet(bar);
        bar->setValue(*target);
    }
    if (horizontal)
        m_canvas->SetScroll(*target, m_canvas->ScrollY());
    else
        m_canvas->SetScroll(m_canvas->ScrollX(), *target);
}

// Routes a bar's action to ScrollCanvas. Qt has already moved the slider for the action;
// ScrollCanvas decides the position itself, and actions it ignores leave the bar where it was.
// Top and bottom (the context menu's entries, Home and End) are taken as a move of the
// thumb to where Qt has put it, so that bar and view go there together.
void COrvantaDlg::OnScrollAction(QScrollBar *bar, int action) {
    uint32_t code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        code = SB_THUMBPOSITION;
        break;
    default:
        break;
    }
    if (!ScrollTarget(ReadScrollInfo(bar), code)) {
        bar->setSliderPosition(bar->value());
        return;
    }
    ScrollCanvas(bar == m_hScrollBar, code);
}

// A bar whose value was set directly, without an action (the context menu's "Scroll
// here"), takes the view along like a thumb released there. Values the window sets itself
// come with their signal blocked, so they never arrive here.
void COrvantaDlg::OnScrollValueChanged(QScrollBar *bar, int value) {
    const bool horizontal = bar == m_hScrollBar;
    if (value != (horizontal ? m_canvas->ScrollX() : m_canvas->ScrollY()))
        ScrollCanvas(horizontal, SB_THUMBPOSITION);
}

// Widens the tree's column to the rows in view; never narrows it while a plan is shown.
// Only what can show is measured: the rows in view (the header's precision is 0), each
// with its shown label, whose name the model cuts at kMaxShownNameChars.
void COrvantaDlg::FitTreeColumn() {
    // QTreeView's override is protected; the view's public one dispatches to it.
    const int wanted = static_cast<const QAbstractItemView *>(m_tree)->sizeHintForColumn(0);
    if (wanted > m_tree->columnWidth(0))
        m_tree->setColumnWidth(0, wanted);
}

} // namespace vendrel
