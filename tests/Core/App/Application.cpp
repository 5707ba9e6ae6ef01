// The command line and the application object's trees.
#include "Core/App/CApplication.h"
#include "Core/System/CCommandLine.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CObject.h"

#include <gtest/gtest.h>

using namespace qlx;

TEST(CommandLine, UsageLinesAndArgumentsThatLookLikeOptions)
{
    CCommandLine commandLine;
    commandLine.addOption(CCommandLineOption::kTypeFlag, "help", "h", "false", "Show program's usage information.");
    commandLine.addOption(1, "rate", "r", "44100", "Output rate.");
    commandLine.addOption(1, "label", "", "", "Label.");
    // The refused one-letter name leaves no entry behind, so four calls to addOption give three
    // options, and the indices below still follow the order of the calls.
    commandLine.addOption(1, "x", "", "", "Too short, refused.");
    // A flag shows neither a value nor its default "false". An empty short name drops the
    // "-r<value>" form, and an empty default is spelled out as "is empty".
    const char* const expected[] = {
        "--help, -h - Show program's usage information.",
        "--rate=<value>, -r<value> (default is \"44100\") - Output rate.",
        "--label=<value> (default is empty) - Label.",
    };
    ASSERT_EQ(commandLine.getOptions().count(), 3);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(commandLine.getOptions()[index]->usageLine, expected[index]);
    EXPECT_EQ(commandLine.getOptions()[1]->value, "44100");

    // Element 0 is the program's path and is not kept, so 4 entries give 3 arguments. The bytes C3
    // A9 are UTF-8 for U+00E9.
    const char* const arguments[] = {"/opt/zentrova/zentrova", "--help", "-h", "caf\xc3\xa9.wav"};
    commandLine.readCommandLine(4, arguments);
    // Arguments that match a registered option still count and keep their dashes.
    ASSERT_EQ(commandLine.getArgumentCount(), 3);
    EXPECT_EQ(commandLine.getArgument(0), "--help");
    EXPECT_EQ(commandLine.getArgument(1), "-h");
    EXPECT_TRUE(commandLine.getArgument(2).isWide());
    EXPECT_EQ(commandLine.getArgument(2), u"caf\u00e9.wav");
}

TEST(ApplicationObject, SharedTreeOnceThenRootTreesWithRegistriesOfTheirOwn)
{
    CApplication application;
    CObject* root = nullptr;
    // Searching backwards from position 0 makes this a prefix test, which leaves the source line
    // number after "( " open.
    EXPECT_EQ(takeErrorText(application.initRootObject(root, "")).toUtf8().rfind("No shared object created.\nCore/App/CApplication( ", 0), 0u);
    EXPECT_EQ(root, nullptr);

    ASSERT_EQ(application.initSharedObject(""), nullptr);
    CObject* sharedObject = CObject::getSharedObject();
    ASSERT_NE(sharedObject, nullptr);
    EXPECT_TRUE(sharedObject->isReadOnly());
    EXPECT_EQ(sharedObject->getObjectId(), -1);
    // The second attempt must fail without replacing the tree that the first one made.
    EXPECT_EQ(takeErrorText(application.initSharedObject("")).toUtf8().rfind("Shared object already exists.\n", 0), 0u);
    EXPECT_EQ(CObject::getSharedObject(), sharedObject);

    CObject* first = nullptr;
    CObject* second = nullptr;
    ASSERT_EQ(application.initRootObject(first, ""), nullptr);
    ASSERT_EQ(application.initRootObject(second, ""), nullptr);
    EXPECT_FALSE(first->isReadOnly());
    EXPECT_EQ(first->getObjectId(), 0);
    EXPECT_EQ(second->getRegistryId(), first->getRegistryId() + 1);
    // The test destroys both roots itself, and the shared tree goes last through its own call.
    CObject::destroyObject(second);
    CObject::destroyObject(first);

    CApplication::destroySharedObject();
    EXPECT_EQ(CObject::getSharedObject(), nullptr);
}
