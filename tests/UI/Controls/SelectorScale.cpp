// The scale selector: the drop-down's title and highlighted entry from the scale in force, a pick
// stored with four decimals in the setting in force, and the windows told before and after (not
// when the root fixes the scale, not a closing one). The settings live in a temporary local store.
#include "Audio/ParamTestSupport.h"
#include "ControlTestSupport.h"
#include "support/EventTestSupport.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CSharedAttribute.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CSelectorScale.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

namespace controltest {
namespace {

// A window without a native one that records each "update-window-scale" as "mode:ui-scale:ui-scale2"
// with the settings as the store holds them at that moment.
class CScaleWindow : public CWindowRenderer {
public:
    static CObject* create() { return new CScaleWindow; }
    // Reads the store during the call, so the order of writing and telling shows in the record.
    // For a first pick of 1.25 the entries are "1:-:-", then "2:1.2500:-": mode 1 comes before the
    // value is written, mode 2 after.
    CErrorChain* onUpdateWindowScale(CAttrMap& parameters) override
    {
        calls.push_back(std::to_string(parameters.valueFor("mode").getInt()) + ":" + setting("ui-scale") + ":" +
                        setting("ui-scale2"));
        return nullptr;
    }
    // Goes to the local store directly, with "-" for a missing key. Reading through the shared
    // attribute would give its default 1.0 and hide that nothing was stored.
    static std::string setting(const char* name)
    {
        CFlexString text;
        CAppDataLocal::instance().readString(text, name, "-");
        return text.toUtf8();
    }
    // Grows until cleared. Each loadSelector makes new windows, so their records start empty.
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Each entry is title;scale. The position is the value expected in "selected-item": 100% is 2,
// 150% is 5.
constexpr const char* kTitles[] = {"80%;0.8", "90%;0.9", "100%;1.0", "110%;1.1", "125%;1.25", "150%;1.5", "175%;1.75"};

class SelectorScale : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>,
                                  CSharedAttribute::registerHandlers);
        // The handlers are those of the base class; the event reaches the recording method because
        // it is a virtual override.
        objecttest::ensureCreator("test:scale-window", CScaleWindow::create, CWindowRenderer::registerHandlers);
        // Has to be set before load, since the bindings in loadSelector name these objects. The
        // store key is the object's name ("ui-scale"), not its attribute ("scale"). The default
        // 1.0 is why an empty store shows 100%.
        mUiObjects = R"(<core:object name="local-data">)"
                     R"(<core:shared-attribute name="ui-scale" storage-type="local" attribute="scale" def-value="1.0"/>)"
                     R"(<core:shared-attribute name="ui-scale2" storage-type="local" attribute="scale2" def-value="1.0"/>)"
                     R"(<core:shared-attribute name="ui-scale-usesr" storage-type="local" attribute="scale-usesr" def-value="false"/>)"
                     "</core:object>";
    }
    // The selector "main.scale" bound to the settings, its drop-down "main.dd", and two windows.
    CSelectorScale* loadSelector(const std::string& rootAttributes = "", const std::string& scaleAttributes = "")
    {
        std::string titles;
        int index = 0;
        for (const char* title : kTitles)
            titles += R"(<ui:textview-p name="t)" + std::to_string(index++) + R"(" content=")" + title + R"("/>)";
        // A non-empty scaleAttributes replaces all three bindings rather than adding to them, so a
        // test can leave "scale" out altogether.
        mRoot = load("", R"(width="200" height="30" )" + rootAttributes,
                     R"(<ui:button-base name="dd" width="80" height="20"/>)"
                     R"(<ui:selector-scale name="scale" dropdown-button-path="main.dd" )"
                     R"(shared-attribute="ui.local-data.ui-scale" shared-attribute2="ui.local-data.ui-scale2" )" +
                         (scaleAttributes.empty() ? R"(scale="{*/ui.local-data.ui-scale scale}" )"
                                                    R"(scale2="{*/ui.local-data.ui-scale2 scale2}" )"
                                                    R"(scale-usesr="{*/ui.local-data.ui-scale-usesr scale-usesr}")"
                                                  : scaleAttributes) +
                         R"(><ui:value-list-manual name="ui-scale-titles">)" + titles +
                         "</ui:value-list-manual></ui:selector-scale>");
        if (!mRoot)
            return nullptr;
        // The selector's notices reach the windows through this shared data, so both must be
        // registered before the first pick.
        auto* sharedData = find<CWindowSharedData>(mRoot, "ui.window-shared-data");
        for (int index = 0; index < 2; ++index) {
            // The cast holds because the creator registered for this tag makes nothing but
            // CScaleWindow. The pointers are replaced on every load; do not use the ones from an
            // earlier tree.
            mWindows[index] = static_cast<CScaleWindow*>(
                add(lastTree(), ("window" + std::to_string(index)).c_str(), "test:scale-window"));
            EXPECT_EQ(objecttest::takeFirstLine(sharedData->registerWindow(mWindows[index])), "");
        }
        mButton = find<CButton>(mRoot, "main.dd");
        return find<CSelectorScale>(mRoot, "main.scale");
    }
    // Returns the first error line of the event, empty on success. The messages are pumped before
    // returning, so a caller can check the store, the title and the window records at once.
    static std::string pick(CSelectorScale& selector, const char* text)
    {
        CAttrMap parameters;
        parameters.valueFor("text").setText(text);
        const std::string error = objecttest::takeFirstLine(selector.runEvent("select-scale", parameters));
        eventtest::pumpMessages();
        return error;
    }

    CView* mRoot = nullptr;
    CButton* mButton = nullptr;
    CScaleWindow* mWindows[2] = {};
    paramtest::TempAppData mAppData;
};

TEST_F(SelectorScale, TitleAndEntryFollowTheScale)
{
    CSelectorScale* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(mButton->getAttrString("title").toUtf8(), "100%");
    EXPECT_EQ(mButton->getAttrInt("selected-item"), 2);
    // The cases run in order on one selector, and the highlighted entry carries over. 1.3 matches
    // no entry, so 4 stays from 1.25; after 1.0 the rest keep 2. The title is the scale times 100,
    // rounded: 0.994 gives 99, 0.995 gives 100. Huge values stop at the largest int, and empty
    // text counts as 0.
    const struct {
        const char* scale;
        const char* title;
        int selected; // after the change
    } cases[] = {
        {"1.25", "125%", 4}, {"1.3", "130%", 4},   {"1.0", "100%", 2},   {"0.994", "99%", 2},
        {"0.995", "100%", 2}, {"-0.8", "-80%", 2}, {"1e300", "2147483647%", 2}, {"", "0%", 2},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(objecttest::takeFirstLine(selector->setAttrText("scale", c.scale, true)), "");
        EXPECT_EQ(mButton->getAttrString("title").toUtf8(), c.title) << c.scale;
        EXPECT_EQ(mButton->getAttrInt("selected-item"), c.selected) << c.scale;
    }
    // Without the attribute at all: 0 %.
    CSelectorScale* bare = loadSelector("", R"(scale-usesr="false")");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(mButton->getAttrString("title").toUtf8(), "0%");
}

TEST_F(SelectorScale, PickStoresFourDecimalsBetweenTheWindowsTwoSteps)
{
    // Only a text of exactly two parts is stored: "125%" has one and "a;1;2" three, so both are
    // ignored without an error. A second part that is empty or no number is stored as 0, and huge
    // values are limited to 1e14 either way.
    const struct {
        const char* text;
        const char* stored; // "-": nothing stored
    } cases[] = {
        {"125%;1.25", "1.2500"}, {"80%;0.8", "0.8000"},  {"x;", "0.0000"},      {"x;abc", "0.0000"},
        {"125%", "-"},           {"a;1;2", "-"},         {"", "-"},             {"x;1e300", "100000000000000.0000"},
        {"x;-1e300", "-100000000000000.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new store for each case, made before the selector loads. Otherwise the second case
        // would find 1.2500 from the first, and its mode 1 entry would not read "-".
        paramtest::TempAppData emptyStore;
        CSelectorScale* selector = loadSelector();
        ASSERT_NE(selector, nullptr);
        ASSERT_EQ(pick(*selector, c.text), "");
        EXPECT_EQ(CScaleWindow::setting("ui-scale"), c.stored);
        // The switch defaults to false, so a pick leaves the relative setting alone.
        EXPECT_EQ(CScaleWindow::setting("ui-scale2"), "-");
        const Calls expected = std::string(c.stored) == "-" ? Calls{} : Calls{"1:-:-", std::string("2:") + c.stored + ":-"};
        EXPECT_EQ(mWindows[0]->calls, expected);
        EXPECT_EQ(mWindows[1]->calls, expected);
    }
}

TEST_F(SelectorScale, ScreenRelativeScaleIsTheOneInForceWhenSet)
{
    CSelectorScale* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    // Set on the selector only, with the switch still off: neither the title nor the store changes
    // yet.
    ASSERT_EQ(objecttest::takeFirstLine(selector->setAttrText("scale2", "1.5", true)), "");
    EXPECT_EQ(mButton->getAttrString("title").toUtf8(), "100%");
    // Setting the switch shows scale2 and applies it again: positions stored, value written to
    // the relative setting, windows recomputed.
    ASSERT_EQ(objecttest::takeFirstLine(selector->setAttrText("scale-usesr", "true", true)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(mButton->getAttrString("title").toUtf8(), "150%");
    EXPECT_EQ(mButton->getAttrInt("selected-item"), 5);
    EXPECT_EQ(mWindows[0]->calls, (Calls{"1:-:-", "2:-:1.5000"}));
    // Only the record is cleared. The store keeps 1.5000, which the next mode 1 entry shows as the
    // old value.
    mWindows[0]->calls.clear();
    ASSERT_EQ(pick(*selector, "90%;0.9"), "");
    EXPECT_EQ(mWindows[0]->calls, (Calls{"1:-:1.5000", "2:-:0.9000"}));
    // The stored value comes back through the binding and refreshes the title.
    EXPECT_EQ(mButton->getAttrString("title").toUtf8(), "90%");
    EXPECT_EQ(mButton->getAttrInt("selected-item"), 1);
}

TEST_F(SelectorScale, FixedScaleOrClosingWindowIsNotTold)
{
    CSelectorScale* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    mWindows[1]->mIsCloseDone = true;
    ASSERT_EQ(pick(*selector, "110%;1.1"), "");
    EXPECT_EQ(mWindows[0]->calls, (Calls{"1:-:-", "2:1.1000:-"}));
    EXPECT_TRUE(mWindows[1]->calls.empty());

    // The root carries a fixed scale: the pick is only stored.
    selector = loadSelector("");
    // The reload made new windows, so the closing flag set above is gone; both stay untold because
    // of the fixed scale alone.
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(lastTree()->setAttrDouble("VisualScale", 1.5, true)), "");
    ASSERT_EQ(pick(*selector, "150%;1.5"), "");
    // The store still held 1.1000 from the first pick, so this value proves a new write.
    EXPECT_EQ(CScaleWindow::setting("ui-scale"), "1.5000");
    EXPECT_TRUE(mWindows[0]->calls.empty());
    EXPECT_TRUE(mWindows[1]->calls.empty());
}

} // namespace
} // namespace controltest
