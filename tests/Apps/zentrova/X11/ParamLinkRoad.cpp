// The parameter link as the program builds it: the embedded data sets started in a forked child
// as the program starts (its main window on a display of the test's own) with a temporary
// application-data folder, the audio interface client answered by its base.
#include "ChildProcess.h"

#include "Apps/zentrova/AppCreatorTable.h"
#include "Apps/zentrova/NativeClasses.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CObject.h"
#include "Other/ParamInterface/CParamMessage.h"

#include "support/TempFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace qlx;
using namespace zentrova_test;

namespace {

// Prints what the bridge's kind of listener receives: the info's presence, then each update.
struct PrintingListener : CParamInterfaceParamListener {
    CErrorChain* updateParamInfo(CMemoryReader& message) override
    {
        bool hasInfo = false;
        if (CErrorChain* error = readMessageFlag(message, hasInfo))
            return error;
        std::printf("info %d\n", int(hasInfo));
        return nullptr;
    }
    void updateParam(const CAudioParamUpdate& update) override
    {
        std::printf("values g%d n%d\n", int(update.group), int(update.elementCount));
    }
};

// In the child: the user-interface tree, one poll, and the client's values and the listener's
// calls on standard output.
CErrorChain* printAfterPoll(CCommandLine&)
{
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    CAudioInterfaceClient* client = nullptr;
    CErrorChain* error = root->findObjectChecked(client, "ui.interface-client");
    PrintingListener listener;
    if (!error) {
        client->listenParam("plugin.modMain.uicolor-params.palette", listener);
        error = client->getConnector()->pollBaseData();
    }
    if (!error)
        std::printf("counts %u %u %u %u %u %.0f\n", client->internalChannelCount, client->groupCount,
                    client->inputChannelCount, client->outputChannelCount, client->thirdChannelCount,
                    client->sampleRate);
    CObject::destroyObject(root);
    return error;
}

} // namespace

TEST(ParamLinkRoad, TheClientHoldsTheBaseAnswersAndAPaletteListenerGetsInfoAndValues)
{
    qlx::test::CXvfbServer server;
    const std::string failure = server.start();
    ASSERT_EQ(failure, "");
    testsupport::TempFolder folder("param-link-road");
    const ChildResult result = runInChild(
        [&folder, &server] {
            setenv("DISPLAY", server.displayName().c_str(), 1);
            CAppData* const stores[] = {&CAppDataLocal::instance(), &CAppDataGlobal::instance(), &CAppDataGroup::instance()};
            for (CAppData* store : stores)
                store->setBaseFolders((folder.path() / "program/").c_str(), (folder.path() / "user/").c_str());
            const char* const arguments[] = {"zentrova"};
            CApplicationSetup setup{programCreatorTables()};
            setup.initUserInterface = initNativeClasses;
            return runApplication(1, arguments, setup, printAfterPoll);
        },
        std::chrono::seconds(20));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "info 1\nvalues g0 n1\ncounts 1 1 1 1 0 44100\n") << result.errors;
}
