#include "Core/App/Application.h"

#include "Core/App/CApplication.h"
#include "Core/System/CCommandLine.h"
#include "Core/System/CSystem.h"
#include "Core/Errors/CrashReport.h"
#include "Core/Errors/DebugLog.h"
#include "Platform/CrashSignals.h"
#include "Platform/FloatControl.h"
#include "Platform/MessageLoop.h"
#include "Platform/Thread.h"

namespace qlx {

namespace {

// A window's first pass draws every sector into new bitmaps and takes several milliseconds, most
// of it page faults; with the default slice, conversion jobs at the same priority on every
// processor cut into it two or three times. A slice this long lets the user-interface thread
// finish a pass, without lowering the jobs.
constexpr double kUserInterfaceTimeSlice = 0.015;

CApplication* gApplication = nullptr;
CrashFilter gPreviousCrashFilter = nullptr;

} // namespace

int runApplication(int argumentCount, const char* const* arguments, const CApplicationSetup& setup,
                   AppMainFunction appMain)
{
    enableFlushDenormals();
    setCurrentThreadTimeSlice(kUserInterfaceTimeSlice);
    int exitCode = 0;
    {
        CCommandLine commandLine;
        commandLine.addOption(CCommandLineOption::kTypeFlag, "help", "h", "false", "Show program's usage information.");
        commandLine.readCommandLine(argumentCount, arguments);
        if (CErrorChain* error = initApplication(setup)) {
            writeDebugLog("Application init error");
            showErrorReport(error);
            exitCode = 1;
        } else if (CErrorChain* error = appMain(commandLine)) {
            showErrorReport(error);
            exitCode = 1;
        }
        // Also after a failed start-up: the application object and the crash filter may be in place.
        finalizeApplication();
    }
    CApplication::destroySharedObject();
    return exitCode;
}

CErrorChain* initApplication(const CApplicationSetup& setup)
{
    gPreviousCrashFilter = setCrashFilter(topLevelExceptionFilter);
    prepareCrashWindow();
    // The FFT library needs no processor set-up; Core links no user interface, so the program
    // brings its own.
    if (setup.initUserInterface)
        if (CErrorChain* error = setup.initUserInterface())
            return QLX_PASS(error);
    CSystem::initProgramPath();
    gApplication = new CApplication;
    if (CErrorChain* error = gApplication->init(setup.creatorTables, setup.sharedDataSetName))
        return QLX_PASS(error);
    return nullptr;
}

CApplication* getApplication()
{
    return gApplication;
}

void runMessageLoop()
{
    CWindowMessage message;
    for (;;) {
        const int result = getMessage(message);
        if (result == 0)
            return;
        // A thread whose queue cannot be made will never get the quit message: asking again would
        // spin for ever.
        if (result < 0) {
            writeDebugLog("runMessageLoop: the thread has no message queue");
            return;
        }
        dispatchMessage(message);
    }
}

void finalizeApplication()
{
    if (gApplication) {
        delete gApplication;
        gApplication = nullptr;
    }
    setCrashFilter(gPreviousCrashFilter);
    gPreviousCrashFilter = nullptr;
}

} // namespace qlx
