// Helpers for driving the main window in tests: a shown window with a given client size,
// loading a text through the raw-text carrier, the tree as indented text, and a catcher
// for the modal dialogs that commands open while the test waits inside them.
#pragma once

#include "canvas/CPlanCanvasCtrl.h"
#include "loglist/log_index_loader.h"
#include "main_window_test_access.h"
#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/models/plan_tree_model.h"
#include "platform/raw_text_carrier.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vendrel::test {

// The built-in sample as the tree shows it, fully expanded, two spaces a level.
inline constexpr char16_t kSampleTree[] =
    u"Limit  [160.0 ms / rows=10]\n"
    u"  Sort  [160.0 ms / rows=10]\n"
    u"    Finalize GroupAggregate  [159.7 ms / rows=1000]\n"
    u"      Gather Merge  [159.1 ms / rows=3000]\n"
    u"        Sort  [151.6 ms / rows=1000]\n"
    u"          Partial HashAggregate  [151.0 ms / rows=1000]\n"
    u"            Hash Join  [137.1 ms / rows=13333]\n"
    u"              Parallel Seq Scan on public.rental r  [133.2 ms / rows=13333]\n"
    u"              Hash  [0.4 ms / rows=1000]\n"
    u"                Seq Scan on public.book b  [0.3 ms / rows=1000]\n";

// Gives the window a client area (below its menu bar) of exactly width x height.
inline void ResizeClient(COrvantaDlg &window, int width, int height) {
    for (int attempt = 0; attempt < 3 && window.ClientSize() != QSize(width, height); ++attempt)
        window.resize(width, height + window.ClientOrigin().y());
}

inline std::unique_ptr<COrvantaDlg> MakeShownWindow(int width = 1200, int height = 800) {
    auto window = std::make_unique<COrvantaDlg>();
    window->show();
    ResizeClient(*window, width, height);
    return window;
}

// A control's rectangle relative to the client area.
inline QRect ClientRect(const COrvantaDlg &window, const QWidget *control) {
    return control->geometry().translated(-window.ClientOrigin());
}

// One record per modal dialog seen.
struct SeenModal {
    QString className;
    QString title;
    QString text;                                 // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon; // message boxes only
    QMessageBox::StandardButtons buttons;         // message boxes only
    Qt::TextFormat textFormat = Qt::AutoText;     // message boxes only
};

// While alive, hands every modal dialog that opens to `handle`, which must close it; by
// default dialogs are cancelled and message boxes confirmed. Commands run modal loops, so
// the handling happens from a timer inside those loops.
class ModalCatcher {
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalCatcher(Handler handle = CloseWithDefault) : m_handle(std::move(handle)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    const std::vector<SeenModal> &Seen() const { return m_seen; }

    static void CloseWithDefault(QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        }
    }

private:
    void Poll() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        SeenModal seen;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.textFormat = box->textFormat();
        }
        m_seen.push_back(seen);
        m_handle(modal);
    }

    Handler m_handle;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    std::vector<SeenModal> m_seen;
};

// Clicks the start of an item's label: labels can be wider than the tree.
inline void ClickTreeItem(COrvantaDlg &window, NodeIndex index) {
    const QModelIndex item = MainWindowTestAccess::TreeModel(window)->IndexOfNode(index);
    MainWindowTestAccess::Tree(window)->scrollTo(item);
    const QRect rect = MainWindowTestAccess::Tree(window)->visualRect(item);
    QTest::mouseClick(MainWindowTestAccess::Tree(window)->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 4, rect.center().y()));
}

// Opens a file as the Open command does. A server log is indexed on a thread: this waits
// for the indexing to end (not for a time), and returns once its result is shown.
inline void OpenFileAndWait(COrvantaDlg &window, const QString &path) {
    window.OpenPlanFile(path);
    LogIndexLoader *loader = MainWindowTestAccess::LogLoader(window);
    if (!loader || !loader->Running())
        return;
    QSignalSpy finished(loader, &LogIndexLoader::Finished);
    if (!finished.wait(120000))
        ADD_FAILURE() << "the log's indexing did not end";
}

// Puts a text into the raw-text carrier and runs the load flow, as the commands do.
inline void LoadText(COrvantaDlg &window, std::u16string_view text) {
    MainWindowTestAccess::RawEdit(window)->SetWindowText(text);
    window.LoadPlanFromRawText();
}

// The tree as it is shown: one line per item, two spaces of indentation per level.
// Walks with an explicit stack, since test plans can be thousands of levels deep.
inline std::u16string TreeAsText(const QAbstractItemModel &model) {
    std::u16string out;
    struct Pending {
        QModelIndex index;
        int depth;
    };
    std::vector<Pending> pending;
    for (int row = model.rowCount() - 1; row >= 0; --row)
        pending.push_back({model.index(row, 0), 0});
    while (!pending.empty()) {
        const Pending item = pending.back();
        pending.pop_back();
        out.append(static_cast<size_t>(item.depth) * 2, u' ');
        out += model.data(item.index).toString().toStdU16String();
        out += u'\n';
        for (int row = model.rowCount(item.index) - 1; row >= 0; --row)
            pending.push_back({model.index(row, 0, item.index), item.depth + 1});
    }
    return out;
}

// True when every item with children is expanded.
inline bool FullyExpanded(const QTreeView &tree) {
    const QAbstractItemModel &model = *tree.model();
    std::vector<QModelIndex> pending;
    for (int row = 0; row < model.rowCount(); ++row)
        pending.push_back(model.index(row, 0));
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        const int rows = model.rowCount(index);
        if (rows > 0 && !tree.isExpanded(index))
            return false;
        for (int row = 0; row < rows; ++row)
            pending.push_back(model.index(row, 0, index));
    }
    return true;
}

} // namespace vendrel::test
