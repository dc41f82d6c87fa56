/*
 * Sorts a drop into file, text or refused, and reads its content by that same verdict.
 */
#include "dropped_input.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vendrel {

DropKind KindOfDrop(const QMimeData *data) {
    if (!data)
        return DropKind::Refused;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        return urls.size() == 1 && urls.front().isLocalFile() ? DropKind::File : DropKind::Refused;
    }
    return data->hasText() ? DropKind::Text : DropKind::Refused;
}

DroppedInput ReadDrop(const QMimeData *data) {
    DroppedInput input;
    switch (KindOfDrop(data)) {
    case DropKind::File:
        // KindOfDrop returns File only for non-null data with exactly one URL, so front() is
        // valid.
        input.file = data->urls().front().toLocalFile();
        break;
    case DropKind::Text:
        input.text = data->text();
        break;
    case DropKind::Refused:
        break;
    }
    return input;
}

bool AcceptDropAsCopy(QDropEvent *event, bool take) {
    if (!take) {
        event->ignore();
        return false;
    }
    // accept() keeps the action set here; acceptProposedAction() would put the source's proposal
    // back.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace vendrel
