#include "COrvantaApp.h"

#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/app_icon.h"
#include "mainwindow/plan_file_reader.h"
#include "platform/activation_channel.h"
#include "platform/message_box.h"
#include "platform/toolkit_translation.h"
#include "platform/window_activation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace vendrel {

namespace {

constexpr int kHandOverTimeoutMs = 2000;
// A file or a text waits until the running window's event loop reads it, which a load in
// progress there may hold up for a while.
constexpr int kInputHandOverTimeoutMs = 10000;

// The main window, kept until the process ends (see InitInstance).
COrvantaDlg *g_mainWindow = nullptr;

std::string LockFilePath() {
    return QFile::encodeName(QDir::tempPath()).toStdString() + '/' +
           SingleInstanceFileName(kSingleInstanceMutexName, ".lock");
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
    switch (m_hMutex.Acquire(LockFilePath())) {
    case SingleInstanceLock::Outcome::Failed:
        m_exitCode = 1;
        return false;
    case SingleInstanceLock::Outcome::HeldByAnother:
        // Reaches only this user's instance; another user's instance is left alone.
        if (m_startInput) {
            if (!HandOver(*m_startInput))
                m_exitCode = 1;
            return false;
        }
        SendActivationRequest(ActivationSocketPath(kSingleInstanceMutexName), kHandOverTimeoutMs);
        return false;
    case SingleInstanceLock::Outcome::Acquired:
        break;
    }

    PrepareApplication();

    // Without the channel the program still runs; a second start then only ends.
    ActivationServer activation;
    activation.Listen(ActivationSocketPath(kSingleInstanceMutexName));
    QObject::connect(&activation, &ActivationServer::ActivationRequested,
                     [this] { ActivateMainWindow(); });
    QObject::connect(&activation, &ActivationServer::FileHandedOver, [this](const QString &path) {
        ActivateMainWindow();
        TakeInput({HandOverKind::OpenFile, QFile::encodeName(path)});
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
    // A window in the middle of a load would refuse the input after the caller had been
    // told it was taken.
    activation.SetReadyCheck([] { return !g_mainWindow->IsLoading(); });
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
    if (input.kind == HandOverKind::OpenFile) {
        window->OpenPlanFile(QFile::decodeName(input.payload));
        return;
    }
    std::u16string text;
    std::u16string error;
    if (!DecodePlanFileBytes(
            std::string_view(input.payload.constData(), static_cast<size_t>(input.payload.size())),
            text, error)) {
        ShowMessageBox(window, QString::fromStdU16String(error), MessageIcon::Error);
        return;
    }
    window->LoadPastedText(std::move(text));
}

bool COrvantaApp::HandOver(const StartInput &input) {
    if (SendHandOver(ActivationSocketPath(kSingleInstanceMutexName), input.kind, input.payload,
                     kInputHandOverTimeoutMs))
        return true;
    const char *what = input.kind == HandOverKind::OpenFile ? "file" : "text";
    std::fprintf(stderr, "vendrel: the running Vendrel window did not take the %s.\n", what);
    return false;
}

} // namespace vendrel
