#include "headless_commands.h"

#include "analysis/node_columns.h"
#include "analysis/node_figures.h"
#include "analysis/plan_statistics.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/plan_picture.h"
#include "compare/compare_table.h"
#include "formats/plan_input.h"
#include "formats/plan_list.h"
#include "log_commands.h"
#include "plan/format.h"
#include "plan/plan_parser.h"
#include "plan_source.h"
#include "platform/file_names.h"
#include "streamed_text.h"

#include <QImage>
#include <QPainter>

#include <charconv>
#include <cmath>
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
    if (IsLogBeyondPlanFile(name)) {
        PlanInput entry;
        return ReadLastLogPlan(name, entry, warning) && Parse(name, TextOf(entry), plan);
    }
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
    if (IsLogBeyondPlanFile(name))
        return LogToText(name);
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

int List(const QStringList &names) {
    if (names.size() > 1 || IsServerLog(names.value(0)))
        return ListLogs(names);
    const QString name = names.value(0);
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

// The last plan of the input, parsed on its own as the plan list shows it when chosen (for
// an input of one plan, the whole of it). false after a message when the input cannot be
// read, or is text that holds no plan; a structured plan the parser reads no node in is
// kept as an empty one.
bool ReadLastPlan(const QString &name, ParsedPlan &plan, std::u16string &warning) {
    std::optional<PlanInput> input;
    if (IsServerLog(name)) {
        input.emplace();
        if (!ReadLastLogPlan(name, *input, warning))
            return false;
    } else {
        input = ReadInput(name);
    }
    if (!input)
        return false;
    if (!input->warning.empty())
        warning = input->warning;
    std::u16string_view text = *TextOf(*input);
    // As the window's text field takes it: up to a zero character.
    text = text.substr(0, text.find(u'\0'));
    size_t begin = 0;
    size_t end = text.size();
    if (!input->plans.empty()) {
        begin = std::min(input->plans.back().begin, text.size());
        end = std::clamp(input->plans.back().end, begin, text.size());
    }
    std::u16string error;
    if (ParsePlanText(text.substr(begin, end - begin), plan, error) || !input->readAsText)
        return true;
    Fail(name, error);
    return false;
}

// A figure as the tables print it: fixed decimals with a full stop, empty for none.
std::u16string Figure(double value, int decimals) {
    std::u16string text;
    if (std::isfinite(value))
        AppendFixed(text, value, decimals);
    return text;
}

std::u16string_view RoleName(NodeRole role) {
    switch (role) {
    case NodeRole::InitPlan:
        return u"initplan";
    case NodeRole::SubPlan:
        return u"subplan";
    case NodeRole::Cte:
        return u"cte";
    case NodeRole::Child:
        break;
    }
    return u"child";
}

std::u16string MarksOf(const NodeFigures &figure) {
    std::u16string marks;
    const std::pair<FigureMark, std::u16string_view> names[] = {
        {kTimeClamped, u"clamped"},
        {kParallelEstimate, u"parallel"},
        {kProcessesFromWorkerLines, u"worker_lines"},
        {kCteShare, u"cte_share"},
        {kBuffersClamped, u"buffers_clamped"},
    };
    for (const auto &[mark, name] : names) {
        if (!figure.Marked(mark))
            continue;
        if (!marks.empty())
            marks += u',';
        marks += name;
    }
    return marks;
}

// The node table's columns after the fixed first ones, with their decimals.
constexpr std::pair<NodeColumn, int> kFurtherNodeColumns[] = {
    {NodeColumn::SummedMs, 3},
    {NodeColumn::RowsTotal, 0},
    {NodeColumn::ExclusiveCost, 2},
    {NodeColumn::WorkersPlanned, 0},
    {NodeColumn::WorkersLaunched, 0},
    {NodeColumn::RemovedByFilterPercent, 2},
    {NodeColumn::RemovedByJoinFilterPercent, 2},
    {NodeColumn::RemovedByRecheckPercent, 2},
    {NodeColumn::HeapFetches, 0},
    {NodeColumn::SharedDirtied, 0},
    {NodeColumn::SharedWritten, 0},
    {NodeColumn::LocalHit, 0},
    {NodeColumn::LocalRead, 0},
    {NodeColumn::LocalDirtied, 0},
    {NodeColumn::LocalWritten, 0},
    {NodeColumn::TempRead, 0},
    {NodeColumn::TempWritten, 0},
    {NodeColumn::IoReadMs, 3},
    {NodeColumn::IoWriteMs, 3},
    {NodeColumn::WalRecords, 0},
    {NodeColumn::WalBytes, 0},
};

std::u16string NodeTableText(const ParsedPlan &plan) {
    const PlanFigures figures = ComputePlanFigures(plan);
    const auto column = [&](NodeColumn c) { return NodeColumnValues(plan, figures, c); };
    const std::vector<double> loops = column(NodeColumn::Loops);
    const std::vector<double> inclusive = column(NodeColumn::InclusiveMs);
    const std::vector<double> exclusive = column(NodeColumn::ExclusiveMs);
    const std::vector<double> percent = column(NodeColumn::Percent);
    const std::vector<double> rows = column(NodeColumn::Rows);
    std::vector<std::vector<double>> further;
    for (const auto &[c, decimals] : kFurtherNodeColumns)
        further.push_back(column(c));

    std::u16string out = u"index\tparent\tdepth\tnode\tloops\tinclusive_ms\texclusive_ms\tpercent\t"
                         u"rows\tplan_rows\tmisestimate\tdirection\tshared_hit\tshared_read\t"
                         u"summed_ms\tprocesses";
    for (const auto &[c, decimals] : kFurtherNodeColumns)
        if (c != NodeColumn::SummedMs)
            out += u'\t' + std::u16string(NodeColumnName(c));
    out += u"\trole\tmarks\n";
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const PlanNode &node = plan.nodes[i];
        const NodeFigures &figure = figures.nodes[i];
        const std::optional<Misestimate> misestimate = MisestimateOf(node);
        out += ToString(i) + u'\t' +
               (node.parentIndex >= 0 ? ToString(static_cast<size_t>(node.parentIndex))
                                      : std::u16string()) +
               u'\t' + ToString(static_cast<size_t>(figure.depth)) + u'\t' + Field(node.name()) +
               u'\t' + Figure(loops[i], 0) + u'\t' + Figure(inclusive[i], 3) + u'\t' +
               Figure(exclusive[i], 3) + u'\t' + Figure(percent[i], 2) + u'\t' +
               Figure(rows[i], 0) + u'\t' + Figure(static_cast<double>(node.planRows), 0) + u'\t' +
               (misestimate ? Figure(misestimate->factor, 2) : std::u16string()) + u'\t' +
               (misestimate ? std::u16string(DirectionName(misestimate->direction))
                            : std::u16string()) +
               u'\t' + ToString(static_cast<size_t>(figure.sharedHit)) + u'\t' +
               ToString(static_cast<size_t>(figure.sharedRead));
        for (size_t c = 0; c < further.size(); ++c) {
            out += u'\t' + Figure(further[c][i], kFurtherNodeColumns[c].second);
            if (c == 0)
                out += u'\t' + ToString(figure.processes);
        }
        out += u'\t' + std::u16string(RoleName(figure.role)) + u'\t' + MarksOf(figure) + u'\n';
    }
    return out;
}

std::u16string StatisticsText(const ParsedPlan &plan) {
    const PlanFigures figures = ComputePlanFigures(plan);
    const PlanStatistics statistics = BuildPlanStatistics(plan, figures);
    const auto timed = [&figures](double value) { return figures.analyzed ? value : NAN; };
    std::u16string out =
        u"kind\tname\tcount\texclusive_ms\tpercent\trows\tshared_hit\tshared_read\n";
    for (const StatisticsGroup &group : statistics.groups) {
        const GroupSums sums = SumsOf(plan, figures, statistics, group);
        out += std::u16string(GroupKindName(group.kind)) + u'\t' +
               Field(GroupName(plan, statistics, group)) + u'\t' +
               ToString(static_cast<size_t>(group.count)) + u'\t' +
               Figure(timed(group.exclusiveMs), 3) + u'\t' +
               Figure(timed(GroupPercent(figures, group)), 2) + u'\t' +
               Figure(timed(sums.rows), 0) + u'\t' + ToString(static_cast<size_t>(sums.sharedHit)) +
               u'\t' + ToString(static_cast<size_t>(sums.sharedRead)) + u'\n';
    }
    return out;
}

int PrintLastPlan(const QString &name, std::u16string (*text)(const ParsedPlan &)) {
    ParsedPlan plan;
    std::u16string warning;
    if (!ReadLastPlan(name, plan, warning))
        return 1;
    const int status = WriteOutput(text(plan));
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
        return List(line.files);
    case CommandKind::Compare:
        return Compare(line.files.value(0), line.files.value(1));
    case CommandKind::Nodes:
        return PrintLastPlan(line.files.value(0), NodeTableText);
    case CommandKind::Stats:
        return PrintLastPlan(line.files.value(0), StatisticsText);
    case CommandKind::Queries:
        return QueryGroupsOfLogs(line.files);
    case CommandKind::Window:
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::UsageError:
        break;
    }
    return 1;
}

} // namespace vendrel
