// The main window: command buttons, the plan tree beside the card canvas and its two
// scroll bars, the node report and plan assessment panes, and the status line. It runs
// as a modal dialog until the title bar's close button or File > "終了" closes it.
#pragma once

#include "formats/plan_input.h"
#include "plan/plan_model.h"

#include <QByteArray>
#include <QDialog>
#include <QIcon>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QTreeView;
class QModelIndex;

namespace vendrel {

class CFindBox;
class CNodeTableWnd;
class CStatisticsWnd;
class CPlanCanvasCtrl;
class LoadProgress;
class LogIndexLoader;
class LogLoadProgress;
class PlanSwitcher;
class CRawTextCarrier;
class CReportEdit;
class PlanTreeModel;

class COrvantaDlg : public QDialog {
    Q_OBJECT
public:
    explicit COrvantaDlg(QWidget *parent = nullptr);
    ~COrvantaDlg() override;

    // Shows the window and runs it modally; returns 2 (cancel) once it has been closed.
    int DoModal();

    // Layout and scrolling.
    void LayoutControls();
    void UpdateVisibility();
    void UpdateScrollBars();
    void ScrollCanvas(bool horizontal, uint32_t code);

    // Loading and selection.
    void LoadPlanFromRawText();
    // The load of what the reader made of the raw text: the whole of its text parsed into
    // every view and, for more than one plan, the plan list.
    void LoadPlanInput(PlanInput input);
    // Gives the tree m_plan's items below rootIndex, fully expanded, and fits its column.
    void AddTreeItems(NodeIndex rootIndex);
    void SelectNode(NodeIndex index, bool syncTree);
    void ShowNodeReport(NodeIndex index);

    // Commands.
    void OnOpen();
    void OnSample();
    void OnParse();
    void OnAbout();
    void OnSavePicture();

    // The input commands after their dialogs, also reached by dropping a file or a text.
    // Like the commands, they are refused while a load runs (the status line says so).
    void OpenPlanFile(const QString &path);
    void LoadPastedText(std::u16string text);
    // A file or a text (its bytes as read) handed over by another start of the program: taken
    // at once, or, while a load runs, kept until it ends and then taken, the status line
    // saying so meanwhile. Only the last one kept is taken.
    void OpenHandedFile(const QString &path);
    void LoadHandedText(QByteArray bytes);

    // Find: opens the box; goes to the next or previous match, wrapping; closes the box.
    void OnFind();
    void OnFindNext();
    void OnFindPrevious();
    void CloseFind();

    // Many plans in one input: shows one plan of the loaded input alone in every view
    // (false, after a message, when it does not parse), and steps through the plan list.
    bool ChoosePlan(int plan);
    // A server log (its files read as one): indexed on a thread while the window stays in
    // use, with a progress window that can cancel it after a second; then its last entry
    // is shown and its entries listed. `source` names it (a file's or folder's name).
    void OpenLogFiles(std::vector<std::string> paths, const QString &source);
    // Shows one entry of the loaded log alone in every view, read back from its file
    // (false, after a message, when it cannot be read or does not parse).
    bool ChooseLogEntry(int entry);
    void OnPreviousPlan();
    void OnNextPlan();
    void OnShowPlanList();
    // The node table beside the window, made on first use; it follows each shown plan and
    // each selection.
    void OnShowNodeTable();
    // The statistics and the plan's summary beside the window, made on first use; they
    // follow each shown plan.
    void OnShowStatistics();

    // Writes the whole card tree as a PNG file; false (after a message box) when it
    // cannot. Shrinks a picture too large to write whole, saying so in the status line.
    bool SavePicture(const QString &path);

    // The control with the given number (control_ids.h), or nullptr.
    QWidget *GetDlgItem(int id) const;
    // Where the client area (the part below the menu bar) starts in widget coordinates.
    QPoint ClientOrigin() const;
    QSize ClientSize() const;

    // The loaded plan, never null: an empty plan before the first load.
    const std::shared_ptr<const ParsedPlan> &Plan() const { return m_plan; }
    // Where the shown plan came from, which a comparison names it by: the file's name
    // (empty for a pasted text and the sample), whether it is the sample, and the duration
    // of the auto_explain log entry it is. Set by each load that shows a plan, so that a
    // failed load leaves it naming the plan still shown.
    struct ShownPlanSource {
        QString fileName;
        bool sample = false;
        std::optional<double> logDurationMs;
    };
    const ShownPlanSource &ShownSource() const { return m_shownSource; }
    // Writes the status line.
    void ShowStatus(const QString &text);

public slots:
    // Enter and Esc must not close the window, so the dialog's OK and Cancel do nothing.
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class MainWindowTestAccess;

    // What the raw text came from, while the carrier still holds that text: the file's
    // name (empty for a pasted text or the sample), whether it is the sample, and the whole
    // text as given when it holds a zero character, where the carrier and the parser stop.
    struct RawTextSource {
        uint64_t carriedId = 0; // the carrier's TextId() for that text

        QString fileName;
        bool sample = false;
        std::shared_ptr<const std::u16string> whole;
    };

    // A hand-over kept for later: a file's path, or else a text's bytes.
    struct HandedInput {
        QString file;
        QByteArray text;
    };

    void CreateControls();
    void BuildMenuBar();
    // The 表示 menu and the scroll bars' link to the canvas's own moves.
    void BuildViewMenu();
    // The plan list's entries, in the menu only while the input holds more than one plan.
    void BuildPlanMenu(QMenu *menu);
    // The menu bar and the row of buttons, which the plan list keeps clear of.
    QRect TopControls() const;
    void ConnectSignals();
    void OnInitDialog();
    // Puts a command's text into the carrier and notes where it came from.
    void PutRawText(std::u16string text, const QString &fileName);
    // A plan file in a structured form, read straight from its UTF-8 bytes; false when the
    // file is in no such form (nothing is changed then).
    bool OpenStructuredPlanFile(std::string &bytes, const QString &fileName);
    // True, after saying so in the status line, while a load runs: a command that would
    // replace the raw text must not start then.
    bool RefuseWhileLoading();
    // Ends a load's m_loading; a hand-over kept meanwhile is then taken, once control is
    // back in the event loop.
    void LoadEnded();
    // Keeps a hand-over (in place of one kept before) and takes it unless a load runs.
    void KeepHandOver(HandedInput input);
    void TakeKeptHandOver();
    // The log's indexing ended: shown, said to have failed, or (cancelled) forgotten.
    void LogIndexed();
    // The parsed plan into every view; none repaints until all show it.
    void ShowPlan(std::shared_ptr<const ParsedPlan> plan, LoadProgress *progress);
    void CollapseTree(LoadProgress *progress);
    void ExpandTree(LoadProgress *progress);
    void OnTreeSelChanged(const QModelIndex &current);
    void OnScrollAction(QScrollBar *bar, int action);
    void OnScrollValueChanged(QScrollBar *bar, int value);
    void FitTreeColumn();
    void RevealTreeItem(const QModelIndex &item);
    // Find: the box, made on first use; it learns of each loaded plan and each selection.
    CFindBox *FindBox();
    void FindPlanLoaded();
    void FindSelectionChanged(NodeIndex index);
    void ScrollCanvasToCard(NodeIndex index);

    QIcon m_hIcon;
    QMenuBar *m_menuBar = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_sampleButton = nullptr;
    QPushButton *m_parseButton = nullptr;
    QTreeView *m_tree = nullptr;
    PlanTreeModel *m_treeModel = nullptr; // stands in for the item map: NodeIndex <-> row
    CRawTextCarrier *m_rawEdit = nullptr;
    CReportEdit *m_detailEdit = nullptr;
    CReportEdit *m_assessmentEdit = nullptr;
    QLabel *m_statusText = nullptr;
    QScrollBar *m_hScrollBar = nullptr;
    QScrollBar *m_vScrollBar = nullptr;
    CPlanCanvasCtrl *m_canvas = nullptr;
    // The loaded plan, shared with the tree model, never null (an empty plan before the
    // first load) and never changed: a load puts a new one in its place.
    std::shared_ptr<const ParsedPlan> m_plan = std::make_shared<const ParsedPlan>();
    bool m_syncingTree = false;
    CFindBox *m_findBox = nullptr; // made on first use; holds the find's own state
    ShownPlanSource m_shownSource;
    PlanSwitcher *m_planSwitcher = nullptr; // the input's plans, the plan list, its entries
    CNodeTableWnd *m_nodeTable = nullptr;   // made on first use
    CStatisticsWnd *m_statistics = nullptr; // made on first use

    LogIndexLoader *m_logLoader = nullptr;    // made on the first log
    LogLoadProgress *m_logProgress = nullptr; // while a log is indexed

    RawTextSource m_rawSource;
    bool m_loading = false; // a load is running; a second one must not start inside it
    std::optional<HandedInput> m_handedInput;
};

} // namespace vendrel
