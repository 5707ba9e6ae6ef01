// The desktop's dialog program (zenity, else kdialog): file, folder and message dialogs run as a
// process of their own, started without a shell, fed on standard input and read on standard
// output. Behind the service slot so that tests script the answers. Any thread.
#pragma once

#include "Platform/CServiceSlot.h"
#include "Platform/MessageLoop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlx {

enum class EDialogProgram { none, zenity, kdialog };

// "zenity", "kdialog", or "" for none.
const char* dialogProgramName(EDialogProgram program);

// One run of a program.
struct CDialogCommand {
    std::vector<std::string> arguments; // arguments[0]: the program, searched on PATH
    std::string input;                  // written to standard input; empty: standard input is /dev/null
    WindowHandle notifyWindow = WindowHandle::none; // posted notifyMessage (wParam 0, lParam the process id) once the program ended
    uint32_t notifyMessage = 0;
};

// How a run ended.
struct CDialogOutcome {
    int exitCode = -1;  // the exit status; -1 when a signal ended the program
    std::string output; // everything it wrote to standard output
};

class IDialogPrograms {
public:
    virtual ~IDialogPrograms() = default;

    // The program a dialog can be shown with: zenity when it is on PATH, else kdialog; none when
    // neither is there or there is no display to show it on (no $DISPLAY, or one this process
    // failed to open).
    virtual EDialogProgram findDialogProgram() = 0;
    // Starts the command and returns its process id (> 0) in process, or the system error code. A
    // thread of the service feeds its input, collects its output and reaps it by its pid.
    [[nodiscard]] virtual int startProgram(const CDialogCommand& command, uint64_t& process) = 0;
    // Waits until the program has ended, gives its outcome and forgets it. Once per started process.
    virtual void finishProgram(uint64_t process, CDialogOutcome& outcome) = 0;
    // Asks a program that still runs to end (SIGTERM); finishProgram then returns soon.
    virtual void endProgram(uint64_t process) = 0;
};

template <>
IDialogPrograms& CServiceSlot<IDialogPrograms>::realBackend() noexcept;

// Set by the display connection at each open: true when it could not reach the display. No dialog
// program is started then, whatever $DISPLAY names: it could only fail ("cannot open display").
// Any thread; isDisplayUnreachable is signal-safe.
void setDisplayUnreachable(bool isUnreachable);
bool isDisplayUnreachable();
// $DISPLAY names a display that this process has not failed to open.
bool hasReachableDisplay();

// The first executable file of that name in the folders of PATH, or the name itself when it holds a
// slash; false when there is none.
bool findProgramOnPath(const char* name, std::string& path);

} // namespace qlx
