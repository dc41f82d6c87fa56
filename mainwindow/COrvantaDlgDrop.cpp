// Dropping on the window: one file opens as with "開く...", a text loads as from the
// paste dialog; what KindOfDrop refuses is refused, and so is every drop while a load
// runs. A drop is always a copy, whatever the source proposes.
#include "COrvantaDlg.h"

#include "compare_commands.h"
#include "platform/dropped_input.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTimer>

namespace vendrel {

void COrvantaDlg::dragEnterEvent(QDragEnterEvent *event) {
    AcceptDropAsCopy(event,
                     KindOfDrop(event->mimeData()) != DropKind::Refused && !RefuseWhileLoading());
}

void COrvantaDlg::dragMoveEvent(QDragMoveEvent *event) {
    AcceptDropAsCopy(event,
                     KindOfDrop(event->mimeData()) != DropKind::Refused && !RefuseWhileLoading());
}

void COrvantaDlg::dropEvent(QDropEvent *event) {
    if (!AcceptDropAsCopy(event, KindOfDrop(event->mimeData()) != DropKind::Refused &&
                                     !RefuseWhileLoading()))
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
