// A server log opened as a log: indexed on a thread of its own while the window goes on
// showing what it showed, then its last entry shown and its entries listed. Each entry
// chosen afterwards is read back alone from the log's file.
#include "COrvantaDlg.h"

#include "busy_cursor.h"
#include "loglist/log_index_loader.h"
#include "loglist/log_load_progress.h"
#include "logs/log_entry_reader.h"
#include "parse_failure.h"
#include "plan/format.h"
#include "plan/large_blocks.h"
#include "plan/plan_parser.h"
#include "planlist/plan_switcher.h"
#include "platform/message_box.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QScopeGuard>

#include <optional>
#include <string_view>
#include <utility>

namespace vendrel {

void COrvantaDlg::OpenLogFiles(std::vector<std::string> paths, const QString &source) {
    if (RefuseWhileLoading() || paths.empty())
        return;
    if (!m_logLoader) {
        m_logLoader = new LogIndexLoader(this);
        connect(m_logLoader, &LogIndexLoader::Finished, this, [this] { LogIndexed(); });
    }
    m_loading = true;
    m_logLoader->Start(std::move(paths));
    m_logProgress = new LogLoadProgress(this, *m_logLoader, source);
    if (m_statusText)
        m_statusText->setText(QStringLiteral("%1 を読み込んでいます…").arg(source));
}

void COrvantaDlg::LogIndexed() {
    delete m_logProgress;
    m_logProgress = nullptr;
    IndexedLog result = m_logLoader->TakeResult();
    LoadEnded();
    // Stopped by the user: everything stays as it was before.
    if (result.stopped) {
        if (m_statusText)
            m_statusText->setText(QString::fromUtf16(kLogIndexingStoppedMessage.data(),
                                                     kLogIndexingStoppedMessage.size()));
        return;
    }
    const std::shared_ptr<const LogIndex> log = std::move(result.index);
    QString warning = QString::fromStdU16String(UnreadEntriesWarning(*log));
    if (!result.ok) {
        const QString file = QFileInfo(QFile::decodeName(result.failure.path.c_str())).fileName();
        const QString failure = file + u'\n' + QString::fromStdU16String(result.failure.message);
        if (log->Entries().empty()) {
            ShowMessageBox(this, failure, MessageIcon::Error);
            return;
        }
        // A log broken partway (a gzip cut short): the entries before the break are shown,
        // and the box says where reading stopped.
        warning = warning.isEmpty() ? failure : failure + u'\n' + warning;
    }
    if (log->Entries().empty()) {
        // Said as the parser says it of any text without a plan.
        ParsedPlan none;
        std::u16string error;
        ParsePlanText(std::u16string_view(), none, error);
        SayParseFailed(*this, error);
    } else {
        m_planSwitcher->LogLoaded(log, std::move(result.textOrder));
        ChooseLogEntry(static_cast<int>(log->Entries().size()) - 1);
    }
    if (!warning.isEmpty())
        ShowMessageBox(this, warning, MessageIcon::Warning);
}

// The entry is read back from its file and parsed on its own; the raw text becomes that
// entry's plan. A file changed or gone since it was indexed is said in a box.
bool COrvantaDlg::ChooseLogEntry(int entry) {
    const std::shared_ptr<const LogIndex> log = m_planSwitcher->Log();
    if (!log || entry < 0 || entry >= static_cast<int>(log->Entries().size()) ||
        RefuseWhileLoading())
        return false;
    m_loading = true;
    const auto done = qScopeGuard([this] { LoadEnded(); });
    std::optional<BusyCursor> busy(std::in_place);

    const LogEntry &chosen = log->Entries()[static_cast<size_t>(entry)];
    PlanInput input;
    std::u16string error;
    ParsedPlan parsed;
    if (!ReadLogEntry(*log, chosen, input, error)) {
        busy.reset();
        ShowMessageBox(this, QString::fromStdU16String(error), MessageIcon::Error);
        return false;
    }
    if (!input.text)
        input.text = std::make_shared<const std::u16string>();
    if (!ParsePlanText(input.text, parsed, error)) {
        busy.reset();
        SayParseFailed(*this, error);
        return false;
    }
    const QString fileName =
        QFileInfo(QFile::decodeName(log->Files()[chosen.file].path.c_str())).fileName();
    PutRawText(*input.text, fileName);
    m_shownSource = {fileName, false,
                     input.plans.empty() ? std::nullopt : input.plans.back().logDurationMs};
    ShowPlan(std::make_shared<const ParsedPlan>(std::move(parsed)), nullptr);
    m_planSwitcher->LogEntryShown(entry);
    const std::u16string status = Format(
        u"%d nodes parsed. %s %s", static_cast<int32_t>(m_plan->nodes.size()),
        std::u16string_view(m_plan->planningTime), std::u16string_view(m_plan->executionTime));
    if (m_statusText)
        m_statusText->setText(QString::fromStdU16String(status));
    FindPlanLoaded();
    ReturnFreedMemory();
    return true;
}

} // namespace vendrel
