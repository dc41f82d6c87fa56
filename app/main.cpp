#include "COrvantaApp.h"
#include "command_line.h"
#include "headless_commands.h"
#include "plan_source.h"
#include "platform/file_names.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr char16_t kNoDisplayMessage[] =
    u"vendrel: ウィンドウを表示するディスプレイがありません(DISPLAY も WAYLAND_DISPLAY も"
    u"設定されていません)。";

void WriteLine(std::FILE *stream, const QString &text) {
    const QByteArray bytes = (text.endsWith(u'\n') ? text : text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void DropToolkitNotes(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        WriteLine(stderr, message);
}

// Absolute, so that a running instance elsewhere finds the same file. Put together from
// bytes: the current folder's name need not be UTF-8 any more than the file's.
QByteArray AbsoluteFileName(const QString &name) {
    if (name.startsWith(u'/'))
        return vendrel::FileNameToBytes(QDir::cleanPath(name));
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    if (!folder)
        return vendrel::FileNameToBytes(name);
    return vendrel::FileNameToBytes(
        QDir::cleanPath(vendrel::FileNameFromBytes(folder.get()) + u'/' + name));
}

// Whether the toolkit has somewhere to show the window: without it Qt aborts at start.
bool HasDisplay(const vendrel::CommandLine &line) {
    if (line.displayChosen)
        return true;
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

// The file or the standard input's text that the window is to take; nothing when the
// command line names neither. False after a message on stderr when standard input cannot
// be read: the window is not worth opening for it.
bool ReadStartInput(const vendrel::CommandLine &line, std::optional<vendrel::StartInput> &input) {
    if (line.files.isEmpty())
        return true;
    const QString &name = line.files.constFirst();
    if (name != QStringView(vendrel::kStandardInputName)) {
        input = vendrel::StartInput{vendrel::HandOverKind::OpenFile, AbsoluteFileName(name)};
        return true;
    }
    std::string bytes;
    std::u16string error;
    if (!vendrel::ReadStandardInput(bytes, error)) {
        WriteLine(stderr, QStringLiteral("vendrel: -: ") + QString::fromStdU16String(error));
        return false;
    }
    input = vendrel::StartInput{vendrel::HandOverKind::LoadText,
                                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))};
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // Read before any application object exists: the commands without a window must not
    // need a display, and help, version and usage errors must not either.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(vendrel::FileNameFromBytes(argv[i]));
    const vendrel::CommandLine line = vendrel::ParseCommandLine(arguments);
    switch (line.kind) {
    case vendrel::CommandKind::Help:
        WriteLine(stdout, vendrel::HelpText());
        return 0;
    case vendrel::CommandKind::Version:
        WriteLine(stdout, vendrel::VersionText());
        return 0;
    case vendrel::CommandKind::UsageError:
        WriteLine(stderr, QStringLiteral("vendrel: ") + line.error);
        WriteLine(stderr, vendrel::UsageLine());
        return 2;
    default:
        break;
    }

    if (vendrel::IsHeadless(line.kind)) {
        // Their stderr is for their own one-line messages, not the toolkit's notes about
        // the session it runs in.
        qInstallMessageHandler(DropToolkitNotes);
        if (line.kind != vendrel::CommandKind::ExportPng)
            return vendrel::RunHeadlessCommand(line);
        // The canvas draws the picture as it draws on screen, with no screen at all.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication application(argc, argv);
        return vendrel::RunHeadlessCommand(line);
    }

    if (!HasDisplay(line)) {
        WriteLine(stderr, QString::fromUtf16(kNoDisplayMessage));
        return 1;
    }
    std::optional<vendrel::StartInput> input;
    if (!ReadStartInput(line, input))
        return 1;
    QApplication application(argc, argv);
    vendrel::COrvantaApp app;
    app.SetStartInput(std::move(input));
    app.InitInstance();
    return app.ExitCode();
}
