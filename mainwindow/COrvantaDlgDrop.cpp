// Dropping on the window: one file opens as with "開く...", a text loads as from the
// paste dialog; several files or anything else are refused.
#include "COrvantaDlg.h"

#include <QDragEnterEvent>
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

// What a drop would bring; neither member for a drop that is refused. A file manager's
// drop carries a text too (the path), so its file list decides.
DroppedInput ReadDrop(const QMimeData *data) {
    DroppedInput input;
    if (!data)
        return input;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (urls.size() == 1 && urls.front().isLocalFile())
            input.file = urls.front().toLocalFile();
        return input;
    }
    if (data->hasText())
        input.text = data->text();
    return input;
}

bool Acceptable(const DroppedInput &input) {
    return input.file || input.text;
}

} // namespace

void COrvantaDlg::dragEnterEvent(QDragEnterEvent *event) {
    if (Acceptable(ReadDrop(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void COrvantaDlg::dropEvent(QDropEvent *event) {
    const DroppedInput input = ReadDrop(event->mimeData());
    if (!Acceptable(input)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The load may show a message box; it runs after the drop has finished, so that the
    // program the drag came from does not wait for the box to close.
    QTimer::singleShot(0, this, [this, input] {
        if (input.file)
            OpenPlanFile(*input.file);
        else
            LoadPastedText(input.text->toStdU16String());
    });
}

} // namespace vendrel
