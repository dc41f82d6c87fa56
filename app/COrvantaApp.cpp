#include "COrvantaApp.h"

#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/app_icon.h"
#include "platform/activation_channel.h"
#include "platform/toolkit_translation.h"
#include "platform/window_activation.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace vendrel {

namespace {

constexpr int kHandOverTimeoutMs = 2000;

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

    // The window is never destroyed: the process ends right after it closes, and taking a
    // plan of millions of nodes and its views apart would keep the machine busy for seconds
    // after the window has gone, only to free memory the system takes back at once. Nothing
    // it holds is written anywhere at exit. The toolkit itself still shuts down when main
    // returns, so a text on the clipboard is handed to a clipboard manager as usual.
    g_mainWindow = new COrvantaDlg;
    m_pMainWnd = g_mainWindow;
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

} // namespace vendrel
