#include "headless_commands.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "compare/compare_table.h"
#include "formats/plan_input.h"
#include "formats/plan_list.h"
#include "mainwindow/plan_picture.h"
#include "plan/plan_parser.h"
#include "plan_source.h"
#include "streamed_text.h"

#include <QImage>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vendrel {

namespace {

constexpr std::u16string_view kOutputFailedMessage = u"The output cannot be written.";

void WriteError(const QString &subject, const QString &message) {
    const QByteArray line =
        (QStringLiteral("vendrel: ") +
         (subject.isEmpty() ? QString() : subject + QStringLiteral(": ")) + message + u'\n')
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

int Fail(const QString &subject, std::u16string_view message) {
    WriteError(subject, QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size())));
    return 1;
}

int WriteOutput(const std::u16string &text) {
    const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        return Fail(QString(), kOutputFailedMessage);
    return 0;
}

// The input's plans in the text form the parser reads; nothing after a message on stderr.
std::optional<PlanInput> ReadInput(const QString &name) {
    std::u16string text;
    std::u16string error;
    if (!ReadPlanSource(name, text, error)) {
        Fail(name, error);
        return std::nullopt;
    }
    PlanInput input = ReadPlanInput(std::make_shared<const std::u16string>(std::move(text)));
    if (!input.error.empty()) {
        Fail(name, input.error);
        return std::nullopt;
    }
    return input;
}

std::u16string_view EntryText(const PlanInput &input, const PlanInputEntry &entry) {
    const std::u16string_view whole = input.text ? std::u16string_view(*input.text) : u"";
    return whole.substr(std::min(entry.begin, whole.size()),
                        entry.end > entry.begin ? entry.end - entry.begin : 0);
}

// The input parsed as the window parses it: every plan of it, the last one the root, and
// the text read up to a zero character, as the window's text field takes it.
bool ReadPlan(const QString &name, ParsedPlan &plan) {
    const std::optional<PlanInput> input = ReadInput(name);
    if (!input)
        return false;
    std::shared_ptr<const std::u16string> text =
        input->text ? input->text : std::make_shared<const std::u16string>();
    if (const size_t zero = text->find(u'\0'); zero != std::u16string::npos)
        text = std::make_shared<const std::u16string>(text->substr(0, zero));
    std::u16string error;
    if (!ParsePlanText(std::move(text), plan, error)) {
        Fail(name, error);
        return false;
    }
    return true;
}

int ToText(const QString &name) {
    if (name != QStringView(kStandardInputName)) {
        std::u16string error;
        switch (StreamStructuredFileAsText(name, error)) {
        case StreamedText::NotTaken:
            break;
        case StreamedText::Written:
            return 0;
        case StreamedText::BadInput:
            return Fail(name, error);
        case StreamedText::OutputFailed:
            return Fail(QString(), kOutputFailedMessage);
        }
    }
    const std::optional<PlanInput> input = ReadInput(name);
    if (!input)
        return 1;
    std::u16string out;
    for (const PlanInputEntry &entry : input->plans) {
        std::u16string_view text = EntryText(*input, entry);
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
            text.remove_suffix(1);
        if (!out.empty())
            out += u"\n";
        out += text;
        out += u"\n";
    }
    return WriteOutput(out);
}

std::u16string PlainNumber(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::u16string(buffer, result.ptr);
}

std::u16string ToString(size_t value) {
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::u16string(buffer, result.ptr);
}

// A field of a tab-separated line: its own tabs and line breaks would split the row.
std::u16string Field(std::u16string_view text) {
    std::u16string field(text);
    for (char16_t &c : field)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return field;
}

int List(const QString &name) {
    const std::optional<PlanInput> input = ReadInput(name);
    if (!input)
        return 1;
    std::u16string out;
    for (const PlanListRow &row : PlanListRows(*input)) {
        out += ToString(static_cast<size_t>(row.number)) + u'\t' +
               (row.durationMs ? PlainNumber(*row.durationMs) : std::u16string()) + u'\t' +
               ToString(row.nodeCount) + u'\t' + Field(row.rootName) + u'\t' +
               Field(row.firstQueryLine) + u'\n';
    }
    return WriteOutput(out);
}

int Compare(const QString &beforeName, const QString &afterName) {
    ParsedPlan before;
    ParsedPlan after;
    if (!ReadPlan(beforeName, before) || !ReadPlan(afterName, after))
        return 1;
    return WriteOutput(CompareTableText(before, after));
}

// The picture Ctrl+S saves, at `requested` times its size; shrunk as Ctrl+S shrinks it
// when it would exceed what a PNG may have.
int ExportPng(const QString &name, const QString &outPath, double requested) {
    ParsedPlan plan;
    if (!ReadPlan(name, plan))
        return 1;
    CPlanCanvasCtrl canvas;
    canvas.SetPlan(plan);
    const QSize full = canvas.PictureSize(requested);
    const std::optional<double> fit = PictureScale(full.width(), full.height());
    const double scale = fit ? requested * *fit : 0.0;
    if (!fit || scale < kMinPictureScale)
        return Fail(outPath, QStringLiteral("The plan is too large for a PNG picture (%1 × %2 "
                                            "pixels at scale %3).")
                                 .arg(full.width())
                                 .arg(full.height())
                                 .arg(requested)
                                 .toStdU16String());
    const QImage picture = canvas.RenderPicture(scale);
    if (picture.isNull())
        return Fail(outPath, u"Not enough memory for the picture.");
    if (const std::optional<QString> reason = WritePng(picture, outPath))
        return Fail(outPath, reason->toStdU16String());
    if (*fit < 1.0)
        WriteError(outPath,
                   QStringLiteral("shrunk to scale %1 to stay within a PNG's limits.").arg(scale));
    return 0;
}

} // namespace

int RunHeadlessCommand(const CommandLine &line) {
    switch (line.kind) {
    case CommandKind::ExportPng:
        return ExportPng(line.files.value(0), line.files.value(1), line.scale);
    case CommandKind::ToText:
        return ToText(line.files.value(0));
    case CommandKind::List:
        return List(line.files.value(0));
    case CommandKind::Compare:
        return Compare(line.files.value(0), line.files.value(1));
    case CommandKind::Window:
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::UsageError:
        break;
    }
    return 1;
}

} // namespace vendrel
