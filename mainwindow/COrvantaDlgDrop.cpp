// Dropping on the window: one file opens as with "開く...", a text loads as from the
// paste dialog; several files or anything else are refused, and so is every drop while a
// load runs. A drop is always a copy, whatever the source proposes: a text editor that
// offers to move the text keeps it.
#include "COrvantaDlg.h"

#include "compare_commands.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace vendrel {

namespace {

struct DroppedInput {
    std::optional<QString> file; // a local file's path
    std::optional<QString> text;
};

// Whether a drop brings something to load: one local file, or a text. A file manager's
// drop carries a text too (the path), so its file list decides. Asks only for the list
// and the formats, never for a text that may be megabytes long.
bool Acceptable(const QMimeData *data) {
    if (!data)
        return false;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        return urls.size() == 1 && urls.front().isLocalFile();
    }
    return data->hasText();
}

// What an acceptable drop brings.
DroppedInput ReadDrop(const QMimeData *data) {
    DroppedInput input;
    if (data->hasUrls())
        input.file = data->urls().front().toLocalFile();
    else
        input.text = data->text();
    return input;
}

// A drop taken is a copy, whatever the source proposed.
bool AcceptAsCopy(QDropEvent *event, bool take) {
    if (!take) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void COrvantaDlg::dragEnterEvent(QDragEnterEvent *event) {
    AcceptAsCopy(event, Acceptable(event->mimeData()) && !RefuseWhileLoading());
}

void COrvantaDlg::dragMoveEvent(QDragMoveEvent *event) {
    AcceptAsCopy(event, Acceptable(event->mimeData()) && !RefuseWhileLoading());
}

void COrvantaDlg::dropEvent(QDropEvent *event) {
    if (!AcceptAsCopy(event, Acceptable(event->mimeData()) && !RefuseWhileLoading()))
        return;
    const DroppedInput input = ReadDrop(event->mimeData());
    // A file dropped with Shift held is compared with the loaded plan; with none loaded
    // yet, there is nothing to compare with, and it opens.
    const bool compare =
        input.file && (event->modifiers() & Qt::ShiftModifier) && m_plan->HasRoot();
    // The load may show a message box; it runs after the drop has finished, so that the
    // program the drag came from does not wait for the box to close. A load that starts
    // meanwhile refuses it.
    QTimer::singleShot(0, this, [this, input, compare] {
        if (compare)
            CompareWithFile(*this, *input.file);
        else if (input.file)
            OpenPlanFile(*input.file);
        else
            LoadPastedText(input.text->toStdU16String());
    });
}

} // namespace vendrel
