// The command line: what a start is asked to do, read before any application object
// exists, so that the commands that need no window never touch a display.
#pragma once

#include <QString>
#include <QStringList>

namespace vendrel {

enum class CommandKind {
    Window,     // the main window, with FILE or standard input ("-") when given
    Help,       // --help: the help text on stdout
    Version,    // --version: the name and version on stdout
    UsageError, // a message and the usage line on stderr, exit status 2
    ExportPng,  // --export-png FILE OUT.png [--scale S], or OUT.svg for an SVG picture
    ToText,     // --to-text FILE
    List,       // --list FILE
    Compare,    // --compare BEFORE AFTER
    Nodes,      // --nodes FILE: the node table, tab-separated
    Stats,      // --stats FILE: the statistics by node type, relation, index and function
    Queries,    // --queries FILE...: a log's entries grouped by query, tab-separated
};

// "-" in place of a file name: the plan comes on standard input.
inline constexpr char16_t kStandardInputName[] = u"-";

inline constexpr double kMinExportScale = 0.25;
inline constexpr double kMaxExportScale = 4.0;

struct CommandLine {
    CommandKind kind = CommandKind::Window;
    QStringList files; // the command's file arguments, in order
    double scale = 1.0;
    QString error; // for UsageError, one line
    // -platform or -display: the toolkit is told where to show the window.
    bool displayChosen = false;
};

// Reads arguments (the program name first, as in argv). The toolkit's own options, such as
// -platform NAME or -style NAME, are accepted and left for the toolkit to apply.
CommandLine ParseCommandLine(const QStringList &arguments);

// The commands that run without a window, a display or the single-instance lock.
bool IsHeadless(CommandKind kind);

QString HelpText();
QString UsageLine();
QString VersionText();

} // namespace vendrel
