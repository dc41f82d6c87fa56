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
constexpr std::array kToolkitFlags = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and ends.")};
    QCommandLineOption exportPng{
        QStringLiteral("export-png"),
        QStringLiteral("With FILE OUT.png: writes the plan's card tree to OUT.png, the picture "
                       "that Ctrl+S saves, without a window.")};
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
                       "duration in ms, node count, root node, first line of the query.")};
    QCommandLineOption compare{
        QStringLiteral("compare"),
        QStringLiteral("With BEFORE AFTER: prints the two plans matched node by node as a "
                       "tab-separated table.")};
    std::vector<QCommandLineOption> toolkit;

    Options() {
        for (const char *name : kToolkitOptionsWithValue)
            toolkit.emplace_back(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        for (const char *name : kToolkitFlags)
            toolkit.emplace_back(QString::fromLatin1(name));
        for (QCommandLineOption &option : toolkit)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
};

void AddOptions(QCommandLineParser &parser, const Options &options) {
    // Qt's own options are single-dash words (-platform, -style).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Reads PostgreSQL EXPLAIN plans. Opens FILE, or the plan on standard\n"
                       "input for -, in the window, or hands it to the window already running.\n"
                       "The other commands take - for standard input too."));
    for (const QCommandLineOption *option :
         {&options.help, &options.version, &options.exportPng, &options.scale, &options.toText,
          &options.list, &options.compare})
        parser.addOption(*option);
    for (const QCommandLineOption &option : options.toolkit)
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A plan file: EXPLAIN text, JSON, YAML or XML, or "
                                                "a log with auto_explain entries."),
                                 QStringLiteral("[FILE | -]"));
}

QString HelpTextOf(const QCommandLineParser &parser) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("vendrel"));
    return text;
}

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
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());

    CommandLine line;
    if (parser.isSet(options.help)) {
        line.kind = CommandKind::Help;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.kind = CommandKind::Version;
        return line;
    }

    struct Command {
        const QCommandLineOption *option;
        CommandKind kind;
        qsizetype files;
        const char *usage;
    };
    const Command commands[] = {
        {&options.exportPng, CommandKind::ExportPng, 2, "--export-png takes FILE and OUT.png."},
        {&options.toText, CommandKind::ToText, 1, "--to-text takes one FILE."},
        {&options.list, CommandKind::List, 1, "--list takes one FILE."},
        {&options.compare, CommandKind::Compare, 2, "--compare takes BEFORE and AFTER."},
    };
    const Command *chosen = nullptr;
    for (const Command &command : commands) {
        if (!parser.isSet(*command.option))
            continue;
        if (chosen)
            return UsageError(QStringLiteral("Give only one of --export-png, --to-text, --list "
                                             "and --compare."));
        chosen = &command;
    }

    line.files = parser.positionalArguments();
    if (chosen) {
        line.kind = chosen->kind;
        if (line.files.size() != chosen->files)
            return UsageError(QString::fromLatin1(chosen->usage));
    } else if (line.files.size() > 1) {
        return UsageError(QStringLiteral("Give at most one FILE."));
    }

    if (parser.isSet(options.scale)) {
        if (line.kind != CommandKind::ExportPng)
            return UsageError(QStringLiteral("--scale goes with --export-png."));
        bool ok = false;
        line.scale = parser.value(options.scale).toDouble(&ok);
        if (!ok || !std::isfinite(line.scale) || line.scale < kMinExportScale ||
            line.scale > kMaxExportScale)
            return UsageError(QStringLiteral("--scale takes a number from 0.25 to 4."));
    }
    return line;
}

bool IsHeadless(CommandKind kind) {
    return kind != CommandKind::Window;
}

QString HelpText() {
    QCommandLineParser parser;
    const Options options;
    AddOptions(parser, options);
    return HelpTextOf(parser);
}

QString UsageLine() {
    return HelpText().section(u'\n', 0, 0);
}

QString VersionText() {
    return QStringLiteral("Vendrel " VENDREL_VERSION);
}

} // namespace vendrel
