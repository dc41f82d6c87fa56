// What a drop brings, decided in one way for every window and edit that takes drops: one
// local file, or a text. A file manager's drop carries the paths as text too, so a drop
// with URLs is judged by them alone: one local file is taken; several files, a remote
// link or anything else are refused.
#pragma once

#include <QString>

#include <optional>

class QDropEvent;
class QMimeData;

namespace vendrel {

enum class DropKind { Refused, File, Text };

// Asks only for the URL list and the formats, never for a text that may be megabytes
// long: it answers every move of a drag.
DropKind KindOfDrop(const QMimeData *data);

struct DroppedInput {
    std::optional<QString> file; // a local file's path
    std::optional<QString> text;
};

// What the drop brings; neither part for a refused one.
DroppedInput ReadDrop(const QMimeData *data);

// Takes the drop when `take` holds, as a copy whatever the source proposed: a text editor
// proposes Move and would then delete what was dragged. Refuses it otherwise.
bool AcceptDropAsCopy(QDropEvent *event, bool take);

} // namespace vendrel
