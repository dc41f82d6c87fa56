// The application object: makes sure one instance runs for the user, runs the main
// window until it is closed, and hands a second start's request over to the first.
#pragma once

#include "platform/activation_channel.h"
#include "platform/single_instance.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string_view>

namespace vendrel {

// It names the lock file and the activation socket in the user's instance directory.
inline constexpr std::u16string_view kSingleInstanceMutexName =
    u"Global\\Orvanta_{5D3E7A19-C4B2-4F86-9E07-A1B8C6D2F435}";

// What the command line gives the window to take at start: a file's absolute path (local
// 8-bit name) or the bytes read from standard input.
struct StartInput {
    HandOverKind kind = HandOverKind::OpenFile;
    QByteArray payload;
};

class COrvantaApp {
public:
    COrvantaApp() = default;
    COrvantaApp(const COrvantaApp &) = delete;
    COrvantaApp &operator=(const COrvantaApp &) = delete;

    // The file or text the window takes once it shows, or that a second start hands to the
    // running window.
    void SetStartInput(std::optional<StartInput> input) { m_startInput = std::move(input); }

    // Does all the work of the run and returns false in every path: there is no message
    // loop after it. Needs the QApplication to exist.
    bool InitInstance();

    // 0 after a normal run (also one without the single-instance lock) and after handing a
    // start over to the running instance; 1 when the running instance did not take the
    // start's file or text.
    int ExitCode() const { return m_exitCode; }

private:
    void ActivateMainWindow();
    // Opens a handed file as 開く... does, or loads a handed text as a paste does; while a
    // load runs, the window keeps it until the load ends.
    void TakeInput(const StartInput &input);
    bool HandOver(const QString &socketPath, const StartInput &input);

    SingleInstanceLock m_hMutex; // held from start to the end of the main window's run
    QPointer<QWidget> m_pMainWnd;
    std::optional<StartInput> m_startInput;
    int m_exitCode = 0;
};

} // namespace vendrel
