/*
 * Reads a plan from a named file or standard input into UTF-16 text. Standard input is gathered as
 * raw bytes under the plan file limit and then decoded, while a named file goes through the plan
 * file reader in one call. Both routes meet at one check that turns away empty text, and every
 * failure returns false with a message in error.
 */
#include "plan_source.h"

#include "command_line.h"
#include "windowcore/plan_file_reader.h"

#include <cerrno>
#include <unistd.h>

namespace vendrel {

namespace {

constexpr std::u16string_view kEmptyInputMessage = u"入力が空です。";
constexpr std::u16string_view kUnreadableInputMessage = u"標準入力を読めませんでした。";
constexpr size_t kReadChunk = 1 << 20;

} // namespace

bool ReadStandardInput(std::string &bytes, std::u16string &error) {
    bytes.clear();
    error.clear();
    // One byte past the limit tells a pipe at the limit from one above it.
    for (;;) {
        const size_t size = bytes.size();
        // Never 0: sizes above the limit have returned, so at exactly the limit this asks for 1
        // byte. A read of 0 therefore means end of input.
        const size_t wanted = std::min<size_t>(kReadChunk, kPlanFileSizeLimit + 1 - size);
        bytes.resize(size + wanted);
        const ssize_t got = read(STDIN_FILENO, bytes.data() + size, wanted);
        // A signal before any data arrived is no failure; the unfilled chunk is dropped and the
        // read repeated.
        if (got < 0 && errno == EINTR) {
            bytes.resize(size);
            continue;
        }
        if (got < 0) {
            bytes.clear();
            error = kUnreadableInputMessage;
            return false;
        }
        bytes.resize(size + static_cast<size_t>(got));
        if (got == 0)
            break;
        if (bytes.size() > kPlanFileSizeLimit) {
            bytes.clear();
            error = kPlanFileTooLargeMessage;
            return false;
        }
    }
    if (bytes.empty()) {
        error = kEmptyInputMessage;
        return false;
    }
    return true;
}

bool ReadPlanSource(const QString &name, std::u16string &text, std::u16string &error) {
    text.clear();
    if (name == QStringView(kStandardInputName)) {
        std::string bytes;
        if (!ReadStandardInput(bytes, error) || !DecodePlanFileBytes(bytes, text, error))
            return false;
    } else if (!ReadPlanFile(name.toStdU16String(), text, error)) {
        return false;
    }
    // Catches input that was read successfully but decoded to no text.
    if (text.empty()) {
        error = kEmptyInputMessage;
        return false;
    }
    return true;
}

} // namespace vendrel
