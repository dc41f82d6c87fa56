#include "streamed_text.h"

#include "formats/plan_input.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "windowcore/plan_file_reader.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vendrel {

namespace {

// What --to-text prints: each plan without its trailing line breaks and with one "\n",
// a blank line between plans.
class StdoutPlanSink : public RenderedPlanSink {
public:
    void Text(std::string_view utf8) override {
        // Line breaks at the end may be the plan's last; they wait for more text.
        const size_t last = utf8.find_last_not_of("\r\n");
        if (last == std::string_view::npos) {
            m_heldBreaks += utf8;
            return;
        }
        StartPlan();
        Put(m_heldBreaks);
        m_heldBreaks.clear();
        Put(utf8.substr(0, last + 1));
        m_heldBreaks.assign(utf8.substr(last + 1));
    }
    void PlanEnd(std::string_view) override {
        StartPlan();
        m_heldBreaks.clear();
        Put("\n");
        m_inPlan = false;
    }
    bool DropPlanText() override {
        // Nothing of the plan has gone out while its first line is still held back.
        m_heldBreaks.clear();
        return !m_inPlan;
    }
    bool Finish() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

private:
    void StartPlan() {
        if (m_inPlan)
            return;
        m_inPlan = true;
        if (m_plans++ > 0)
            Put("\n");
    }
    static void Put(std::string_view bytes) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }

    std::string m_heldBreaks;
    bool m_inPlan = false;
    size_t m_plans = 0;
};

// Reading a page of a file that another process has cut short raises SIGBUS: say so and
// stop, instead of dying without a word.
QByteArray g_cutShortMessage;

void OnCutShort(int) {
    const ssize_t ignored =
        ::write(STDERR_FILENO, g_cutShortMessage.constData(), g_cutShortMessage.size());
    static_cast<void>(ignored);
    ::_exit(1);
}

} // namespace

StreamedText StreamStructuredFileAsText(const QString &name, std::u16string &error) {
    MappedFile file;
    if (file.Map(name.toStdU16String(), kPlanFileSizeLimit, kStructuredReadAhead) !=
        FileReadStatus::Ok)
        return StreamedText::NotTaken;
    // From here on the mapped pages are read.
    g_cutShortMessage = "vendrel: " + FileNameToBytes(name) +
                        QStringLiteral(": 読んでいる間にファイルが変わりました。\n").toUtf8();
    struct sigaction action {};
    action.sa_handler = OnCutShort;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
    const std::optional<std::string_view> text = PlainUtf8Text(file.Bytes());
    if (!text)
        return StreamedText::NotTaken;
    const std::optional<PlanForm> form = StructuredInputFormOfUtf8(*text);
    if (!form)
        return StreamedText::NotTaken;

    const size_t readable =
        file.Readable() - static_cast<size_t>(text->data() - file.Bytes().data());
    StdoutPlanSink sink;
    const bool rendered = RenderStructuredPlans(*text, readable, *form, sink, error);
    const bool written = sink.Finish();
    if (!rendered)
        return StreamedText::BadInput;
    return written ? StreamedText::Written : StreamedText::OutputFailed;
}

} // namespace vendrel
