// auto_explain entries in a PostgreSQL server log: the stderr and file logs (any
// log_line_prefix, continuation lines with or without their leading tab) and the jsonlog
// destination, where each entry is the "message" of one JSON line. Each entry's plan, in
// text or JSON form, becomes text-format EXPLAIN for the parser; other log lines are left out.
#pragma once

#include "plan_input.h"

#include <string_view>

namespace vendrel {

// The first line that is not blank is a jsonlog record.
bool LooksLikeJsonlog(std::u16string_view input);
// The first line that is not blank is a server log line ("<prefix>LOG:  ..."): whatever
// its prefix begins with, the input is no JSON, YAML or XML document.
bool StartsLikeServerLog(std::u16string_view input);

// Fill input.text and input.plans from the entries of a log. False when the log holds no
// entry with a plan (input then untouched but for error, set when entries in JSON form
// could not be read).
bool ReadAutoExplainLog(std::u16string_view log, PlanInput &input);
bool ReadJsonlog(std::u16string_view log, PlanInput &input);

// The same for one entry alone, as a log index hands it over: the duration its header gave
// (NaN for a figure that was no number) and the lines after the header, without their
// prefix or tab.
bool ReadAutoExplainEntry(double durationMs, std::u16string_view body, PlanInput &input);

} // namespace vendrel
