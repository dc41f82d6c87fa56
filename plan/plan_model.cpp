#include "plan_model.h"

#include "text_util.h"

namespace vendrel {

bool IsBufferLine(std::u16string_view line) {
    return StartsWithNoCase(line, u"Buffers:") || StartsWithNoCase(line, u"I/O Timings:") ||
           StartsWithNoCase(line, u"WAL:");
}

bool IsOutputLine(std::u16string_view line) { return StartsWithNoCase(line, u"Output:"); }

} // namespace vendrel
