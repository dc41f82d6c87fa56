// The commands' reading of server logs through the log index: logs of any size, plain or
// gzip-compressed, one or several files read as one.
#pragma once

#include "formats/plan_input.h"

#include <QString>
#include <QStringList>

#include <string>

namespace vendrel {

// Whether FILE (not standard input) is a server log the index reads.
bool IsServerLog(const QString &name);

// Whether FILE is a server log that a plan file's reading cannot take: over its size limit
// or compressed.
bool IsLogBeyondPlanFile(const QString &name);

// --to-text over such a log: every plan, written as each entry is found.
int LogToText(const QString &name);

// --list over logs: one line per plan, written as each is found: number, duration, node
// count, root node, first query line, timestamp, process id. The exit status: 0, 1 after
// a message when a file is no log or cannot be read, 3 when some entries were unreadable.
int ListLogs(const QStringList &names);

// --queries over logs: a header, then one line per query group, largest total first:
// fingerprint, count, total_ms, mean_ms, max_ms, slowest (the plan's --list number), query
// (the first line of the normalised query). Exit status as ListLogs'; standard input and
// files that are no log get a message and 1.
int QueryGroupsOfLogs(const QStringList &names);

// The log's last plan, read back alone. False after a message on stderr; warning: the
// sentence for unreadable entries, for the caller to report once its result is out.
bool ReadLastLogPlan(const QString &name, PlanInput &input, std::u16string &warning);

} // namespace vendrel
