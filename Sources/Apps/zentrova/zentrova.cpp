// The program: its creator tables, its main (the user-interface tree and the message loop) and the
// process entry.
#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/FftWisdom.h"
#include "Apps/zentrova/NativeClasses.h"
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/ResourceMap.h"
#include "Core/System/CCommandLine.h"
#include "Platform/DisplayConnection.h"
#include "Platform/FileSystem.h"
#include "Platform/MessageLoop.h"
#include "Platform/NativeWindow.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qlx;

constexpr char kMainWindowPath[] = "ui.main-window";
constexpr char kIconResource[] = "zentrova.icon";

// The windows show the program's icon, embedded as the words of their icon property.
void useProgramIcon()
{
    const std::uint8_t* data = nullptr;
    std::int32_t byteCount = 0;
    if (!findResource(kIconResource, data, byteCount))
        return;
    std::vector<std::uint32_t> words(std::size_t(byteCount) / sizeof(std::uint32_t));
    std::memcpy(words.data(), data, words.size() * sizeof(std::uint32_t));
    setApplicationIcon(words.data(), words.size());
}

// A shell passes names relative to its folder, which the stored setting would outlive.
CFlexString makeAbsolute(const CFlexString& path)
{
    std::string folder;
    if (path.isEmpty() || path.unitAt(0) == '/' || getCurrentFolder(folder) != 0)
        return path;
    if (folder.back() != '/')
        folder += '/';
    CFlexString absolute = CFlexString::fromUtf8(folder.data(), int(folder.size()));
    absolute.append(path);
    return absolute;
}

// The first argument is the main window's input file; further ones are ignored.
[[nodiscard]] CErrorChain* passInputFile(CObject& root, const CCommandLine& commandLine)
{
    CAppMainWindow* mainWindow = nullptr;
    if (CErrorChain* error = root.findObjectChecked(mainWindow, kMainWindowPath))
        return QLX_PASS(error);
    if (CErrorChain* error = mainWindow->setInputFile(makeAbsolute(commandLine.getArgument(0)), true))
        return QLX_PASS(error);
    return nullptr;
}

// The tree whose main window an end request closes; null outside the message loop.
CObject* gRunningRoot = nullptr;

// A signal to end, or the display gone: the program ends as when its main window closes (the jobs
// cancelled and their work files removed, the settings kept), here in the loop and not in the
// signal handler. Where the close cannot end the loop, the quit ends it, and the tree's end stops
// the jobs all the same.
void endAsTheMainWindowCloses(int signalNumber)
{
    CErrorChain* error = nullptr;
    if (CObject* mainWindow = gRunningRoot ? gRunningRoot->findObject(kMainWindowPath) : nullptr)
        error = mainWindow->runEvent("close-window");
    if (error) {
        logAndDiscardError(QLX_PASS_MSG(error, "@qlxstr_zentrova_end_CloseFailed The program ends on signal %1 "
                                               "(0: the display was lost) without closing its main window.",
                                        signalNumber));
    }
    postQuitMessage(0);
}

[[nodiscard]] CErrorChain* runUserInterface(CCommandLine& commandLine)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return QLX_PASS(error);
    if (commandLine.getArgumentCount() > 0) {
        if (CErrorChain* error = passInputFile(*root, commandLine)) {
            CObject::destroyObject(root);
            return QLX_PASS(error);
        }
    }
    // Only the main window ends the loop, when it closes: without one there is nothing to show and
    // nothing that could ever end it.
    if (root->findObject(kMainWindowPath)) {
        gRunningRoot = root;
        if (const int code = watchEndRequests(endAsTheMainWindowCloses))
            logAndDiscardError(QLX_ERROR("@qlxstr_zentrova_end_NoWatch Signals to end cannot be watched (error %1): "
                                         "they end the program at once.",
                                         CSystemErrorCode{code}));
        runMessageLoop();
        gRunningRoot = nullptr;
    }
    CObject::destroyObject(root);
    return nullptr;
}

// The FFT measurements of earlier runs serve this one; this run's are kept for the next.
[[nodiscard]] CErrorChain* appMain(CCommandLine& commandLine)
{
    loadFftWisdom(CAppDataLocal::instance());
    useProgramIcon();
    CErrorChain* error = runUserInterface(commandLine);
    storeFftWisdom(CAppDataLocal::instance());
    CDisplayConnection::close();
    return error;
}

} // namespace

int main(int argumentCount, char** arguments)
{
#ifdef ZENTROVA_DEBUG_LOG_PATH
    // The build the road tests run keeps its debug log in this file; the program's own is silent.
    setDebugLogPath(ZENTROVA_DEBUG_LOG_PATH);
#endif
    CApplicationSetup setup{programCreatorTables()};
    setup.initUserInterface = initNativeClasses;
    const int exitCode = runApplication(argumentCount, arguments, setup, appMain);
    // The visualisation slots outlive every collector of the trees.
    destroyVizSlotTable();
    return exitCode;
}
