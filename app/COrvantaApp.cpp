#include "COrvantaApp.h"

#include "mainwindow/COrvantaDlg.h"
#include "plan/format.h"
#include "platform/activation_channel.h"
#include "platform/app_icon.h"
#include "platform/file_names.h"
#include "platform/private_directory.h"
#include "platform/toolkit_translation.h"
#include "platform/window_activation.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace vendrel {

namespace {

constexpr int kHandOverTimeoutMs = 2000;
// The running instance answers at once, whatever its window does; the time is for moving a
// text of up to 64 MiB on a busy machine.
constexpr int kInputHandOverTimeoutMs = 10000;

// Said on standard error when the instance runs without the single-instance lock.
constexpr char16_t kNoHandOver[] =
    u"vendrel: %s を安全に使えないため、二つ目の起動からファイルを受け取れません。\n";

// The main window, kept until the process ends (see InitInstance).
COrvantaDlg *g_mainWindow = nullptr;

QString InstanceFilePath(const QString &directory, std::string_view suffix) {
    return directory + u'/' +
           QString::fromStdString(SingleInstanceFileName(kSingleInstanceMutexName, suffix));
}

void SayNoHandOver(const QStringList &directories) {
    const std::u16string names = directories.join(QStringLiteral("、")).toStdU16String();
    const QByteArray line = QString::fromStdU16String(Format(kNoHandOver, names)).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

void PrepareApplication() {
    // Also the caption of every message box.
    QApplication::setApplicationName(QStringLiteral("Vendrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vendrel"));
    QApplication::setWindowIcon(LoadApplicationIcon());
    // Without the catalogue the toolkit's texts stay English; the program works the same.
    InstallToolkitTranslation();
}

} // namespace

bool COrvantaApp::InitInstance() {
    const InstanceDirectory directory = FindInstanceDirectory();
    const QString socketPath =
        directory.path.isEmpty() ? QString() : InstanceFilePath(directory.path, ".socket");
    SingleInstanceLock::Outcome locked = SingleInstanceLock::Outcome::Failed;
    if (!directory.path.isEmpty())
        locked = m_hMutex.Acquire(
            QFile::encodeName(InstanceFilePath(directory.path, ".lock")).toStdString());
    if (locked == SingleInstanceLock::Outcome::HeldByAnother) {
        if (m_startInput) {
            if (!HandOver(socketPath, *m_startInput))
                m_exitCode = 1;
            return false;
        }
        SendActivationRequest(socketPath, kHandOverTimeoutMs);
        return false;
    }

    PrepareApplication();

    // Without the lock or the channel the program still runs; a second start then opens a
    // window of its own, or, while this one holds the lock, only ends.
    ActivationServer activation;
    if (locked == SingleInstanceLock::Outcome::Failed)
        SayNoHandOver(directory.path.isEmpty() ? directory.refused : QStringList{directory.path});
    else if (!activation.Listen(socketPath))
        SayNoHandOver({directory.path});
    QObject::connect(&activation, &ActivationServer::ActivationRequested,
                     [this] { ActivateMainWindow(); });
    QObject::connect(&activation, &ActivationServer::FileHandedOver, [this](const QString &path) {
        ActivateMainWindow();
        TakeInput({HandOverKind::OpenFile, FileNameToBytes(path)});
    });
    QObject::connect(&activation, &ActivationServer::TextHandedOver,
                     [this](const QByteArray &bytes) {
                         ActivateMainWindow();
                         TakeInput({HandOverKind::LoadText, bytes});
                     });

    // The window is never destroyed: the process ends right after it closes, and taking a
    // plan of millions of nodes and its views apart would keep the machine busy for seconds
    // after the window has gone, only to free memory the system takes back at once. Nothing
    // it holds is written anywhere at exit. The toolkit itself still shuts down when main
    // returns, so a text on the clipboard is handed to a clipboard manager as usual.
    g_mainWindow = new COrvantaDlg;
    m_pMainWnd = g_mainWindow;
    if (m_startInput) {
        // Once the window shows, so that a message about the input has the window to sit on.
        QTimer::singleShot(0, g_mainWindow,
                           [this, input = std::move(*m_startInput)] { TakeInput(input); });
        m_startInput.reset();
    }
    g_mainWindow->DoModal();
    m_pMainWnd = nullptr;

    // The socket first: once the lock is free its path may belong to the next instance.
    activation.Close();
    m_hMutex.Release();
    return false;
}

void COrvantaApp::ActivateMainWindow() {
    BringWindowToFront(m_pMainWnd);
}

void COrvantaApp::TakeInput(const StartInput &input) {
    COrvantaDlg *window = qobject_cast<COrvantaDlg *>(m_pMainWnd.data());
    if (!window)
        return;
    if (input.kind == HandOverKind::OpenFile)
        window->OpenHandedFile(FileNameFromBytes(input.payload));
    else
        window->LoadHandedText(input.payload);
}

bool COrvantaApp::HandOver(const QString &socketPath, const StartInput &input) {
    if (SendHandOver(socketPath, input.kind, input.payload, kInputHandOverTimeoutMs))
        return true;
    const char *message =
        input.kind == HandOverKind::OpenFile
            ? "vendrel: 起動中の Vendrel のウィンドウにファイルを渡せませんでした。\n"
            : "vendrel: 起動中の Vendrel のウィンドウにテキストを渡せませんでした。\n";
    std::fputs(message, stderr);
    return false;
}

} // namespace vendrel
