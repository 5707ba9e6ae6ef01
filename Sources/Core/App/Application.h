// The life of the process, in one explicit order on its first thread (which thereby becomes the
// user-interface thread): flush-to-zero, the command line, initApplication (crash filter, program
// path, the application object with its creators and shared tree), the program's own main with its
// message loop, finalizeApplication, and last the shared tree. The allocator, the process-wide
// values and the locks need no step: they are ready before any code runs (constant-initialised or
// made on first use).
#pragma once

#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Errors/CErrorChain.h"

#include <span>

namespace qlx {

class CApplication;
class CCommandLine;

// What a program brings to its start-up.
struct CApplicationSetup {
    std::span<const CCreatorEntry* const> creatorTables; // registered in this order
    const char* sharedDataSetName = "SharedData.xml";
    // The program's user-interface set-up (its window classes and services), run after the crash
    // filter and before the application object; null for a program without one.
    CErrorChain* (*initUserInterface)() = nullptr;
};

// The program's own main: builds its trees, runs the message loop, destroys what it built.
using AppMainFunction = CErrorChain* (*)(CCommandLine& commandLine);

// The whole run, from main's arguments to the exit code: 0 after a normal run, 1 when start-up or
// appMain failed, after the error was shown.
int runApplication(int argumentCount, const char* const* arguments, const CApplicationSetup& setup,
                   AppMainFunction appMain);

// Installs the crash filter, runs the program's user-interface set-up, completes the program path
// and makes the application object.
[[nodiscard]] CErrorChain* initApplication(const CApplicationSetup& setup);
// The application object between initApplication and finalizeApplication, else null.
CApplication* getApplication();
// Runs the calling thread's messages until the quit message.
void runMessageLoop();
// Releases the application object and puts the previous crash filter back.
void finalizeApplication();

} // namespace qlx
