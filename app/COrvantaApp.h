// The application object: makes sure one instance runs on the machine, runs the main
// window until it is closed, and hands a second start's request over to the first.
#pragma once

#include "platform/single_instance.h"

#include <QPointer>
#include <QWidget>

#include <string_view>

namespace vendrel {

// Machine-wide: every user's start sees it. It names the lock file and the activation socket.
inline constexpr std::u16string_view kSingleInstanceMutexName =
    u"Global\\Orvanta_{5D3E7A19-C4B2-4F86-9E07-A1B8C6D2F435}";

class COrvantaApp {
public:
    COrvantaApp() = default;
    COrvantaApp(const COrvantaApp &) = delete;
    COrvantaApp &operator=(const COrvantaApp &) = delete;

    // Does all the work of the run and returns false in every path: there is no message
    // loop after it. Needs the QApplication to exist.
    bool InitInstance();

    // 0 after a normal run and after handing a start over to the running instance;
    // 1 when the single-instance lock could not be created.
    int ExitCode() const { return m_exitCode; }

private:
    void ActivateMainWindow();

    SingleInstanceLock m_hMutex; // held from start to the end of the main window's run
    QPointer<QWidget> m_pMainWnd;
    int m_exitCode = 0;
};

} // namespace vendrel
