// The commands that work without a window: a picture of the plan, its text, the list of
// its plans, the comparison of two plans, and the node table and statistics of its last
// plan. They need an application object on the offscreen platform (the picture is drawn
// by the canvas), but no display.
#pragma once

#include "command_line.h"

namespace vendrel {

// Runs line's command, writing its result to stdout or to the named file and any failure
// as one line on stderr; returns the exit status: 0, 1 for bad input or output, or 3 when
// the result is out but some of a log's entries could not be read (said on stderr).
int RunHeadlessCommand(const CommandLine &line);

} // namespace vendrel
