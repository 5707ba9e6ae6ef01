// The interface-wide settings: the program's own block of stored settings and the object bound to
// them, loaded from Gfx/UserInterface.xml, and the conversions of the attribute values.
#include "Audio/ParamTestSupport.h"
#include "BuildPaths.h"
#include "support/CompiledXml.h"
#include "support/EventTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/UICreators.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace objecttest;

// The program's "global-data" object and the "global-settings" that follows it.
std::string settingsBlock()
{
    std::ifstream file(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A search that starts at npos returns npos, so a miss here or in the next search carries
    // through to end, and the one check below covers all three. Starting each search at the
    // previous hit also fixes the order: the settings must come after the global data.
    const size_t begin = xml.find("<core:object name=\"global-data\">");
    const size_t settings = xml.find("<ui:global-settings name=\"global-settings\"", begin);
    const size_t end = xml.find("/>", settings);
    EXPECT_NE(end, std::string::npos) << "no global settings after the global data in Gfx/UserInterface.xml";
    // The slice runs from the opening tag of the global data through the "/>" that closes the
    // settings element; the 2 keeps those two characters, without which the XML would not compile.
    return end == std::string::npos ? std::string() : xml.substr(begin, end + 2 - begin);
}

class GlobalSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        eventtest::ensureEventCreators();
        // The table ends at a row whose create is null.
        for (const CCreatorEntry* row = coreCreatorTable(); row->create; ++row)
            ensureCreator(row->tag, row->create, row->registerHandlers);
        // Of the interface's creators only this one is registered, since the block under test
        // needs no views.
        for (const CCreatorEntry* row = kUiViewCreators; row->create; ++row)
            if (std::string(row->tag) == "ui:global-settings")
                ensureCreator(row->tag, row->create, row->registerHandlers);
    }
    void TearDown() override
    {
        if (tree)
            CObject::destroyObject(tree);
        // Messages still queued after the tree is gone run while the shared object exists; the
        // shared pointer is then cleared before its object is destroyed, so it never refers to a
        // destroyed one.
        eventtest::pumpMessages();
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }
    // Call it once per test: a second call would overwrite shared and tree, and TearDown destroys
    // only the last pair. The result is null when the object is not found or has another type.
    CGlobalSettings* load()
    {
        // The wrapping "ui" object supplies the first part of the paths looked up here and in
        // stored().
        bytes = testsupport::compileXmlOrFail("<root><core:object name=\"ui\">" + settingsBlock() +
                                              "</core:object></root>");
        // Objects made while no shared tree is set are read-only and take no attributes.
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        tree = new CStdEventBridge;
        CObject::makeRoot(*tree, new CListenerRegistry);
        CMemoryReaderStatic reader(bytes.data(), std::int32_t(bytes.size()));
        // A fatal ASSERT_ needs a function returning void, so a load error is only recorded here
        // and the lookup still runs.
        EXPECT_EQ(takeFirstLine(loadXMLDataFromStream(*tree, reader, true)), "");
        return dynamic_cast<CGlobalSettings*>(tree->findObject("ui.global-settings"));
    }
    // Needs load() first, as tree is null until then. Null means no such attribute under the
    // global data.
    CSharedAttribute* stored(const char* name)
    {
        return dynamic_cast<CSharedAttribute*>(tree->findObject(("ui.global-data." + std::string(name)).c_str()));
    }

    paramtest::TempAppData appData;
    std::vector<std::uint8_t> bytes;
    CObject* shared = nullptr;
    CObject* tree = nullptr;
};

TEST_F(GlobalSettings, TheDataSetDefaultsAndAStoredChange)
{
    CGlobalSettings* settings = load();
    ASSERT_NE(settings, nullptr);
    // The three factors fit a geometric scale between the values tested below for 0 and 1: 0.05 ×
    // 0.02^0.8 ≈ 0.0021867, 0.2 × 0.025^0.5 ≈ 0.0316228 and 2/3 × 0.15^0.5 ≈ 0.2581989.
    EXPECT_DOUBLE_EQ(settings->mDragFactor, 0.002186724147886556);
    EXPECT_DOUBLE_EQ(settings->mWheelFactor, 0.0316227766016838);
    EXPECT_DOUBLE_EQ(settings->mShiftFactor, 0.2581988897471611);
    EXPECT_EQ(settings->mFramesPerSecond, 40);
    EXPECT_TRUE(settings->mShowKnobLabels);
    EXPECT_TRUE(settings->mCurveDragAddsPoints);
    EXPECT_FALSE(settings->mShowVirtualKeyboard) << "the data set turns the class's default off";
    EXPECT_FALSE(settings->mTabletMode);
    EXPECT_FALSE(settings->mMouseWheelOnLists);

    // A stored change reaches the settings once its update has run.
    ASSERT_NE(stored("tablet-mode"), nullptr);
    stored("tablet-mode")->storeValue("true");
    stored("drag-precision")->storeValue("1");
    // Both changes are stored before this single pump, which delivers them together.
    eventtest::pumpMessages();
    EXPECT_TRUE(settings->mTabletMode);
    EXPECT_DOUBLE_EQ(settings->mDragFactor, 0.001);
}

TEST_F(GlobalSettings, ConversionsOfTheAttributeValues)
{
    CGlobalSettings& settings = *load();
    const struct {
        const char* attribute;
        const char* value;
        // A pointer to member lets one table cover different fields, read-only through the const.
        const double CGlobalSettings::*member;
        double expected;
    } cases[] = {
        {"drag-precision", "0", &CGlobalSettings::mDragFactor, 0.05},
        {"drag-precision", "1", &CGlobalSettings::mDragFactor, 0.001},
        {"drag-precision", "2", &CGlobalSettings::mDragFactor, 0.00002}, // not clamped
        {"mouse-wheel-precision", "1", &CGlobalSettings::mWheelFactor, 0.005},
        {"mouse-wheel-precision", "x", &CGlobalSettings::mWheelFactor, 0.2},
        {"shift-key-precision", "abc", &CGlobalSettings::mShiftFactor, 0.6666666666666666},
        {"shift-key-precision", "1", &CGlobalSettings::mShiftFactor, 0.1},
    };
    // Text that is no number gives the factor for 0, and 2 continues the scale past its end: 0.05
    // × 0.02² = 0.00002. The attributes are set on the settings directly, so no messages need
    // pumping before the check.
    for (const auto& testCase : cases) {
        EXPECT_EQ(takeFirstLine(settings.setAttrText(testCase.attribute, testCase.value, true)), "");
        EXPECT_NEAR(settings.*testCase.member, testCase.expected, 1e-15) << testCase.attribute << " " << testCase.value;
    }
    const std::pair<const char*, int> rates[] = {{"72", 72}, {"fast", 0}};
    for (const auto& [value, expected] : rates) {
        EXPECT_EQ(takeFirstLine(settings.setAttrText("frames-per-second", value, true)), "");
        EXPECT_EQ(settings.mFramesPerSecond, expected) << value;
    }
    // Unrecognised text is accepted without an error and reads as false; the data set had loaded
    // true, so the check sees a real change.
    EXPECT_EQ(takeFirstLine(settings.setAttrText("show-knob-labels", "maybe", true)), "");
    EXPECT_FALSE(settings.mShowKnobLabels);
}

} // namespace

