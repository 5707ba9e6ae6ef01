// Control arrays on the in-process parameter base: the elements the title list or the count
// parameter makes, their values and value titles from a value list, popup results, the default
// toggle and the disabled state.
#include "ParamViewFixture.h"

#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CControlArray.h"
#include "UI/Lists/CValueList.h"

#include <string>
#include <vector>

namespace {

using namespace paramviewtest;

// Each test loads a control array from XML under "ui.arr" and reads the attributes of the elements
// it made. The number of elements comes from a title list, a count parameter or a fixed attribute,
// and their values from the depth parameter or, in attribute mode, from the array itself. Popup
// results and toggles go the other way, from an event on the array into the parameter. Some
// updates are deferred, so the tests pump messages or poll the client before they read such
// results.
class ControlArrays : public ParamViewFixture {
protected:
    // Under "ui.arr": the value lists (separator ";") and a root view holding the control array
    // with the attributes and UI parameter children given; the element template is a plain view.
    CControlArray* loadArray(const std::string& attributes, const std::string& children,
                             const std::vector<const char*>& titles = {}, const std::vector<const char*>& values = {})
    {
        // Items are split at the semicolon into a title and a number, so "Stereo;2" shows Stereo
        // and stands for the parameter value 2.
        const auto list = [](const char* name, const std::vector<const char*>& items) {
            std::string xml = std::string(R"(<ui:value-list-manual name=")") + name + R"(" separator-char=";">)";
            for (const char* item : items)
                xml += std::string(R"(<ui:textview-p name="p">)") + item + "</ui:textview-p>";
            return xml + "</ui:value-list-manual>";
        };
        const std::string xml =
            R"(<root><core:object name="win"/><template name="item" tag="ui:view">)"
            R"(<ui:view-state name="s" state-name="error" state-attrs="opacity" opacity="0.5"/></template>)"
            R"(<template name="dyn" tag="ui:dynlist-value-list"/>)" + list("titles", titles) + list("values", values) +
            R"(<ui:view name="main" is-root-view="true" window="ui.arr.win"><ui:control-array name="array" )"
            R"(object-tag="item" unknown-value-char="?" dynlist-value-list-tag="dyn" interface-client="ui.client" )" +
            attributes + ">" + children + "</ui:control-array></ui:view></root>";
        CObject* holder = loadUnderArr(xml);
        EXPECT_EQ(mLoadError, "");
        // The path starts at the holder and leads through the root view to the array. The result
        // is null if the object found is not a control array.
        return dynamic_cast<CControlArray*>(holder->findObject(".main.array"));
    }
    static std::string elements(CControlArray* array, const char* attribute)
    {
        // A space follows each value, also the last and also an empty one, so three empty titles
        // read as three spaces.
        std::string line;
        for (CView* element : array->getElements())
            line += text(element->getAttrString(attribute)) + " ";
        return line;
    }
    static std::string errorStates(CControlArray* array)
    {
        std::string line;
        for (CView* element : array->getElements())
            line += element->isStateActive("error") ? "E" : "-";
        return line;
    }
    void setTitles(CObject* arrayHolder, const std::vector<const char*>& titles)
    {
        COwnedArray<CFlexString> items;
        for (const char* title : titles)
            items.addNew(title);
        // The titles are found by their full path, so the array itself can serve as the starting
        // object. Pumping then completes the change, including the removal of surplus elements.
        EXPECT_EQ(takeFirstLine(static_cast<CValueList*>(arrayHolder->findObject("ui.arr.titles"))->setItems(items)), "");
        eventtest::pumpMessages();
    }
    static CErrorChain* popupResult(CControlArray* array, const char* source, int index, bool combine = false)
    {
        CAttrMap parameters;
        // source is the full name of the element the popup was opened for, and index is the chosen
        // row of the value list, not the number behind it.
        parameters.valueFor("source").setText(source);
        parameters.valueFor("index").setInt(index);
        parameters.valueFor("combine-changes").setInt(combine ? 1 : 0);
        return array->runEvent("popup-result", parameters);
    }
};

const char* const kValues = R"(<ui:ui-param name="ui-param-values" bridge="ui.depth"/>)";

TEST_F(ControlArrays, TheTitleListMakesHidesAndReleasesElements)
{
    CControlArray* array = loadArray("object-title-list=\"ui.arr.titles\"", "", {"A", "B", "C"});
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(elements(array, "object-index"), "0 1 2 ");
    EXPECT_EQ(elements(array, "object-index-incr"), "1 2 3 ");
    EXPECT_EQ(elements(array, "object-title"), "A B C ");
    EXPECT_EQ(text(array->getElements()[2]->getFullName()), "ui.arr.main.array.object2");

    setTitles(array, {"A", "B", "C", "D", "E"});
    EXPECT_EQ(elements(array, "object-title"), "A B C D E ");
    EXPECT_EQ(text(array->getElements()[4]->getFullName()), "ui.arr.main.array.object4");

    // The pointers to elements 2, 3 and 4 are taken before the list shrinks, as getElements no
    // longer holds them afterwards.
    std::vector<CView*> removed(array->getElements().data() + 2, array->getElements().data() + 5);
    COwnedArray<CFlexString> items;
    items.addNew("X");
    items.addNew("Y");
    // setTitles would pump messages and so destroy the removed views before they can be looked at;
    // here setItems is called directly.
    EXPECT_EQ(takeFirstLine(static_cast<CValueList*>(array->findObject("ui.arr.titles"))->setItems(items)), "");
    EXPECT_EQ(elements(array, "object-title"), "X Y ");
    // Until messages are pumped the removed views still exist, which is what makes these pointers
    // usable.
    for (CView* view : removed)
        EXPECT_TRUE(view->getAttrBool("is-hidden")) << "hidden at once";
    EXPECT_NE(array->findChild("object4"), nullptr) << "destroyed later";
    eventtest::pumpMessages();
    for (const char* name : {"object2", "object3", "object4"})
        EXPECT_EQ(array->findChild(name), nullptr) << name;
}

TEST_F(ControlArrays, TheCountParameterRoundsItsFirstValue)
{
    CControlArray* array = loadArray("", R"(<ui:ui-param name="ui-param-count" bridge="ui.depth"/>)");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getElements().count(), 0);
    // The count is rounded to the nearest whole number: 3.5 makes four elements and 2.49 makes
    // two. The sequence also shrinks the array to nothing and lets it grow again.
    const std::pair<double, int> cases[] = {{3.5, 4}, {2.49, 2}, {0, 0}, {6, 6}};
    for (const auto& [value, count] : cases) {
        setDepth(0, value);
        eventtest::pumpMessages();
        EXPECT_EQ(array->getElements().count(), count) << value;
    }
}

TEST_F(ControlArrays, ValuesMapThroughTheItemNumbers)
{
    CControlArray* array =
        loadArray("object-count=\"3\" object-value-list=\"ui.arr.values\" value-separator-char=\"|\"", kValues, {},
                  {"Mono;1", "Stereo;2", "[N/A]Off|x;4"});
    ASSERT_NE(array, nullptr);
    EXPECT_NE(array->findChild("dynlist-value-list"), nullptr) << "the value list is wrapped";
    setDepth(0, 2);
    setDepth(1, 5);
    setDepth(2, 4);
    // The parameter holds numbers and object-value holds rows. Depth 2 is the number of row 1 and
    // depth 4 that of row 2, while 5 belongs to no row and gives -1, the unknown character and the
    // error state.
    EXPECT_EQ(elements(array, "object-value"), "1 -1 2 ");
    // Off is what remains of "[N/A]Off|x": the mark in front is dropped and the text is cut at the
    // value separator.
    EXPECT_EQ(elements(array, "object-value-title"), "Stereo ? Off ");
    EXPECT_EQ(errorStates(array), "-E-");
    EXPECT_EQ(text(array->getElements()[0]->getAttrString("object-value-list")), "ui.arr.main.array.dynlist-value-list");

    // Disabled: every value title is empty.
    EXPECT_EQ(takeFirstLine(array->setAttrInt("is-disabled", 1, true)), "");
    EXPECT_EQ(elements(array, "object-value-title"), "   ");
    EXPECT_EQ(takeFirstLine(array->setAttrInt("is-disabled", 0, true)), "");
    // Enabling brings the titles back with no new write to the parameter, so disabling did not
    // lose the values.
    EXPECT_EQ(elements(array, "object-value-title"), "Stereo ? Off ");
}

TEST_F(ControlArrays, AttributeModeAndSettingAValueByItsTitle)
{
    CControlArray* array =
        loadArray("is-attr-mode=\"true\" object-count=\"2\" object-value=\"1\" object-value-list=\"ui.arr.values\"", "",
                  {}, {"Mono", "Stereo"});
    ASSERT_NE(array, nullptr);
    // Without a UI parameter, both elements take the array's own object-value.
    EXPECT_EQ(elements(array, "object-value"), "1 1 ");
    CAttrMap parameters;
    parameters.valueFor("string").setText("Mono");
    EXPECT_EQ(takeFirstLine(array->runEvent("set-object-value-by-string", parameters)), "");
    EXPECT_EQ(elements(array, "object-value-title"), "Mono Mono ");
    parameters.valueFor("string").setText("Quad");
    // A title that is not in the list is no error, so the unchanged value is the one sign that
    // nothing matched.
    EXPECT_EQ(takeFirstLine(array->runEvent("set-object-value-by-string", parameters)), "");
    EXPECT_EQ(array->getAttrInt("object-value"), 0) << "no title matched: unchanged";
}

TEST_F(ControlArrays, PopupResultsWriteTheirElement)
{
    CControlArray* array = loadArray("object-count=\"4\" object-value-list=\"ui.arr.values\" is-unique-values-only=\"true\"",
                                     kValues, {}, {"Off;0", "Mono;1", "Stereo;2"});
    ASSERT_NE(array, nullptr);
    for (int element = 0; element < 4; ++element)
        setDepth(element, 1);
    // Elements 0 to 2 hold 1 and element 3 holds 2, the value that element 2 is given later.
    setDepth(3, 2);
    // Element 1 loses its place in the parameter, so its popup result has nowhere to go.
    EXPECT_EQ(takeFirstLine(array->getElements()[1]->setAttrInt("object-index", -1, true)), "");
    EXPECT_EQ(takeFirstLine(popupResult(array, "ui.arr.main.array.object1", 2)), "");
    EXPECT_EQ(depthAt(1), 1) << "object-index -1 does nothing";
    EXPECT_EQ(takeFirstLine(popupResult(array, "ui.nowhere", 0)), "");
    EXPECT_EQ(depthAt(0), 0) << "a source naming nothing writes element 0";

    // Value 2 for element 2 clears element 3, which also held 2: one record, named by the undo
    // group after the group it changed.
    poll(client);
    // The records are counted after a poll, so the earlier writes do not mix with the one measured
    // next.
    const int history = client->getHistoryNames().count();
    ASSERT_GT(history, 0);
    EXPECT_EQ(takeFirstLine(popupResult(array, "ui.arr.main.array.object2", 2, true)), "");
    poll(client);
    EXPECT_EQ(depthAt(2), 2);
    // With unique values, the previous holder of 2 goes back to 0, and both writes share one
    // history entry because the changes are combined.
    EXPECT_EQ(depthAt(3), 0);
    ASSERT_EQ(client->getHistoryNames().count(), history + 1);
    EXPECT_EQ(text(*client->getHistoryNames()[history]), "Depth change (1)");
}

TEST_F(ControlArrays, ToggleDefaultValueSwitchesBetweenDefaultAndTheLastValue)
{
    CControlArray* array = loadArray("object-count=\"2\"", kValues);
    ASSERT_NE(array, nullptr);
    // The helper polls after the event, so that depthAt sees the result of the toggle.
    const auto toggle = [&](int index) {
        CAttrMap parameters;
        parameters.valueFor("object-index").setInt(index);
        EXPECT_EQ(takeFirstLine(array->runEvent("toggle-default-value", parameters)), "");
        poll(client);
    };
    setDepth(1, 0);
    toggle(1);
    EXPECT_EQ(depthAt(1), 0) << "at the default with nothing remembered: the default again";
    setDepth(1, 7);
    // The value 7 is remembered as the toggle goes to the default 0; the next toggle restores it,
    // and the one after returns to 0.
    toggle(1);
    EXPECT_EQ(depthAt(1), 0);
    toggle(1);
    EXPECT_EQ(depthAt(1), 7);
    toggle(1);
    EXPECT_EQ(depthAt(1), 0);

    // An index outside the elements is ignored: the parameter does not grow.
    const int count = depth->getElementCount(0);
    // With two elements, index 2 is the first one past the end; 5000 and -1 lie far above and
    // below the range.
    for (const int outside : {2, 5000, -1})
        toggle(outside);
    EXPECT_EQ(depth->getElementCount(0), count);
}

TEST_F(ControlArrays, AnEmptyObjectTagFailsTheInit)
{
    // loadArray cannot be used here, since it sets an object tag and expects the load to succeed.
    loadUnderArr(R"(<root><ui:view name="main" is-root-view="true"><ui:control-array name="array"/></ui:view></root>)");
    EXPECT_EQ(mLoadError, "Object tag not defined.");
}

} // namespace
