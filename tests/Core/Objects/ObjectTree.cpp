// Building and destroying object trees: child naming and numbering, full names, creation by tag,
// the lifecycle order, the read-only rule, run-time templates and the order of destruction.
#include "support/ObjectTestSupport.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/DataSets/CMemoryTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace objecttest {
namespace {

// Grows small object trees and checks how objects are named, created by tag, loaded, filled from
// templates and destroyed. Objects of the tracing class append each lifecycle step to this
// file-wide list; a test clears it once its tree stands, acts, and compares the whole list.
// Templates are reference counted, handed to a holder object and replayed by createChild, which
// searches the parent, then its ancestors, then the shared object. Failures come back as error
// chains read as text lines, while a LogRecorder catches what is only logged. The fixture
// registers the test tags first, because an unregistered tag would yield a plain object.
std::vector<std::string> gTrace;

// Writes every lifecycle step it passes through to gTrace, by short name.
class CTraceObject : public CObject {
public:
    // Runs before the CObject part is torn down, so the short name can still be read, even though
    // detach has already happened.
    ~CTraceObject() override { gTrace.push_back("delete " + name()); }
    // The three loading steps call the base first and record afterwards, so an entry marks a
    // finished step. A failing step is recorded too, and its error is passed on.
    CErrorChain* init() override
    {
        CErrorChain* error = CObject::init();
        gTrace.push_back("init " + name());
        return error;
    }
    CErrorChain* postInit() override
    {
        CErrorChain* error = CObject::postInit();
        gTrace.push_back("postInit " + name());
        return error;
    }
    CErrorChain* initChilds() override
    {
        CErrorChain* error = CObject::initChilds();
        gTrace.push_back("initChilds " + name());
        return error;
    }
    // The child already has its final short name at this point, but its own init has not run yet,
    // as the load test's trace shows.
    CErrorChain* onChildAdded(CObject& child) override
    {
        CFlexString childName;
        child.getShortName(childName);
        gTrace.push_back("added " + childName.toUtf8() + " to " + name());
        return nullptr;
    }
    // Recorded before the base call, unlike the loading steps, so the entry stands ahead of
    // whatever the base sets off.
    void release() override
    {
        gTrace.push_back("release " + name());
        CObject::release();
    }
    void detach() override
    {
        gTrace.push_back("detach " + name());
        CObject::detach();
    }

private:
    // Empty for a root, which is why a root's entries end in a space, as in "release ".
    std::string name() const
    {
        CFlexString shortName;
        getShortName(shortName);
        return shortName.toUtf8();
    }
};

// This class and the next differ in type alone, so a dynamic_cast tells which creator or template
// made an object.
class CTestWidget : public CObject {};
class CTestGadget : public CObject {};

// Refuses every value of its attribute "mirror".
class CTestRefuser : public CObject {
public:
    // Enters the CObject handlers first and then adds "mirror", so the class still answers to
    // everything a plain object does.
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addAttr<&CTestRefuser::attrMirror>("mirror");
    }
    virtual CErrorChain* attrMirror(CAttrValue& value)
    {
        // The key after "@" does not reach the reader: for the value 2 the message is "Refused
        // '2'.", the line the init test expects.
        return QLX_ERROR("@qlxstr_CTestRefuser_attrMirror_Refused Refused '%1'.", value.getText());
    }
};

// A template that counts the templates of its kind alive.
class CCountedTemplate : public CObjectTemplate {
public:
    // Compared with absolute counts, so a template of this kind left alive by one test would upset
    // the next.
    static inline int sAlive = 0;
    CCountedTemplate() { ++sAlive; }
    ~CCountedTemplate() override { --sAlive; }
    const CFlexString& getTag() const override { return mTag; }
    CErrorChain* applyAttributes(CObject&) const override { return nullptr; }
    CErrorChain* buildChildren(CObject&) const override { return nullptr; }

private:
    // Kept as a member because getTag() returns a reference, which has to stay valid as long as
    // the template.
    CFlexString mTag = "test:widget";
};

class ObjectTree : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The first three classes add no attributes and share CObject's handlers. The refuser
        // needs its own function, or "mirror" would have no handler to fail.
        ensureCreator("test:trace", createObject<CTraceObject>, CObject::registerHandlers);
        ensureCreator("test:widget", createObject<CTestWidget>, CObject::registerHandlers);
        ensureCreator("test:gadget", createObject<CTestGadget>, CObject::registerHandlers);
        ensureCreator("test:refuser", createObject<CTestRefuser>, CTestRefuser::registerHandlers);
        // The list outlives each test, so entries from an earlier tree have to go.
        gTrace.clear();
    }

    // Defines a run-time template on holder that makes objects of tag.
    static CMemoryTemplate* defineTemplate(CObject* holder, const char* name, const char* tag)
    {
        // Starts with one reference, which addTemplate takes over. The count goes from 1 to 2 with
        // the test's own, and back to 1 when that is released below.
        CMemoryTemplate* memoryTemplate = new CMemoryTemplate(tag);
        memoryTemplate->addReference(); // the test keeps one to describe the body
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns
        // void.
        EXPECT_EQ(takeFirstLine(holder->addTemplate(name, memoryTemplate)), "");
        memoryTemplate->releaseReference(); // the definition object holds it from here
        // Only borrowed by the caller: the pointer is good for as long as the definition on the
        // holder lives.
        return memoryTemplate;
    }
};

TEST_F(ObjectTree, ChildNumbersAreUniquePerBaseNameAndReusedAfterRemoval)
{
    CObject* list = add(root, "list");
    // The number asked for, or 0 when there is none, is used if it is free. Otherwise the child
    // gets one above the largest number of that base name, so gaps are not filled: with 0, 2 and 3
    // taken, "row" would become "row#4". "0x10" and "$10" both read as 16, which is why the second
    // "h" moves on to 17.
    const struct {
        const char* action; // "add" a child by name, or "remove" the child of that short name
        const char* name;
        const char* shortName; // expected for "add"
    } steps[] = {
        {"add", "row", "row"},
        {"add", "row", "row#1"},
        {"add", "row", "row#2"},
        {"remove", "row#1", ""},
        {"add", "row", "row#3"},       // 0 is taken: one above the largest
        {"add", "row#1", "row#1"},     // an explicit number that is free again
        {"add", "row#1", "row#4"},     // taken: one above the largest
        {"remove", "row", ""},
        {"add", "row", "row"},         // 0 is free again
        {"add", "item#7", "item#7"},
        {"add", "item", "item"},
        {"add", "x#abc", "x"},         // an unreadable number counts as 0
        {"add", "x#", "x#1"},
        {"add", "n#-2", "n#-2"},
        {"add", "h#0x10", "h#16"},     // short names write the number in decimal
        {"add", "h#$10", "h#17"},
        {"add", "z#2147483647", "z#2147483647"},
        {"add", "z#2147483647", "z#-2147483648"}, // past the top of the range: wraps to a free number
    };
    std::vector<std::string> expectedOrder;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.name);
        if (std::string(step.action) == "remove") {
            CObject* child = list->findChild(step.name);
            ASSERT_NE(child, nullptr);
            CObject::destroyObject(child);
            // Compares addresses without touching the destroyed child. Null would be the wrong
            // expectation: once "row" is gone, the bare name finds "row#1".
            EXPECT_NE(list->findChild(step.name), child); // nothing was allocated since
            // Removes every equal entry, which is exactly one here since short names are unique
            // within a parent.
            std::erase(expectedOrder, step.name);
            continue;
        }
        CObject* child = add(list, step.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(shortName(child), step.shortName);
        EXPECT_EQ(text(child->getFullName()), std::string("list.") + step.shortName);
        EXPECT_EQ(list->findChild(step.shortName), child);
        expectedOrder.push_back(step.shortName);
    }
    // A name that is removed and added again stands at the end of the list, not in its old place.
    std::vector<std::string> order;
    for (CObject* child : list->getChildren())
        order.push_back(shortName(child));
    EXPECT_EQ(order, expectedOrder); // creation order, not name order
}

TEST_F(ObjectTree, FullNamesChainFromTheRootsChildren)
{
    CObject* ui = add(root, "ui");
    CObject* window = add(ui, "main-window");
    // An explicit number is kept even though no "header" or "header#1" exists.
    CObject* header = add(window, "header#2");
    // The root contributes nothing to a full name, so its children's names have no leading dot.
    EXPECT_EQ(text(root->getFullName()), "");
    EXPECT_EQ(shortName(root), "");
    EXPECT_EQ(text(ui->getFullName()), "ui");
    EXPECT_EQ(text(window->getFullName()), "ui.main-window");
    EXPECT_EQ(text(header->getFullName()), "ui.main-window.header#2");
    EXPECT_EQ(shortName(header), "header#2");
    EXPECT_EQ(header->getRoot(), root);
    EXPECT_EQ(header->getParent(), window);
    EXPECT_EQ(header->getObjectId(), -1); // no listener registry in this tree
}

TEST_F(ObjectTree, DestructionReleasesThenDestroysChildrenLastFirstThenDetaches)
{
    CObject* a = add(root, "a", "test:trace");
    CObject* b = add(a, "b", "test:trace");
    add(b, "d", "test:trace");
    add(b, "e", "test:trace");
    add(a, "c", "test:trace");
    // A plain object that leaves no entries; it shows that a sibling survives.
    CObject* keep = add(root, "keep");
    // Building the tree has already recorded "added" entries, which would spoil the comparison.
    gTrace.clear();

    CObject::destroyObject(a);
    // Each object is released before its children are touched, and detached and deleted after they
    // are gone. Children go last first: c before b, and within b, e before d.
    EXPECT_EQ(gTrace, (std::vector<std::string>{
                          "release a", "release c", "detach c", "delete c", "release b", "release e", "detach e",
                          "delete e", "release d", "detach d", "delete d", "detach b", "delete b", "detach a",
                          "delete a"}));
    // Fatal, because the next line reads the first child.
    ASSERT_EQ(root->getChildren().count(), 1);
    EXPECT_EQ(root->getChildren()[0], keep);
    EXPECT_EQ(root->findChild("a"), nullptr);
    EXPECT_EQ(shortName(add(root, "a")), "a"); // the name is free again
}

TEST_F(ObjectTree, DestroyingARootDestroysItsWholeTree)
{
    // Made with new and turned into a root by hand, so it has no parent to remove it.
    // destroyObject below frees it together with its children.
    CObject* other = new CTraceObject;
    CObject::makeRoot(*other);
    add(other, "x", "test:trace");
    add(other, "y", "test:trace");
    gTrace.clear();
    CObject::destroyObject(other);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"release ", "release y", "detach y", "delete y", "release x",
                                                "detach x", "delete x", "detach ", "delete "}));
    // Null is accepted and nothing happens.
    CObject::destroyObject(nullptr);
}

TEST_F(ObjectTree, CreatesByTagAndLogsOnlyUnknownObjectTags)
{
    CObject* ui = add(root, "ui");
    const struct {
        const char* tag;
        const char* parentName; // "" for the root
        const char* loggedLine; // "" when nothing is logged
    } cases[] = {
        {"test:widget", "", ""},
        {"test:unknown", "", "Creating CObject 'n' (tag 'test:unknown')"},
        {"test:unknown", "ui", "Creating CObject 'n' (tag 'test:unknown') // ui"},
        {"template", "ui", ""},
        {"content", "ui", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.tag);
        CObject* parent = *testCase.parentName ? ui : root;
        // A new recorder for each row, so its lines belong to that row alone.
        LogRecorder log;
        // Children of earlier rows stay in place, so the second row's child is really "n#1". The
        // log line still shows the requested name "n".
        CObject* child = add(parent, "n", testCase.tag);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(log.lines, *testCase.loggedLine ? std::vector<std::string>{testCase.loggedLine}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(text(child->getTag()), testCase.tag);
        const CCreatorRegistry::Creator* creator = CCreatorRegistry::global().find(testCase.tag);
        // A tag without a creator falls back to the table of the base class, and the child keeps
        // the tag it was asked for.
        EXPECT_EQ(child->getClassTable(), creator ? creator->table : &CCreatorRegistry::global().baseTable());
        EXPECT_EQ(dynamic_cast<CTestWidget*>(child) != nullptr, std::string(testCase.tag) == "test:widget");
        // Adding a child only constructs it; the loading steps are left to the caller.
        EXPECT_EQ(child->getLoadState(), CObject::kStateConstructed);
    }
}

TEST_F(ObjectTree, LoadRunsEachObjectsStepsAroundItsChildren)
{
    // Describes the contents of an object that already exists: load() is given "a" and creates b,
    // c and d below it.
    CMemoryElement element;
    CMemoryElement& b = element.addChild("test:trace", "b");
    b.addChild("test:trace", "c");
    element.addChild("test:trace", "d");
    CObject* a = add(root, "a", "test:trace");
    gTrace.clear();
    ASSERT_EQ(takeFirstLine(element.load(*a)), "");
    // Depth first: b and everything below it is complete before d is even added. A parent hears of
    // a child before that child's init, and its own initChilds comes after all its children are
    // done.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"init a", "postInit a", "added b to a", "init b", "postInit b",
                                                "added c to b", "init c", "postInit c", "initChilds c",
                                                "initChilds b", "added d to a", "init d", "postInit d",
                                                "initChilds d", "initChilds a"}));
    for (const char* path : {"a", "a.b", "a.b.c", "a.d"})
        EXPECT_EQ(root->findObject(path)->getLoadState(), CObject::kStateLoaded) << path;
}

TEST_F(ObjectTree, TreeCompletedWithoutASharedObjectIsReadOnly)
{
    // Taken away while the tree below is completed, since its absence at that time is what makes
    // the tree read-only.
    CObject::setSharedObject(nullptr);
    CObject* standalone = new CObject;
    CObject::makeRoot(*standalone);
    CObject* child = add(standalone, "child");
    ASSERT_EQ(takeFirstLine(child->init()), "");
    ASSERT_EQ(takeFirstLine(child->postInit()), "");
    ASSERT_EQ(takeFirstLine(child->initChilds()), "");
    // Put back before the checks: the read-only state was settled when the child was completed and
    // does not follow the shared object afterwards.
    CObject::setSharedObject(shared);
    EXPECT_TRUE(child->isReadOnly());
    // The root of this tree did not go through the loading steps itself, so it stays writable.
    EXPECT_FALSE(standalone->isReadOnly());

    CObject* out = standalone; // must stay untouched
    const std::vector<std::string> lines = takeLines(child->addChild(out, "core:object", "x", true));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error adding child to read-only object.");
    EXPECT_NE(lines[1].find(" // child"), std::string::npos) << lines[1];
    EXPECT_EQ(out, standalone);
    EXPECT_TRUE(child->getChildren().isEmpty());
    // Unlike adding a child, setting an attribute on a read-only object reports no error; the
    // value is simply not stored.
    EXPECT_EQ(takeFirstLine(child->setAttrText("color", "red", true)), "");
    EXPECT_EQ(text(child->getAttrString("color")), "");
    // Stands outside the fixture's tree, so the test has to destroy it. Being read-only does not
    // prevent that.
    CObject::destroyObject(standalone);

    // With the shared object in place trees stay writable.
    CObject* writable = add(root, "writable");
    ASSERT_EQ(takeFirstLine(writable->initChilds()), "");
    EXPECT_FALSE(writable->isReadOnly());
}

TEST_F(ObjectTree, InitAppliesThePendingAttributesUnlessReadOnly)
{
    // Handed over by address, so the map has to outlive the init() call that reads it.
    CAttrMap pending;
    pending.valueFor("width").setText("12");
    pending.valueFor("caption").setText("Open");
    CObject* child = add(root, "child");
    child->setPendingAttributes(&pending);
    ASSERT_EQ(takeFirstLine(child->init()), "");
    EXPECT_EQ(child->getLoadState(), CObject::kStateInitialised);
    EXPECT_EQ(text(child->getAttrString("width")), "12");
    EXPECT_EQ(text(child->getAttrString("caption")), "Open");

    // Without a pending map init() has nothing to apply but still moves the state forward.
    CObject* bare = add(root, "bare");
    ASSERT_EQ(takeFirstLine(bare->init()), "");
    EXPECT_EQ(bare->getLoadState(), CObject::kStateInitialised);
}

TEST_F(ObjectTree, InitStopsAtTheFirstFailingPendingAttribute)
{
    CObject* target = add(root, "target");
    // A refuser bound to target's "b": setting "b" delivers the value there, and its handler fails.
    CObject* refuser = add(root, "refuser", "test:refuser");
    ASSERT_EQ(takeFirstLine(refuser->setAttrText("mirror", "{*/target b}", false)), "");
    // Entered in alphabetical order, so "b" lies between the other two whether the map keeps
    // insertion order or sorts by name.
    CAttrMap pending;
    pending.valueFor("a").setText("1");
    pending.valueFor("b").setText("2");
    pending.valueFor("c").setText("3");
    target->setPendingAttributes(&pending);

    const std::vector<std::string> lines = takeLines(target->init());
    // At least three lines, so that the message and the last two are different lines. The number
    // in between depends on how the value was delivered.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused '2'.");
    // The last two lines: the pending assignment, then init, both naming the object.
    const std::string& assignment = lines[lines.size() - 2];
    const std::string& init = lines.back();
    EXPECT_EQ(assignment.rfind("Core/Objects/CObject( ", 0), 0u) << assignment;
    EXPECT_NE(assignment.find(" ) // target"), std::string::npos) << assignment;
    EXPECT_EQ(init.rfind("Core/Objects/CObject( ", 0), 0u) << init;
    EXPECT_NE(init, assignment); // header and source lines are different places
    EXPECT_EQ(text(target->getAttrString("a")), "1");
    EXPECT_EQ(text(target->getAttrString("b")), "2"); // stored before its delivery failed
    // The attribute does not exist at all, which shows that the loop stopped at "b" instead of
    // going on after the error.
    EXPECT_EQ(target->findAttr("c"), nullptr);
    // A failed init() does not advance the state, although "a" and "b" have been stored.
    EXPECT_EQ(target->getLoadState(), CObject::kStateConstructed);
}

TEST_F(ObjectTree, TheNearestTemplateOfANameWins)
{
    CObject* ui = add(root, "ui");
    CObject* panel = add(ui, "panel");
    // The two kinds of template make different classes, so the class of the new object shows which
    // definition was used.
    defineTemplate(shared, "item", "test:gadget");
    defineTemplate(shared, "only-shared", "test:gadget");
    defineTemplate(ui, "item", "test:widget");
    EXPECT_TRUE(panel->hasTemplate("only-shared"));
    EXPECT_FALSE(panel->hasTemplate("missing"));

    // Typed as a plain CObject*, so the class check of createChild accepts both widgets and
    // gadgets.
    CObject* made = nullptr;
    ASSERT_EQ(takeFirstLine(panel->createChild(made, "item", "a", true, nullptr, nullptr)), "");
    EXPECT_NE(dynamic_cast<CTestWidget*>(made), nullptr); // ui's beats the shared object's
    EXPECT_EQ(text(made->getTag()), "test:widget");
    // The new object remembers the definition it came from, which here is the one on ui.
    EXPECT_EQ(made->getTemplate(), ui->findTemplate("item"));

    defineTemplate(panel, "item", "test:gadget");
    ASSERT_EQ(takeFirstLine(panel->createChild(made, "item", "b", true, nullptr, nullptr)), "");
    EXPECT_NE(dynamic_cast<CTestGadget*>(made), nullptr); // the parent's own beats its ancestors'
    // Neither panel, ui nor root defines this name, so the search ends at the shared object.
    ASSERT_EQ(takeFirstLine(panel->createChild(made, "only-shared", "c", true, nullptr, nullptr)), "");
    EXPECT_NE(dynamic_cast<CTestGadget*>(made), nullptr);
}

TEST_F(ObjectTree, CreateChildReplaysTheTemplateUnderThePendingAttributes)
{
    CMemoryTemplate* item = defineTemplate(root, "ui:item", "test:widget");
    // The body is filled after the template has been handed over. That works because it is read
    // when createChild replays it.
    item->body().addAttribute("title", "Untitled");
    item->body().addAttribute("value", "1");
    item->body().addAttribute("hidden", "false"); // never set, as in data sets
    item->body().addAttribute("is-visible", "false"); // set: absent, it would read as visible
    item->body().addChild("core:object", "label").addAttribute("text", "{title}");
    item->body().addChild("content", "content");
    CObject* list = add(root, "list");

    CAttrMap pending;
    // Names an attribute the template sets as well: the pending 7 wins over the template's 1,
    // while "title" keeps the template's value.
    pending.valueFor("value").setText("7");
    // A typed pointer: createChild checks the class of the new object against it.
    CTestWidget* made = nullptr;
    LogRecorder log;
    ASSERT_EQ(takeFirstLine(list->createChild(made, "ui:item", "item", true, &pending, nullptr)), "");
    EXPECT_TRUE(log.lines.empty());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(text(made->getFullName()), "list.item");
    EXPECT_EQ(made->getLoadState(), CObject::kStateChildrenInitialised); // only the data-set builder marks it loaded
    EXPECT_EQ(text(made->getAttrString("title")), "Untitled");
    EXPECT_EQ(text(made->getAttrString("value")), "7");
    EXPECT_EQ(text(made->getAttrString("hidden")), "");
    EXPECT_EQ(text(made->getAttrString("is-visible")), "false");
    CObject* label = made->findChild("label");
    ASSERT_NE(label, nullptr);
    // The template's children go through the whole load, one state further than the object made
    // from the template.
    EXPECT_EQ(label->getLoadState(), CObject::kStateLoaded);
    // The template's children are built after its attributes, so they can refer to them.
    EXPECT_EQ(text(label->getAttrString("text")), "Untitled");
    EXPECT_EQ(made->getChildren().count(), 2);
}

TEST_F(ObjectTree, TemplateOfAnUnknownTagMakesAPlainObject)
{
    // The template exists, so createChild accepts it; it is the tag it builds from that has no
    // creator.
    defineTemplate(root, "ui:odd", "test:no-such-class");
    defineTemplate(root, "ui:text", "content");
    CObject* made = nullptr;
    LogRecorder log;
    ASSERT_EQ(takeFirstLine(root->createChild(made, "ui:odd", "odd", true, nullptr, nullptr)), "");
    ASSERT_EQ(takeFirstLine(root->createChild(made, "ui:text", "text", true, nullptr, nullptr)), "");
    // One line for two objects: "content" has no creator either, but is not logged as unknown.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Creating CObject 'odd' (tag 'test:no-such-class')"});
    EXPECT_EQ(text(made->getTag()), "ui:text"); // without a creator the child keeps the requested tag
    EXPECT_EQ(made->getClassTable(), &CCreatorRegistry::global().baseTable());
}

TEST_F(ObjectTree, CreateChildRefusesMissingTemplatesAndWrongClasses)
{
    CObject* ui = add(root, "ui");
    defineTemplate(root, "ui:widget", "test:widget");
    // Taken before the failing calls, to show that neither of them leaves a child behind.
    const int childCount = ui->getChildren().count();

    CTestGadget* gadget = nullptr;
    std::vector<std::string> lines = takeLines(ui->createChild(gadget, "ui:nothing", "n", true, nullptr, nullptr));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Run-time template 'ui:nothing' does not exist.");
    EXPECT_EQ(lines[1].rfind("Core/Objects/CObject( ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" // ui"), std::string::npos) << lines[1];

    // The template makes a CTestWidget, which cannot be held by a CTestGadget*. The class is known
    // only once the object exists, so the refused child has to be removed again, as the count and
    // the lookup of "w" confirm.
    lines = takeLines(ui->createChild(gadget, "ui:widget", "w", true, nullptr, nullptr));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Object of invalid class created (child tag 'ui:widget', child name 'w').");
    EXPECT_EQ(gadget, nullptr);
    EXPECT_EQ(ui->getChildren().count(), childCount);
    EXPECT_EQ(ui->findChild("w"), nullptr);

    // Without the check a missing template falls back to the creator tag of that name.
    ASSERT_EQ(takeFirstLine(ui->createChild(gadget, "test:gadget", "g", false, nullptr, nullptr)), "");
    EXPECT_NE(gadget, nullptr);
}

TEST_F(ObjectTree, NestedTemplatesAppearWithTheObjectsOfTheOuterOne)
{
    // A template inside a body is not defined where the outer one is. Each object made from the
    // outer template gets its own definition of it.
    CMemoryTemplate* dialog = defineTemplate(root, "ui:dialog", "test:widget");
    dialog->body().addTemplate("ui:presets", "test:gadget");
    EXPECT_FALSE(root->hasTemplate("ui:presets"));

    CObject* first = nullptr;
    CObject* second = nullptr;
    ASSERT_EQ(takeFirstLine(root->createChild(first, "ui:dialog", "first", true, nullptr, nullptr)), "");
    ASSERT_EQ(takeFirstLine(root->createChild(second, "ui:dialog", "second", true, nullptr, nullptr)), "");
    EXPECT_FALSE(root->hasTemplate("ui:presets"));
    EXPECT_TRUE(first->hasTemplate("ui:presets"));
    CObject* definition = first->findTemplate("ui:presets");
    ASSERT_NE(definition, nullptr);
    // Two objects made from one template have separate definitions, so destroying the first one's
    // below leaves the second one's in place.
    EXPECT_NE(definition, second->findTemplate("ui:presets"));
    EXPECT_EQ(definition->getLoadState(), CObject::kStateLoaded);
    // A definition is an ordinary child, found by path and destroyed like any other object.
    EXPECT_EQ(text(definition->getFullName()), "first.ui:presets");

    // Destroying the definition takes it out of the template map.
    CObject::destroyObject(definition);
    EXPECT_FALSE(first->hasTemplate("ui:presets"));
    EXPECT_TRUE(second->hasTemplate("ui:presets"));
}

TEST_F(ObjectTree, TemplatesOfOneNameGetDistinctShortNamesAndBothAreEntered)
{
    // The second definition asks for a taken name and becomes "t#1". The template map uses that
    // short name, so the second does not replace the first.
    defineTemplate(root, "t", "test:widget");
    defineTemplate(root, "t", "test:gadget");
    CObject* first = root->findChild("t");
    CObject* second = root->findChild("t#1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(root->findTemplate("t"), first);
    EXPECT_EQ(root->findTemplate("t#1"), second);
}

TEST_F(ObjectTree, ATemplateLivesUntilItsLastDefinitionGoes)
{
    CCountedTemplate* counted = new CCountedTemplate;
    // One reference for each of the two definitions: new gives the first, this call the second,
    // and each addTemplate takes one over. Destroying a leaves 1, destroying b leaves 0 and
    // deletes the template.
    counted->addReference();
    CObject* a = add(root, "a");
    CObject* b = add(root, "b");
    ASSERT_EQ(takeFirstLine(a->addTemplate("t", counted)), "");
    ASSERT_EQ(takeFirstLine(b->addTemplate("t", counted)), "");
    EXPECT_EQ(CCountedTemplate::sAlive, 1);
    CObject::destroyObject(a);
    EXPECT_EQ(CCountedTemplate::sAlive, 1);
    CObject::destroyObject(b);
    EXPECT_EQ(CCountedTemplate::sAlive, 0);
}

TEST_F(ObjectTree, ReleaseChildBridgedDestroysOnlyADescendant)
{
    CObject* ui = add(root, "ui", "test:trace");
    CObject* window = add(ui, "window", "test:trace");
    add(window, "button", "test:trace");
    // The rows share one tree, so their order matters: the button has to go before the window,
    // which would take it along.
    const struct {
        const char* sender;
        const char* destroyed; // "" when nothing may go
    } cases[] = {
        {"ui.window.missing", ""},
        {"ui", ""},        // the handler's own object
        {"", ""},
        {"ui.window.button", "button"},
        {"ui.window", "window"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.sender);
        CAttrMap parameters;
        // The sender is given by its full name from the root, not relative to ui.
        parameters.valueFor("sender").setText(testCase.sender);
        gTrace.clear();
        // A sender that cannot be destroyed is not an error: the call succeeds and leaves the tree
        // as it is.
        EXPECT_EQ(takeFirstLine(ui->onReleaseChildBridged(parameters)), "");
        const bool destroyed = std::find(gTrace.begin(), gTrace.end(), std::string("delete ") + testCase.destroyed) !=
            gTrace.end();
        EXPECT_EQ(destroyed, *testCase.destroyed != 0);
        // An empty trace is stricter than a missing "delete" entry: nothing was even released or
        // detached.
        EXPECT_EQ(gTrace.empty(), *testCase.destroyed == 0);
    }
    // Through the class table, as the event bridge delivers it.
    CObject* child = add(ui, "late", "test:trace");
    ASSERT_NE(child, nullptr);
    CAttrMap parameters;
    parameters.valueFor("sender").setText("ui.late");
    // The table belongs to the class, not the object, so run() has to be given the object to act
    // on.
    const CEventHandler* handler = ui->getClassTable()->findEventHandler("release-child-bridged");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(takeFirstLine(handler->run(*ui, parameters)), "");
    EXPECT_EQ(ui->findChild("late"), nullptr);
}

} // namespace
} // namespace objecttest
