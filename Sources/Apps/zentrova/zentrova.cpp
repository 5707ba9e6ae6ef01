// The program: its creator tables, its main (the user-interface tree and the message loop) and the
// process entry.
#include "Audio/AudioCreatorTable.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CAttrDoubler.h"
#include "Core/System/CCommandLine.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CTimerQueued.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/UICreators.h"
#include "UI/Windows/CWindowClass.h"

namespace {

using namespace qlx;

// Every creator tag of the program, in tables of ascending tags; the classes of later subsystems
// join their tables as they are built.
const CCreatorEntry kCreatorTable1[] = {
    {"core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers},
    {"", nullptr, nullptr},
};
const CCreatorEntry kCreatorTable2[] = {
    {"core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers},
    {"", nullptr, nullptr},
};
const CCreatorEntry kCreatorTable3[] = {
    {"font", CFontObject::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};
const CCreatorEntry kCreatorTable4[] = {
    {"core:attr-doubler", createObject<CAttrDoubler>, CAttrDoubler::registerHandlers},
    {"imageset", CImageSetObject::create, CImageSetObject::registerHandlers},
    {"ui:textview-p", CObject::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};
const CCreatorEntry kCreatorTable5[] = {
    {"core:object", CObject::create, CObject::registerHandlers},
    {"ui:param-data", CObject::create, CObject::registerHandlers},
    {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};
const CCreatorEntry* const kCreatorTables[] = {kCreatorTable1, kCreatorTable2, kCreatorTable3, kCreatorTable4,
                                              kCreatorTable5, audioCreatorTable(), kUiViewCreators};

constexpr char kMainWindowPath[] = "ui.main-window";

// The first argument is the main window's input file; further ones are ignored.
[[nodiscard]] CErrorChain* passInputFile(CObject& root, const CCommandLine& commandLine)
{
    CObject* mainWindow = nullptr;
    if (CErrorChain* error = root.findObjectChecked(mainWindow, kMainWindowPath))
        return QLX_PASS(error);
    // The main window's class takes commandLine.getArgument(0) here once it is built.
    return nullptr;
}

[[nodiscard]] CErrorChain* appMain(CCommandLine& commandLine)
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
    if (root->findObject(kMainWindowPath))
        runMessageLoop();
    CObject::destroyObject(root);
    return nullptr;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    CApplicationSetup setup{kCreatorTables};
    setup.initUserInterface = initWindowClasses;
    return runApplication(argumentCount, arguments, setup, appMain);
}
