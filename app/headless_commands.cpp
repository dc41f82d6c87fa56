#include "headless_commands.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "compare/compare_table.h"
#include "formats/plan_input.h"
#include "formats/plan_list.h"
#include "mainwindow/plan_picture.h"
#include "plan/format.h"
#include "plan/plan_parser.h"
#include "plan_source.h"
#include "platform/file_names.h"
#include "streamed_text.h"

#include <QImage>
#include <QPainter>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vendrel {

namespace {

constexpr std::u16string_view kOutputFailedMessage = u"出力を書き込めませんでした。";
// Listed or written, but a log's entries were left out: the result is there, yet not all of it.
constexpr int kSomeEntriesUnread = 3;

// The subject is a file name, written as the bytes it was given as.
void WriteError(const QString &subject, const QString &message) {
    QByteArray line = "vendrel: ";
    if (!subject.isEmpty())
        line += FileNameToBytes(subject) + ": ";
    line += message.toUtf8() + '\n';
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

// The sentence the window shows for a log's unreadable entries; true when there was one.
bool ReportUnreadEntries(const QString &name, const std::u16string &warning) {
    if (warning.empty())
        return false;
    Fail(name, warning);
    return true;
}

std::shared_ptr<const std::u16string> TextOf(const PlanInput &input) {
    return input.text ? input.text : std::make_shared<const std::u16string>();
}

// The parse of text as the window parses it; false after the parser's message when the
// text holds no plan at all, which is what any text that is no EXPLAIN output comes to.
bool Parse(const QString &name, std::shared_ptr<const std::u16string> text, ParsedPlan &plan) {
    std::u16string error;
    if (!ParsePlanText(std::move(text), plan, error)) {
        Fail(name, error);
        return false;
    }
    return true;
}

// The parse of the input's whole text, as the window makes it. Text taken as EXPLAIN text
// is a plan only when the parser finds one in it: false after the parser's message when it
// does not. The plans of a structured input or of a log's entries were read as plans
// already, and are kept even when the parser reads no node in them (a plan written without
// costs).
bool HoldsPlan(const QString &name, const PlanInput &input, ParsedPlan &whole) {
    std::u16string error;
    if (ParsePlanText(TextOf(input), whole, error) || !input.readAsText)
        return true;
    Fail(name, error);
    return false;
}

std::u16string_view EntryText(const PlanInput &input, const PlanInputEntry &entry) {
    const std::u16string_view whole = input.text ? std::u16string_view(*input.text) : u"";
    return whole.substr(std::min(entry.begin, whole.size()),
                        entry.end > entry.begin ? entry.end - entry.begin : 0);
}

// The input parsed as the window parses it: every plan of it, the last one the root, and
// the text read up to a zero character, as the window's text field takes it. warning: the
// input's, for the caller to report once its result is out.
bool ReadPlan(const QString &name, ParsedPlan &plan, std::u16string &warning) {
    const std::optional<PlanInput> input = ReadInput(name);
    if (!input)
        return false;
    std::shared_ptr<const std::u16string> text = TextOf(*input);
    if (const size_t zero = text->find(u'\0'); zero != std::u16string::npos)
        text = std::make_shared<const std::u16string>(text->substr(0, zero));
    warning = input->warning;
    return Parse(name, std::move(text), plan);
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
    ParsedPlan whole;
    if (!input || !HoldsPlan(name, *input, whole))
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
    const int status = WriteOutput(out);
    return status == 0 && ReportUnreadEntries(name, input->warning) ? kSomeEntriesUnread : status;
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
    ParsedPlan whole;
    if (!input || !HoldsPlan(name, *input, whole))
        return 1;
    std::u16string out;
    for (const PlanListRow &row : PlanListRows(*input, whole)) {
        out += ToString(static_cast<size_t>(row.number)) + u'\t' +
               (row.durationMs ? PlainNumber(*row.durationMs) : std::u16string()) + u'\t' +
               ToString(row.nodeCount) + u'\t' + Field(row.rootName) + u'\t' +
               Field(row.firstQueryLine) + u'\n';
    }
    const int status = WriteOutput(out);
    return status == 0 && ReportUnreadEntries(name, input->warning) ? kSomeEntriesUnread : status;
}

int Compare(const QString &beforeName, const QString &afterName) {
    ParsedPlan before;
    ParsedPlan after;
    std::u16string beforeWarning;
    std::u16string afterWarning;
    if (!ReadPlan(beforeName, before, beforeWarning) || !ReadPlan(afterName, after, afterWarning))
        return 1;
    const int status = WriteOutput(CompareTableText(before, after));
    if (status != 0)
        return status;
    const bool beforeUnread = ReportUnreadEntries(beforeName, beforeWarning);
    const bool afterUnread = ReportUnreadEntries(afterName, afterWarning);
    return beforeUnread || afterUnread ? kSomeEntriesUnread : 0;
}

std::u16string_view View(const std::u16string &text) {
    return text;
}

// The texts the window's picture saving shows for the same limits.
std::u16string SvgLimitText(const ParsedPlan &plan) {
    return Format(u"ノード %lld 個は SVG の上限(%lld 個)を超えます。",
                  static_cast<int64_t>(plan.nodes.size()), kMaxSvgCards);
}

bool SvgFits(const ParsedPlan &plan) {
    return static_cast<int64_t>(plan.nodes.size()) <= kMaxSvgCards;
}

// The picture Ctrl+S saves, at `requested` times its size; shrunk as Ctrl+S shrinks it
// when it would exceed what a PNG may have.
int WritePngPicture(CPlanCanvasCtrl &canvas, const ParsedPlan &plan, const QString &outPath,
                    double requested) {
    const QSize full = canvas.PictureSize(requested);
    const std::optional<double> fit = PictureScale(full.width(), full.height());
    const double scale = fit ? requested * *fit : 0.0;
    if (!fit || scale < kMinPictureScale) {
        std::u16string text = Format(
            u"プランが大きすぎるため PNG にできません。%d × %d ピクセルは 25%% に縮小しても "
            u"PNG の上限(一辺 %d ピクセル、全体で %lld ピクセル)を超えます。",
            canvas.ContentWidth(), canvas.ContentHeight(), kMaxPictureSide, kMaxPicturePixels);
        text += SvgFits(plan) ? u"出力先の名前を .svg で終えれば SVG で書き出せます。"
                              : SvgLimitText(plan);
        return Fail(outPath, text);
    }
    const QImage picture = canvas.RenderPicture(scale);
    if (picture.isNull())
        return Fail(outPath, Format(u"画像を作るためのメモリが足りません(%d × %d ピクセル)。",
                                    static_cast<int32_t>(canvas.ContentWidth() * scale),
                                    static_cast<int32_t>(canvas.ContentHeight() * scale)));
    if (const std::optional<QString> reason = WritePng(picture, outPath))
        return Fail(outPath, reason->toStdU16String());
    if (*fit < 1.0)
        WriteError(outPath, QString::fromStdU16String(
                                Format(u"PNG の上限に収めるため倍率 %s に縮小しました。",
                                       View(PlainNumber(scale)))));
    return 0;
}

// The vector picture Ctrl+S saves under a .svg name: no pixel limit, only one on cards.
int WriteSvgPicture(CPlanCanvasCtrl &canvas, const ParsedPlan &plan, const QString &outPath,
                    double scale) {
    if (!SvgFits(plan))
        return Fail(outPath, u"プランが大きすぎるため SVG にできません。" + SvgLimitText(plan));
    const std::optional<QString> reason = WriteSvg(
        canvas.PictureSize(scale),
        [&canvas, scale](QPainter &painter) { canvas.PaintPicture(painter, scale); }, outPath);
    if (reason)
        return Fail(outPath, reason->toStdU16String());
    return 0;
}

int ExportPicture(const QString &name, const QString &outPath, double scale) {
    ParsedPlan plan;
    std::u16string warning;
    if (!ReadPlan(name, plan, warning))
        return 1;
    CPlanCanvasCtrl canvas;
    canvas.SetPlan(plan);
    const int status = PictureFormatFor(outPath, PictureFormat::Png) == PictureFormat::Svg
                           ? WriteSvgPicture(canvas, plan, outPath, scale)
                           : WritePngPicture(canvas, plan, outPath, scale);
    return status == 0 && ReportUnreadEntries(name, warning) ? kSomeEntriesUnread : status;
}

} // namespace

int RunHeadlessCommand(const CommandLine &line) {
    switch (line.kind) {
    case CommandKind::ExportPng:
        return ExportPicture(line.files.value(0), line.files.value(1), line.scale);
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
