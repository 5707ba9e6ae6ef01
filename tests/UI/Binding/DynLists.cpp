// Dynamic lists: a value list presented as one (titles, item states, changes), the binding a
// control makes to either kind of list, and the release notes of the shared object.
#include "UI/Lists/CDynListValueList.h"
#include "UI/Lists/CDynListWhatsNew.h"
#include "UI/Lists/CValueList.h"

#include "../Views/ViewTestSupport.h"
#include "support/EventTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace viewtest;
using testsupport::takeFirstLine;
using testsupport::text;

// Copies the texts in list order, so one expectation can compare a whole list and a failure prints
// all of it.
std::vector<std::string> strings(const COwnedArray<CFlexString>& items)
{
    std::vector<std::string> out;
    for (const CFlexString* item : items)
        out.push_back(text(*item));
    return out;
}

class DynLists : public ViewFixture {
protected:
    // The trace is a static member shared by every test in the process, so it is emptied here;
    // otherwise lines left by an earlier test would count in this one. The base set-up runs first
    // because this fixture only adds to it.
    void SetUp() override
    {
        ViewFixture::SetUp();
        eventtest::ensureEventCreators();
        eventtest::CEventProbe::trace.clear();
    }
    // Under "ui": a value list of the entries (separator "|"), a dynamic list over it, a plain
    // control probe and a second list already dynamic.
    CObject* loadLists(const std::vector<const char*>& entries)
    {
        // Entries go into the XML unescaped, so an entry must not hold markup characters such as
        // "<" or "&". All paragraphs carry the same name, and the list is told apart by position
        // only.
        std::string items;
        for (const char* entry : entries)
            items += std::string(R"(<ui:textview-p name="p">)") + entry + "</ui:textview-p>";
        const std::string xml =
            R"(<root><core:object name="ui"><template name="ui:dynlist-value-list" tag="ui:dynlist-value-list"/>)"
            R"(<ui:value-list-manual name="list" separator-char="|">)" + items + "</ui:value-list-manual>"
            R"(<ui:dynlist-value-list name="dyn" value-list="ui.list"/>)"
            R"(<test:event-probe name="control" dynlist-value-list-tag="ui:dynlist-value-list"/>)"
            "</core:object></root>";
        // A failed load gives null instead of failing the test here, so each caller asserts the
        // result before using it.
        return loadXml(xml) ? findInLastTree("ui") : nullptr;
    }
    CObject* findInLastTree(const char* path) { return lastTree()->findObject(path); }
};

TEST_F(DynLists, EntriesGiveTitlesAndTheNumbersAfterTheLastSeparator)
{
    // Each entry covers one case of the value rule. "Low|10" gives 10, "Hex|0x10" gives 16 and
    // "Neg|-2" gives -2. "Mid" has no separator, and "High|x" and "Item|12a" have no whole number
    // after it, so they fall back to their positions 1, 2 and 3. "a|b|3" is split at the last
    // separator only: title "a|b", value 3, although its position is 4.
    CObject* ui = loadLists({"Low|10", "Mid", "High|x", "Item|12a", "a|b|3", "Hex|0x10", "Neg|-2"});
    ASSERT_NE(ui, nullptr);
    auto* dyn = dynamic_cast<CDynListValueList*>(ui->findChild("dyn"));
    ASSERT_NE(dyn, nullptr);
    COwnedArray<CFlexString> titles;
    dyn->collectItemTitles(0, titles);
    EXPECT_EQ(strings(titles), (std::vector<std::string>{"Low", "Mid", "High", "Item", "a|b", "Hex", "Neg"}));
    const CDynListItemStates* states = dyn->findItemStates(0);
    ASSERT_NE(states, nullptr);
    std::vector<int> values;
    for (const auto& state : *states)
        values.push_back(state.value.value);
    EXPECT_EQ(values, (std::vector<int>{10, 1, 2, 3, 3, 16, -2}));
    EXPECT_EQ(dyn->findItemStates(5), nullptr) << "states are recorded under the key asked for only";

    EXPECT_EQ(dyn->getItemCount(0), 7);
    EXPECT_EQ(text(dyn->getItemTitle(0, 4)), "a|b");
    // Seven entries have the positions 0 to 6. One past the end and -1 both give an empty title
    // instead of an error.
    EXPECT_EQ(text(dyn->getItemTitle(0, 7)), "");
    EXPECT_EQ(text(dyn->getItemTitle(0, -1)), "");
    EXPECT_EQ(dyn->getListKey(-1, 0), 0);
    EXPECT_EQ(dyn->getListKey(0, 0), -1) << "a client passing no parent finds no list";
    EXPECT_EQ(dyn->getSelectedIndex(0), -1);
}

TEST_F(DynLists, AValueListChangeEmptiesEveryKeyAndNotifiesOnce)
{
    CObject* ui = loadLists({"A|1", "B|2"});
    ASSERT_NE(ui, nullptr);
    auto* dyn = dynamic_cast<CDynListValueList*>(ui->findChild("dyn"));
    auto* control = ui->findChild("control");
    // The probe listens by the dynamic list's full name, and "plain" is the name it writes to the
    // trace when the event arrives, giving "control:plain".
    control->listenObject(dyn->getFullName(), "dynamic-list-updated", "plain");
    // States are made for two unrelated keys, so that the change below can be seen to empty both
    // and not just key 0.
    dyn->updateItemStates(0);
    dyn->updateItemStates(3);
    ASSERT_NE(dyn->findItemStates(3), nullptr);
    eventtest::CEventProbe::trace.clear(); // the first lookup of the value list ran the change once
    COwnedArray<CFlexString> items;
    items.addNew("C|7");
    EXPECT_EQ(takeFirstLine(static_cast<CValueList*>(ui->findChild("list"))->setItems(items)), "");
    // The trace and the states are looked at only after the messages have been pumped, so that a
    // notification still waiting is counted too.
    eventtest::pumpMessages();
    EXPECT_EQ(dyn->findItemStates(0), nullptr);
    EXPECT_EQ(dyn->findItemStates(3), nullptr);
    // Two keys held states, yet the trace has exactly one line: the notification belongs to the
    // change, not to a key.
    EXPECT_EQ(eventtest::CEventProbe::trace, (std::vector<std::string>{"control:plain"}));
    EXPECT_EQ(dyn->getItemTitle(0, 0), "C");
}

TEST_F(DynLists, BindingWrapsAValueListOnceAndTakesADynamicListAsItIs)
{
    CObject* ui = loadLists({"A|1", "B|2"});
    ASSERT_NE(ui, nullptr);
    CObject* control = ui->findChild("control");
    // The target is filled by the binding and resolved afresh at each use below.
    CTarget<CDynListObject*> reference;

    // A value list: one wrapping child; the change event runs at the binding.
    EXPECT_EQ(takeFirstLine(control->setAttrText("items", "ui.list", true)), "");
    // "items" names the attribute that holds the list's path, "plain" the event the control gets
    // on changes, and the last argument says whether a missing list is an error.
    EXPECT_EQ(takeFirstLine(CDynListValueList::bindDynList(*control, reference, "items", "plain", true)), "");
    ASSERT_NE(reference.resolve(), nullptr);
    // The wrapper is a child of the control, made from the template that the control's
    // dynlist-value-list-tag attribute names; its name is the part of that tag after the colon.
    EXPECT_EQ(text(reference.resolve()->getFullName()), "ui.control.dynlist-value-list");
    EXPECT_EQ(control->getChildren().count(), 1);
    EXPECT_EQ(text(reference.resolve()->getItemTitle(0, 1)), "B");
    EXPECT_FALSE(eventtest::CEventProbe::trace.empty());
    // The event run at the binding is dropped here, so the exact comparison below sees only what
    // the change of the value list causes. That change has to pass through the wrapper to reach
    // the control.
    eventtest::CEventProbe::trace.clear();
    COwnedArray<CFlexString> items;
    items.addNew("C");
    EXPECT_EQ(takeFirstLine(static_cast<CValueList*>(ui->findChild("list"))->setItems(items)), "");
    eventtest::pumpMessages();
    EXPECT_EQ(eventtest::CEventProbe::trace, (std::vector<std::string>{"control:plain"}));

    // A dynamic list: nothing made.
    CTarget<CDynListObject*> direct;
    EXPECT_EQ(takeFirstLine(control->setAttrText("items", "ui.dyn", true)), "");
    EXPECT_EQ(takeFirstLine(CDynListValueList::bindDynList(*control, direct, "items", "", true)), "");
    // The target is the very object from the tree, and the child count stays at 1, which is the
    // wrapper made by the first binding.
    EXPECT_EQ(direct.resolve(), ui->findChild("dyn"));
    EXPECT_EQ(control->getChildren().count(), 1);

    // Nothing there: an error only when required; a missing template is named.
    CTarget<CDynListObject*> missing;
    // Setting the path succeeds even though nothing is there; the path is looked up only when the
    // binding is made.
    EXPECT_EQ(takeFirstLine(control->setAttrText("items", "ui.nothing", true)), "");
    EXPECT_EQ(takeFirstLine(CDynListValueList::bindDynList(*control, missing, "items", "", false)), "");
    EXPECT_EQ(takeFirstLine(CDynListValueList::bindDynList(*control, missing, "items", "", true)),
              "Name attribute 'items' refers to invalid dynamic/value list "
              "'ui.nothing' (in 'ui.control').");
    // The path is valid again, so the only thing left to fail is the template named by the tag
    // attribute.
    EXPECT_EQ(takeFirstLine(control->setAttrText("items", "ui.list", true)), "");
    EXPECT_EQ(takeFirstLine(control->setAttrText("dynlist-value-list-tag", "ui:none", true)), "");
    EXPECT_EQ(takeFirstLine(CDynListValueList::bindDynList(*control, missing, "items", "", true)),
              "Run-time template 'ui:none' does not exist.");
}

TEST_F(DynLists, ReleaseNotesOfTheSharedObject)
{
    // The first child is no entry, so the first release starts with the separator line.
    add(shared, "project");
    CObject* first = add(shared, "whatsnew-2");
    EXPECT_EQ(takeFirstLine(first->setAttrText("version", "2.0", true)), "");
    EXPECT_EQ(takeFirstLine(first->setAttrText("date", "2026-12-01", true)), "");
    for (const char* note : {"Faster", "Smaller"})
        EXPECT_EQ(takeFirstLine(add(add(first, "notes"), "n")->setAttrText("value", note, true)), "");
    // "whatsold" adds no line to the expected titles, while "whatsnew" counts as a release even
    // without a number. As it has no version or date, its heading is "Version , " with both places
    // empty.
    add(shared, "whatsold");
    add(shared, "whatsnew");
    CObject* list = nullptr;
    EXPECT_EQ(takeFirstLine(root->addChild(list, "ui:dynlist-whats-new", "news", false)), "");
    COwnedArray<CFlexString> titles;
    // This title is missing from the expected list, which shows that the call replaces the
    // contents of the array and does not append to them.
    titles.addNew("stale");
    // The key makes no difference to the titles expected, and no item states are recorded under
    // it.
    dynamic_cast<CDynListWhatsNew*>(list)->getItemTitles(7, titles);
    EXPECT_EQ(strings(titles), (std::vector<std::string>{
                                   "[IMG=is.button#HR:Action]", "[B]Version 2.0, 2026-12-01[/B]",
                                   "[IMG=is.button#DynListCircle:ListItemMarker] Faster",
                                   "[IMG=is.button#DynListCircle:ListItemMarker] Smaller",
                                   "[IMG=is.button#HR:Action]", "[B]Version , [/B]"}));
    EXPECT_EQ(dynamic_cast<CDynListWhatsNew*>(list)->findItemStates(7), nullptr);
}

TEST(ItemTitles, SeparatorAndUnavailableAreNotSelectable)
{
    // The marker counts only when complete: "[N/A]Off" cannot be selected, but "[N/A" without its
    // closing bracket is ordinary text. An empty title can be selected. The first case is the
    // separator line that the release notes put before a release.
    const std::pair<const char*, bool> cases[] = {
        {"[IMG=is.button#HR:Action]", false}, {"[N/A]Off", false}, {"[N/A", true}, {"", true}, {"Off", true}};
    for (const auto& [title, selectable] : cases)
        EXPECT_EQ(isSelectableItemTitle(title), selectable) << title;
}

} // namespace
