#include "COrvantaApp.h"
#include "command_line.h"
#include "headless_commands.h"
#include "plan_source.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

void WriteLine(std::FILE *stream, const QString &text) {
    const QByteArray bytes = (text.endsWith(u'\n') ? text : text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void DropToolkitNotes(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        WriteLine(stderr, message);
}

// The file or the standard input's text that the window is to take; nothing when the
// command line names neither. False after a message on stderr when standard input cannot
// be read: the window is not worth opening for it.
bool ReadStartInput(const vendrel::CommandLine &line, std::optional<vendrel::StartInput> &input) {
    if (line.files.isEmpty())
        return true;
    const QString &name = line.files.constFirst();
    if (name != QStringView(vendrel::kStandardInputName)) {
        // Absolute, so that a running instance elsewhere finds the same file.
        input = vendrel::StartInput{vendrel::HandOverKind::OpenFile,
                                    QFile::encodeName(QFileInfo(name).absoluteFilePath())};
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
        arguments.append(QString::fromLocal8Bit(argv[i]));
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

    std::optional<vendrel::StartInput> input;
    if (!ReadStartInput(line, input))
        return 1;
    QApplication application(argc, argv);
    vendrel::COrvantaApp app;
    app.SetStartInput(std::move(input));
    app.InitInstance();
    return app.ExitCode();
}
