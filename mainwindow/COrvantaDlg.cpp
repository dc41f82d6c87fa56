// Construction of the main window: its controls in tab order, the menu bar, the
// connections of the controls it makes here, and the rules for closing.
#include "COrvantaDlg.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/canvas_select_event.h"
#include "compare_commands.h"
#include "control_ids.h"
#include "models/plan_tree_model.h"
#include "platform/app_icon.h"
#include "platform/dialog_units.h"
#include "platform/raw_text_carrier.h"
#include "platform/screen_fit.h"
#include "platform/ui_text.h"
#include "textpane/CReportEdit.h"
#include "windowcore/scroll_model.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"Vendrel";
constexpr char16_t kOpenText[] = u"開く...";
constexpr char16_t kSampleText[] = u"サンプル";
constexpr char16_t kParseText[] = u"解析";
constexpr char16_t kStatusHint[] =
    u"解析ボタンで EXPLAIN テキストを貼り付けるか、ファイルを開いてください。";

void SetControlId(QWidget *control, int id) {
    control->setProperty(kControlIdProperty, id);
}

// The window's size from its template (980 x 700 dialog units), kept within the screen.
QSize InitialWindowSize() {
    return BoundedToScreen(DialogUnits().Size(980, 700), nullptr);
}

} // namespace

COrvantaDlg::COrvantaDlg(QWidget *parent) : QDialog(parent) {
    m_hIcon = LoadApplicationIcon();
    // A top-level window of its own with a task-bar entry, resizable, with minimise and
    // maximise boxes, rather than a transient dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    CreateControls();
    OnInitDialog();
}

COrvantaDlg::~COrvantaDlg() = default;

int COrvantaDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 2;
}

// The controls in template order, which is also the tab order.
void COrvantaDlg::CreateControls() {
    m_openButton = new QPushButton(this);
    m_sampleButton = new QPushButton(this);
    m_parseButton = new QPushButton(this);
    m_tree = new QTreeView(this);
    m_canvas = new CPlanCanvasCtrl(this); // its parent must be this window: it sends us its clicks
    m_canvas->SetBordered(true);
    m_vScrollBar = new QScrollBar(Qt::Vertical, this);
    m_hScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_detailEdit = new CReportEdit(this);
    m_assessmentEdit = new CReportEdit(this);
    m_rawEdit = new CRawTextCarrier(this);
    m_statusText = new QLabel(this);

    SetControlId(m_openButton, IDC_OPEN_BUTTON);
    SetControlId(m_sampleButton, IDC_SAMPLE_BUTTON);
    SetControlId(m_parseButton, IDC_PARSE_BUTTON);
    SetControlId(m_tree, IDC_PLAN_TREE);
    SetControlId(m_canvas, IDC_PLAN_CANVAS);
    SetControlId(m_vScrollBar, IDC_VSCROLL);
    SetControlId(m_hScrollBar, IDC_HSCROLL);
    SetControlId(m_detailEdit, IDC_DETAIL_EDIT);
    SetControlId(m_assessmentEdit, IDC_ASSESSMENT_EDIT);
    SetControlId(m_rawEdit, IDC_RAW_EDIT);
    SetControlId(m_statusText, IDC_STATUS_TEXT);

    // The window has no default button: Enter on a focused button does not press it.
    for (QPushButton *button : {m_openButton, m_sampleButton, m_parseButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_vScrollBar->setFocusPolicy(Qt::TabFocus);
    m_hScrollBar->setFocusPolicy(Qt::TabFocus);
    m_vScrollBar->setSingleStep(kScrollLineStep);
    m_hScrollBar->setSingleStep(kScrollLineStep);

    m_treeModel = new PlanTreeModel(this);
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true); // row heights without asking every item
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Column widths come from the rows in view only, never from the whole plan.
    m_tree->header()->setResizeContentsPrecision(0);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_statusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusText->setTextFormat(Qt::PlainText);
}

// Initialisation before the window is first shown: icon, menu, texts, layout.
void COrvantaDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    BuildMenuBar();
    setWindowTitle(Text(kTitle));
    m_openButton->setText(Text(kOpenText));
    m_sampleButton->setText(Text(kSampleText));
    m_parseButton->setText(Text(kParseText));
    m_statusText->setText(Text(kStatusHint));
    ConnectSignals();
    resize(InitialWindowSize());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Fitted again, frame included, once a window manager has framed it.
    KeepOnScreenWhenShown(this);
    LayoutControls();
}

void COrvantaDlg::BuildMenuBar() {
    m_menuBar = new QMenuBar(this);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    QAction *open = file->addAction(QStringLiteral("開く(&O)..."));
    open->setData(ID_FILE_OPEN);
    // The menu shows the shortcut beside the item's own text.
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCompareCommand(*this, *file);
    QAction *savePicture = file->addAction(QStringLiteral("画像として保存(&S)...\tCtrl+S"));
    savePicture->setData(ID_FILE_SAVE_PICTURE);
    savePicture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("終了"));
    exit->setData(ID_FILE_EXIT);
    QMenu *edit = m_menuBar->addMenu(QStringLiteral("編集(&E)"));
    QAction *find = edit->addAction(QStringLiteral("検索(&F)...\tCtrl+F"));
    find->setData(ID_EDIT_FIND);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *findNext = edit->addAction(QStringLiteral("次を検索(&N)\tF3"));
    findNext->setData(ID_EDIT_FIND_NEXT);
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    QAction *findPrevious = edit->addAction(QStringLiteral("前を検索(&P)\tShift+F3"));
    findPrevious->setData(ID_EDIT_FIND_PREVIOUS);
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    BuildPlanMenu(edit);
    BuildViewMenu();
    QMenu *help = m_menuBar->addMenu(QStringLiteral("ヘルプ(&H)"));
    QAction *about = help->addAction(QStringLiteral("バージョン情報(&A)"));
    about->setData(ID_HELP_ABOUT);

    connect(open, &QAction::triggered, this, &COrvantaDlg::OnOpen);
    connect(savePicture, &QAction::triggered, this, &COrvantaDlg::OnSavePicture);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(find, &QAction::triggered, this, &COrvantaDlg::OnFind);
    connect(findNext, &QAction::triggered, this, &COrvantaDlg::OnFindNext);
    connect(findPrevious, &QAction::triggered, this, &COrvantaDlg::OnFindPrevious);
    connect(about, &QAction::triggered, this, &COrvantaDlg::OnAbout);
}

// The connections of the controls made in the constructor. Each menu item is connected
// where its menu is built (here, and in the plan, view and compare files), and the find box
// and the plan list where they are first made.
void COrvantaDlg::ConnectSignals() {
    connect(m_openButton, &QPushButton::clicked, this, &COrvantaDlg::OnOpen);
    connect(m_sampleButton, &QPushButton::clicked, this, &COrvantaDlg::OnSample);
    connect(m_parseButton, &QPushButton::clicked, this, &COrvantaDlg::OnParse);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { OnTreeSelChanged(current); });
    for (QScrollBar *bar : {m_hScrollBar, m_vScrollBar}) {
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, bar](int action) { OnScrollAction(bar, action); });
        // A bar set without an action (the context menu's "Scroll here") moves the view too.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int value) { OnScrollValueChanged(bar, value); });
        // The wheel scrolls neither the canvas nor its bars.
        bar->installEventFilter(this);
    }
    // The tree widens its column as deeper rows scroll into view.
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { FitTreeColumn(); });
    // Files and texts dropped on the window come in as the input commands bring them.
    setAcceptDrops(true);
}

QWidget *COrvantaDlg::GetDlgItem(int id) const {
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property(kControlIdProperty).toInt() == id)
            return child;
    return nullptr;
}

bool COrvantaDlg::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Wheel && (watched == m_hScrollBar || watched == m_vScrollBar)) {
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool COrvantaDlg::event(QEvent *event) {
    if (event->type() == CCanvasSelectEvent::kType) {
        SelectNode(static_cast<CCanvasSelectEvent *>(event)->Index(), true);
        return true;
    }
    return QDialog::event(event);
}

void COrvantaDlg::ShowStatus(const QString &text) {
    if (m_statusText)
        m_statusText->setText(text);
}

void COrvantaDlg::accept() {}

void COrvantaDlg::reject() {}

// The title bar's close button, Alt+F4 and File > "終了" end the modal run with cancel.
void COrvantaDlg::closeEvent(QCloseEvent *event) {
    QDialog::done(QDialog::Rejected);
    event->accept();
}

} // namespace vendrel
