// The creator registry and class tables: registration of creator tables with the duplicate error,
// lookup by either text width, and handlers that follow the base class's and may be rebound.
#include "support/ObjectTestSupport.h"

#include "Core/Objects/CAttrMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objecttest {
namespace {

// The handlers of both test classes append to this in the order they run. A test that checks it
// clears it before its first call, so that earlier entries do not count.
std::vector<std::string> gCalls;
int gSwitchLine = 0;

class CTestLamp : public CObject {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addAttr<&CTestLamp::attrColor>("color");
        table.addEvent<&CTestLamp::onBlink>("blink");
        // Both statements share one line so that __LINE__ is the line of the addEvent call, which
        // is the location expected in the error of a failing handler.
        gSwitchLine = __LINE__; table.addEvent<&CTestLamp::onSwitch>("switch");
    }
    virtual CErrorChain* attrColor(CAttrValue& value)
    {
        gCalls.push_back("lamp color " + value.getText().toUtf8());
        return nullptr;
    }
    virtual CErrorChain* onBlink()
    {
        gCalls.push_back("lamp blink");
        return nullptr;
    }
    virtual CErrorChain* onSwitch(CAttrMap& parameters)
    {
        gCalls.push_back("lamp switch " + parameters.valueFor("state").getText().toUtf8());
        // The part up to the first space does not appear in the error's first line, which is just
        // "Switch stuck."
        return QLX_ERROR("@qlxstr_CTestLamp_onSwitch_Stuck Switch stuck.");
    }
};

// Overrides one handler and rebinds "color" to an operation of its own.
class CTestDimmer : public CTestLamp {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        // The lamp's handlers go in first so that the addAttr below rebinds color; the other way
        // round, the lamp's binding would replace the dimmer's.
        CTestLamp::registerHandlers(table);
        table.addAttr<&CTestDimmer::attrDimmerColor>("color");
    }
    CErrorChain* onBlink() override
    {
        gCalls.push_back("dimmer blink");
        return nullptr;
    }
    virtual CErrorChain* attrDimmerColor(CAttrValue& value)
    {
        gCalls.push_back("dimmer color " + value.getText().toUtf8());
        return nullptr;
    }
};

// The row with the empty tag ends the table. The order of the others matters to the tests: with
// the dimmer first and the plain object after the lamp, a duplicate can be met at the start or in
// the middle.
const CCreatorEntry kLampTable[] = {
    {"test:dimmer", createObject<CTestDimmer>, CTestDimmer::registerHandlers},
    {"test:lamp", createObject<CTestLamp>, CTestLamp::registerHandlers},
    {"test:plain", CObject::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};

TEST(CreatorRegistry, SecondRegistrationOfATableStopsAtItsFirstRow)
{
    CCreatorRegistry registry;
    ASSERT_EQ(takeFirstLine(registry.registerCreators(kLampTable)), "");
    EXPECT_EQ(registry.creatorCount(), 3);
    EXPECT_EQ(registry.classTableCount(), 3);

    // The refused row still costs a class table: 3 from the first pass and 1 for the duplicate
    // make 4, while the creators stay at 3.
    const std::vector<std::string> lines = takeLines(registry.registerCreators(kLampTable));
    ASSERT_EQ(lines.size(), 3u); // message, where it was raised, where the table loop passed it on
    EXPECT_EQ(lines[0], "Creator for 'test:dimmer' has already been registered.");
    EXPECT_EQ(lines[1].rfind("Core/Objects/CCreatorRegistry( ", 0), 0u) << lines[1];
    EXPECT_EQ(registry.creatorCount(), 3);
    EXPECT_EQ(registry.classTableCount(), 4); // the duplicate's table is still owned
}

TEST(CreatorRegistry, DuplicateInTheMiddleLeavesTheRestUnregistered)
{
    CCreatorRegistry registry;
    ASSERT_EQ(takeFirstLine(registry.registerCreator("test:lamp", createObject<CTestLamp>, CTestLamp::registerHandlers)), "");
    // Rows are taken in order: the dimmer is registered, the lamp fails and the plain object is
    // not reached. The row already registered is not rolled back.
    EXPECT_EQ(takeFirstLine(registry.registerCreators(kLampTable)),
              "Creator for 'test:lamp' has already been registered.");
    EXPECT_NE(registry.find("test:dimmer"), nullptr);
    EXPECT_EQ(registry.find("test:plain"), nullptr);
}

TEST(CreatorRegistry, FindsTagsInEitherTextWidth)
{
    CCreatorRegistry registry;
    ASSERT_EQ(takeFirstLine(registry.registerCreators(kLampTable)), "");
    const CCreatorRegistry::Creator* narrow = registry.find("test:lamp");
    ASSERT_NE(narrow, nullptr);
    // Equal pointers mean that both widths lead to one entry; the two near misses below rule out
    // matching by prefix.
    EXPECT_EQ(registry.find(CFlexString(u"test:lamp")), narrow);
    EXPECT_EQ(registry.find("test:lam"), nullptr);
    EXPECT_EQ(registry.find("test:lamps"), nullptr);

    CObject* made = narrow->create();
    EXPECT_NE(dynamic_cast<CTestLamp*>(made), nullptr);
    EXPECT_EQ(dynamic_cast<CTestDimmer*>(made), nullptr);
    CObject::destroyObject(made);
}

TEST(ClassEventTable, SubclassHandlersFollowTheBaseAndRebindOnlyInTheirOwnTable)
{
    CClassEventTable lampTable, dimmerTable;
    CTestLamp::registerHandlers(lampTable);
    CTestDimmer::registerHandlers(dimmerTable);
    // CObject's entry comes with every table.
    for (const CClassEventTable* table : {&lampTable, &dimmerTable}) {
        EXPECT_NE(table->findEventHandler("release-child-bridged"), nullptr);
        // The three events are release-child-bridged, blink and switch. The dimmer adds none, as
        // its onBlink is only an override, and its color replaces the lamp's entry, so one
        // attribute remains.
        EXPECT_EQ(table->eventHandlerCount(), 3);
        EXPECT_EQ(table->attrHandlerCount(), 1);
    }

    CTestLamp lamp;
    CTestDimmer dimmer;
    CAttrValue value;
    value.setText("red");
    CAttrMap parameters;
    gCalls.clear();
    EXPECT_EQ(takeFirstLine(lampTable.findAttrHandler("color")->run(lamp, value)), "");
    EXPECT_EQ(takeFirstLine(dimmerTable.findAttrHandler(CFlexString(u"color"))->run(dimmer, value)), "");
    // The lamp's binding reaches the dimmer's override through the virtual operation.
    EXPECT_EQ(takeFirstLine(lampTable.findEventHandler("blink")->run(dimmer, parameters)), "");
    // This entry was added by CTestLamp::registerHandlers, so a lamp can run it from the dimmer's
    // table too. The color entry there names a CTestDimmer method and needs a dimmer.
    EXPECT_EQ(takeFirstLine(dimmerTable.findEventHandler("blink")->run(lamp, parameters)), "");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"lamp color red", "dimmer color red", "dimmer blink", "lamp blink"}));
}

TEST(ClassEventTable, HandlerErrorsGainTheLocationOfTheirRegistration)
{
    CClassEventTable table;
    CTestLamp::registerHandlers(table);
    const CEventHandler* handler = table.findEventHandler("switch");
    ASSERT_NE(handler, nullptr);
    // Whether a handler takes the parameter list follows from its method: onSwitch has a CAttrMap
    // argument, onBlink has none.
    EXPECT_TRUE(handler->takesParameters);
    EXPECT_FALSE(table.findEventHandler("blink")->takesParameters);

    CTestLamp lamp;
    CAttrMap parameters;
    parameters.valueFor("state").setText("on");
    gCalls.clear();
    const std::vector<std::string> lines = takeLines(handler->run(lamp, parameters));
    EXPECT_EQ(gCalls, std::vector<std::string>{"lamp switch on"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Switch stuck.");
    EXPECT_EQ(lines[2], "tests/Core/Objects/CreatorRegistry( " + std::to_string(gSwitchLine) + " )");
}

} // namespace
} // namespace objecttest
