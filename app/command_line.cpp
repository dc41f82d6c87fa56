/*
 * Turns the program's arguments into a CommandLine value that says what to run, on which files, or
 * why the arguments were refused. Options holds the option objects, and AddOptions registers them
 * with a parser for both ParseCommandLine and HelpText, so parsing and help agree.
 * ParseCommandLine checks in stages: syntax, help and version, a single command, its file count,
 * and last the scale, which depends on the command. The first failure returns a usage error.
 * Nothing here prints or exits; that is left to the caller.
 */
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <cmath>
#include <vector>

namespace vendrel {

namespace {

// The toolkit's own options: what QGuiApplication, its X11 platform and QApplication read
// from the command line. Only accepted here; the toolkit applies them itself.
constexpr std::array kToolkitOptionsWithValue = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "display",
    "geometry",
    "title",
    "icon",
    "name",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
// These take no value. A flag moved to the list above would swallow the next argument, and a
// valued option moved here would leave its value behind as a FILE.
constexpr std::array kToolkitFlags = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The command options are plain flags and their files are positional arguments, so "--to-text
// a.json" and "a.json --to-text" mean the same. A new command needs a member here, a place in the
// list in AddOptions and a row in the table in ParseCommandLine.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and ends.")};
    QCommandLineOption exportPng{
        QStringLiteral("export-png"),
        QStringLiteral("With FILE OUT.png: writes the plan's card tree to OUT.png, the picture "
                       "that Ctrl+S saves, without a window. An OUT ending in .svg gets an SVG "
                       "picture, which has no size limit.")};
    // The last argument, the value's name, is what makes the parser expect a value after --scale.
    QCommandLineOption scale{QStringLiteral("scale"),
                             QStringLiteral("The scale of --export-png's picture, from 0.25 to 4 "
                                            "(default 1)."),
                             QStringLiteral("S")};
    QCommandLineOption toText{
        QStringLiteral("to-text"),
        QStringLiteral("With FILE: prints every plan of FILE as text-format EXPLAIN, one blank "
                       "line between plans.")};
    QCommandLineOption list{
        QStringLiteral("list"),
        QStringLiteral("With FILE: prints one tab-separated line per plan of FILE: number, "
                       "duration in ms, node count, root node, first line of the query. For "
                       "server logs (stderr, csvlog or jsonlog, also gzip-compressed; several "
                       "FILEs are read as one log in time order) also the timestamp and the "
                       "process id, each line written as its entry is found.")};
    QCommandLineOption compare{
        QStringLiteral("compare"),
        QStringLiteral("With BEFORE AFTER: prints the two plans matched node by node as a "
                       "tab-separated table.")};
    QCommandLineOption nodes{
        QStringLiteral("nodes"),
        QStringLiteral("With FILE: prints the node table of FILE's last plan as tab-separated "
                       "text: a header, then one line per node with its inclusive and "
                       "exclusive time, share of the execution time, rows, misestimate and "
                       "buffers.")};
    QCommandLineOption stats{
        QStringLiteral("stats"),
        QStringLiteral("With FILE: prints the exclusive time of FILE's last plan grouped by node "
                       "type, relation, index and function, as tab-separated text, largest "
                       "first.")};
    QCommandLineOption queries{
        QStringLiteral("queries"),
        QStringLiteral("With FILE...: groups a server log's plans by query (PostgreSQL's own "
                       "parser fingerprints each statement) and prints one tab-separated line "
                       "per query after a header: fingerprint, count, total_ms, mean_ms, "
                       "max_ms, slowest (the plan's number as --list numbers it) and the first "
                       "line of the normalised query, largest total first. A query that does "
                       "not parse is grouped by its normalised text; its fingerprint starts "
                       "with \"text-\".")};
    std::vector<QCommandLineOption> toolkit;

    Options() {
        // The empty text is the description; "value" is the value name that makes the option take
        // one. Registering these keeps the parser from rejecting them as unknown.
        for (const char *name : kToolkitOptionsWithValue)
            toolkit.emplace_back(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        for (const char *name : kToolkitFlags)
            toolkit.emplace_back(QString::fromLatin1(name));
        // They stay usable but are left out of the help text.
        for (QCommandLineOption &option : toolkit)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
};

// The parser refers to no member of options afterwards by address, but isSet and value are asked
// with the same objects, so callers keep options beside the parser.
void AddOptions(QCommandLineParser &parser, const Options &options) {
    // Qt's own options are single-dash words (-platform, -style).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Reads PostgreSQL EXPLAIN plans. Opens FILE, or the plan on standard\n"
                       "input for -, in the window, or hands it to the window already running.\n"
                       "The other commands take - for standard input too."));
    // An option missing from this list is refused as unknown. The help shows the options in this
    // order.
    for (const QCommandLineOption *option :
         {&options.help, &options.version, &options.exportPng, &options.scale, &options.toText,
          &options.list, &options.compare, &options.nodes, &options.stats, &options.queries})
        parser.addOption(*option);
    for (const QCommandLineOption &option : options.toolkit)
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A plan file: EXPLAIN text, JSON, YAML or XML, or "
                                                "a log with auto_explain entries."),
                                 QStringLiteral("[FILE | -]"));
}

// Qt puts the placeholder in the usage line when no application object exists yet. With one, the
// line carries the program name from the arguments and the replacement finds nothing.
QString HelpTextOf(const QCommandLineParser &parser) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("vendrel"));
    return text;
}

// QCommandLineParser's own errors, in the words of the other messages. Its errorText() is
// fixed English with the option in quotes, as no translator is installed this early.
QString ParserErrorText(const QCommandLineParser &parser) {
    // Unknown options are reported first, all in one message: foo and bar become 'foo', 'bar', the
    // outer quotes coming from the message itself.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("'%1' というオプションはありません。")
            .arg(unknown.join(QStringLiteral("', '")));
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    // Takes what stands between the first and last quote: "Missing value after '--scale'." yields
    // --scale. Without a pair of quotes the whole text is used.
    const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("'%1' の後に値がありません。").arg(option);
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("'%1' は値をとりません。").arg(option);
    // An error of another kind is passed on in Qt's own words.
    return text;
}

// Builds a fresh CommandLine, so files or settings gathered before the failure do not travel with
// the error.
CommandLine UsageError(QString message) {
    CommandLine line;
    line.kind = CommandKind::UsageError;
    line.error = std::move(message);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    const Options options;
    AddOptions(parser, options);
    // parse, unlike process, neither prints nor ends the program on an error. It skips the first
    // argument as the program's name. Errors come before help, so --help beside an unknown option
    // is still a usage error.
    if (!parser.parse(arguments))
        return UsageError(ParserErrorText(parser));

    CommandLine line;
    // Help wins over version, and both win over the commands, whose rules are then not checked:
    // "--help --list --nodes" shows the help.
    if (parser.isSet(options.help)) {
        line.kind = CommandKind::Help;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.kind = CommandKind::Version;
        return line;
    }

    // A marker that no real file count can equal; it asks for at least one file.
    constexpr qsizetype kOneOrMore = -1;
    struct Command {
        const QCommandLineOption *option;
        CommandKind kind;
        qsizetype files;
        const char16_t *usage;
    };
    // files is the exact number of positional arguments, or kOneOrMore. usage is the message when
    // the number is wrong.
    const Command commands[] = {
        {&options.exportPng, CommandKind::ExportPng, 2,
         u"--export-png には FILE と OUT.png (または OUT.svg) を指定してください。"},
        {&options.toText, CommandKind::ToText, 1, u"--to-text には FILE を一つ指定してください。"},
        {&options.list, CommandKind::List, kOneOrMore,
         u"--list には FILE を一つ以上指定してください。"},
        {&options.compare, CommandKind::Compare, 2,
         u"--compare には BEFORE と AFTER を指定してください。"},
        {&options.nodes, CommandKind::Nodes, 1, u"--nodes には FILE を一つ指定してください。"},
        {&options.stats, CommandKind::Stats, 1, u"--stats には FILE を一つ指定してください。"},
        {&options.queries, CommandKind::Queries, kOneOrMore,
         u"--queries には FILE を一つ以上指定してください。"},
    };
    const Command *chosen = nullptr;
    for (const Command &command : commands) {
        if (!parser.isSet(*command.option))
            continue;
        // The loop runs on after a match so that a second command is noticed. The message names
        // the commands itself and has to follow the table.
        if (chosen)
            return UsageError(QStringLiteral("--export-png、--to-text、--list、--compare、--nodes、"
                                             "--stats、--queries のうち一つだけを指定してくださ"
                                             "い。"));
        chosen = &command;
    }

    line.files = parser.positionalArguments();
    // Asked by name, because the toolkit's options sit in a vector without members of their own.
    line.displayChosen =
        parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"));
    if (chosen) {
        line.kind = chosen->kind;
        // "--compare a.json" has one file where two are needed and fails; "--list" fails only with
        // none.
        if (chosen->files == kOneOrMore ? line.files.isEmpty() : line.files.size() != chosen->files)
            return UsageError(QString::fromUtf16(chosen->usage));
        // These are the commands that may read several inputs. The one-file commands cannot hold
        // two, and the second name of --export-png is its output.
        if ((line.kind == CommandKind::Compare || line.kind == CommandKind::List ||
             line.kind == CommandKind::Queries) &&
            line.files.count(QString::fromUtf16(kStandardInputName)) > 1)
            return UsageError(QStringLiteral("標準入力は一度しか読めないため、- は一つだけ指定"
                                             "できます。"));
    } else if (line.files.size() > 1) {
        // Without a command, no file at all is fine: the window can open empty.
        return UsageError(QStringLiteral("FILE は一つまでです。"));
    }

    if (parser.isSet(options.scale)) {
        if (line.kind != CommandKind::ExportPng)
            return UsageError(QStringLiteral("--scale は --export-png と共に使います。"));
        bool ok = false;
        line.scale = parser.value(options.scale).toDouble(&ok);
        if (!ok || !std::isfinite(line.scale) || line.scale < kMinExportScale ||
            line.scale > kMaxExportScale)
            return UsageError(
                QStringLiteral("--scale には 0.25 から 4 までの数を指定してください。"));
    }
    return line;
}

// Help, version and usage errors count as headless too, not just the commands that read files.
bool IsHeadless(CommandKind kind) {
    return kind != CommandKind::Window;
}

// Needs no parsed arguments: registering the options is enough for the parser to write its help.
QString HelpText() {
    QCommandLineParser parser;
    const Options options;
    AddOptions(parser, options);
    return HelpTextOf(parser);
}

// The help begins with its usage line, so the first section up to a line break is all that is
// needed.
QString UsageLine() {
    return HelpText().section(u'\n', 0, 0);
}

QString VersionText() {
    // VENDREL_VERSION must be a string literal, since it is joined to the text at compile time.
    return QStringLiteral("Vendrel " VENDREL_VERSION);
}

} // namespace vendrel
