// Attributes on objects: getters and setters, the change handlers and their queue, the read-only
// rule, expressions in braces, the literal setter and bound references.
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qlx;

// The tests set attributes on small object trees and then compare the stored text, its type and
// the handler calls that a probe object recorded. AttrFixture gives each test a fresh root and a
// fresh shared object, while the probe's creator is registered once in the global registry.
// AttrExpressionFixture adds the named objects and values that the brace expressions refer to.
// Sets that must succeed go through set(), which turns an error into a test failure. Tests that
// expect an error call the setter themselves and read the returned chain through errorText or
// errorMessage, which use it up, so each chain may be read only once.
constexpr const char* kProbeTag = "test:attr-probe";

// An object whose handlers of "a", "b", "c" and "v" record each call as "name=text" and refuse
// the text "bad".
class CAttrProbe : public CObject {
public:
    static CObject* create() { return new CAttrProbe; }
    static void registerHandlers(CClassEventTable& table)
    {
        // The base class's handlers go into the same table, so a probe also has what CObject
        // registers, not just its own four.
        CObject::registerHandlers(table);
        table.addAttr<&CAttrProbe::attrA>("a");
        table.addAttr<&CAttrProbe::attrB>("b");
        table.addAttr<&CAttrProbe::attrC>("c");
        table.addAttr<&CAttrProbe::attrV>("v");
    }

    CErrorChain* attrA(CAttrValue& value) { return record("a", value); }
    CErrorChain* attrB(CAttrValue& value) { return record("b", value); }
    CErrorChain* attrC(CAttrValue& value) { return record("c", value); }
    CErrorChain* attrV(CAttrValue& value) { return record("v", value); }

    // Calls in the order they ran. Tests clear this between steps so that a comparison covers only
    // the step before it.
    std::vector<std::string> calls;

private:
    CErrorChain* record(const char* name, const CAttrValue& value)
    {
        // Recorded before the check below, so a refused value still shows up in calls; the drain
        // test relies on this when it expects "b=bad" as the last entry.
        calls.push_back(std::string(name) + "=" + value.getText().toUtf8());
        // Only the exact text "bad" is refused. %1 takes the value's text and the leading key is
        // not part of the message, so the first line reads "Value 'bad' refused."
        if (value.getText() == "bad")
            return QLX_ERROR("@qlxstr_CAttrProbe_record_Refused Value '%1' refused.", value.getText());
        return nullptr;
    }
};

using Calls = std::vector<std::string>;

// Gives "" when the chain is null, which is why successful calls are compared with an empty string
// throughout.
std::string errorText(CErrorChain* error) { return takeErrorText(error).toUtf8(); }

// The first line of the error (its message), the chain deleted; empty for success.
std::string errorMessage(CErrorChain* error)
{
    std::string text = errorText(error);
    // Without a newline, find gives npos and substr keeps the whole text, so a one-line message
    // and an empty text both pass through unchanged.
    return text.substr(0, text.find('\n'));
}

class AttrFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registry is global and this function runs once for each suite, including the one of
        // the derived fixture. Both registrations below therefore check first whether they were
        // already made.
        CCreatorRegistry& registry = CCreatorRegistry::global();
        // One handler known to come from CObject stands for the whole set: if it is found, the
        // base table is taken as filled.
        if (!registry.baseTable().findEventHandler("release-child-bridged"))
            CObject::registerHandlers(registry.baseTable());
        if (!registry.find(kProbeTag)) {
            EXPECT_EQ(errorText(registry.registerCreator(kProbeTag, CAttrProbe::create, CAttrProbe::registerHandlers)),
                      "");
        }
    }
    void SetUp() override
    {
        // Made a root before it is published as the shared object, so expressions can reach it
        // through "/shared::" paths.
        shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        root = new CObject;
        CObject::makeRoot(*root);
    }
    void TearDown() override
    {
        // The root goes first, while the shared object is still in place. The global pointer is
        // then cleared before its object is destroyed, so it never refers to a freed object.
        CObject::destroyObject(root);
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(shared);
    }

    static CAttrProbe* probe(CObject* parent, const char* name)
    {
        CObject* child = nullptr;
        EXPECT_EQ(errorText(parent->addChild(child, kProbeTag, name, false)), "");
        // The cast holds because kProbeTag is registered with CAttrProbe::create. Callers rely on
        // addChild having succeeded, as the check above reports a failure but does not stop the
        // test.
        return static_cast<CAttrProbe*>(child);
    }
    // With runNow the attribute's handler runs during the set. Without it the handler waits until
    // runQueuedAttrHandlers, or setAttributes with a true last argument, drains the queue.
    static void set(CObject* object, const char* name, const char* text, bool runNow = true)
    {
        EXPECT_EQ(errorText(object->setAttrText(name, text, runNow)), "") << name << " = " << text;
    }
    static std::string attr(const CObject* object, const char* name) { return object->getAttrString(name).toUtf8(); }

    CObject* shared = nullptr;
    CObject* root = nullptr;
};

// Getters and the handler queue

TEST_F(AttrFixture, GettersReadOwnAttributesAndNeverInsert)
{
    CAttrProbe* object = probe(root, "x");
    // A new probe already has one attribute, so the count is compared with this starting value and
    // not with zero.
    const int attributeCount = object->getAttributes().count(); // "full-name"
    // Compares addresses: the getter must return the one shared empty string by reference, not an
    // equal string or a newly inserted entry.
    EXPECT_EQ(&object->getAttrString("absent"), &getEmptyString());
    EXPECT_EQ(object->getAttrInt("absent"), 0);
    EXPECT_EQ(object->getAttrDouble("absent"), 0.0);
    EXPECT_FALSE(object->getAttrBool("absent"));
    EXPECT_EQ(object->getAttributes().count(), attributeCount);

    set(root, "inherited", "5");
    EXPECT_EQ(object->getAttrInt("inherited"), 0) << "getters do not climb to ancestors";
    ASSERT_EQ(errorText(object->setAttrDouble("d", 0.5, true)), "");
    // A double's text has four decimals, so 0.5 reads as "0.5000". The integer getter below gives
    // 1, so it rounds the half up and does not cut it off.
    EXPECT_EQ(attr(object, "d"), "0.5000");
    EXPECT_EQ(object->getAttrInt("d"), 1);
    EXPECT_EQ(object->getAttrString(CFlexString(u"d")).toUtf8(), "0.5000") << "UTF-16 names find 8-bit ones";
    set(object, "flag", "true");
    EXPECT_TRUE(object->getAttrBool("flag"));
    // setAttrText gives the value a type from its text, so "true" is stored as a boolean without a
    // typed setter.
    EXPECT_EQ(object->findAttr("flag")->getType(), CAttrValue::kTypeBool);
}

TEST_F(AttrFixture, HandlersRunOnEverySetOrWaitInTheQueue)
{
    CAttrProbe* object = probe(root, "x");
    ASSERT_EQ(errorText(object->setAttrInt("a", 1, true)), "");
    ASSERT_EQ(errorText(object->setAttrInt("a", 1, true)), "");
    EXPECT_EQ(object->calls, (Calls{"a=1", "a=1"})) << "the same value twice runs the handler twice";
    object->calls.clear();

    // Deferred sets of a, b, c run c, b, a; a second deferred set keeps its place and runs once
    // with the last value; an immediate set of a queued attribute runs now and again at the drain.
    set(object, "a", "first", false);
    set(object, "b", "x", false);
    set(object, "c", "y", false);
    set(object, "a", "second", false);
    set(object, "no-handler", "z", false);
    EXPECT_TRUE(object->calls.empty());
    EXPECT_FALSE(object->findAttr("no-handler")->isQueued()) << "nothing to run: never queued";
    set(object, "b", "now", true);
    EXPECT_EQ(object->calls, (Calls{"b=now"}));
    // The immediate set ran the handler but did not take the attribute out of the queue, hence the
    // second "b=now" during the drain.
    EXPECT_TRUE(object->findAttr("b")->isQueued());
    ASSERT_EQ(errorText(object->runQueuedAttrHandlers()), "");
    // calls was not cleared after the immediate set, so the first "b=now" is that earlier run. The
    // drain itself adds c, b, a, the reverse of the order in which they were queued.
    EXPECT_EQ(object->calls, (Calls{"b=now", "c=y", "b=now", "a=second"}));
    EXPECT_FALSE(object->findAttr("a")->isQueued());

    object->calls.clear();
    ASSERT_EQ(errorText(object->runQueuedAttrHandlers()), "");
    EXPECT_TRUE(object->calls.empty()) << "a drain empties the queue";
}

TEST_F(AttrFixture, AFailingHandlerEndsTheDrainYetLaterSetsQueueAgain)
{
    CAttrProbe* object = probe(root, "x");
    set(object, "a", "1", false);
    set(object, "b", "bad", false);
    set(object, "c", "3", false);
    // The drain goes c, b, a: c succeeds, b returns an error and a is never reached.
    const std::string error = errorText(object->runQueuedAttrHandlers());
    EXPECT_EQ(error.substr(0, error.find('\n')), "Value 'bad' refused.");
    // The full chain text names the object whose handler failed, so this searches all of it, not
    // just the first line.
    EXPECT_NE(error.find(" // x"), std::string::npos) << error;
    EXPECT_EQ(object->calls, (Calls{"c=3", "b=bad"})) << "a, behind the failure, does not run";

    // The mark must be gone even for a, whose handler did not run. A leftover mark would pass for
    // a place in a queue that no longer exists, and later deferred sets have to queue again.
    for (const char* name : {"a", "b", "c"})
        EXPECT_FALSE(object->findAttr(name)->isQueued()) << name;
    object->calls.clear();
    set(object, "a", "again", false);
    ASSERT_EQ(errorText(object->runQueuedAttrHandlers()), "");
    EXPECT_EQ(object->calls, (Calls{"a=again"})) << "the attribute left behind is queued by its next set";
}

TEST_F(AttrFixture, ImmediateHandlerErrorsKeepTheValueAndStopTheDelivery)
{
    CAttrProbe* source = probe(root, "source");
    CAttrProbe* listener = probe(root, "listener");
    set(listener, "v", "{*/source a}");
    // Drops whatever the binding set itself caused, so that calls shows only what source delivers
    // from here on.
    listener->calls.clear();

    // The order is store, run the own handler, then pass the value to bound objects. An error in
    // the middle step leaves the first done and the last undone.
    const std::string error = errorText(source->setAttrText("a", "bad", true));
    EXPECT_EQ(error.substr(0, error.find('\n')), "Value 'bad' refused.");
    EXPECT_NE(error.find(" // source"), std::string::npos) << error;
    EXPECT_EQ(attr(source, "a"), "bad") << "the new value stays stored";
    EXPECT_TRUE(listener->calls.empty()) << "a failing handler keeps bound objects from hearing of it";

    set(source, "a", "fine");
    // The binding outlives the failure: the next accepted value reaches the listener as usual.
    EXPECT_EQ(listener->calls, (Calls{"v=fine"}));
}

TEST_F(AttrFixture, SetAttributesQueuesInNameOrderAndDrainsOnRequest)
{
    CAttrProbe* object = probe(root, "x");
    CAttrMap assignments;
    // Inserted as c, a, but queued by name as a, c, and the drain reverses that to c, a. Queuing
    // in insertion order would give a, c instead, so the final check tells the two apart.
    assignments.valueFor("c").setChars("3");
    assignments.valueFor("a").setChars("1");
    assignments.valueFor("plain").setDouble(1.5);
    ASSERT_EQ(errorText(object->setAttributes(assignments, false)), "");
    EXPECT_TRUE(object->calls.empty());
    // Values in the map keep their type: the double is not turned into text on its way to the
    // object.
    EXPECT_EQ(object->findAttr("plain")->getType(), CAttrValue::kTypeDouble);
    // Sets the same values again. Since a and c are still queued, they keep their places and each
    // handler runs once.
    ASSERT_EQ(errorText(object->setAttributes(assignments, true)), "");
    EXPECT_EQ(object->calls, (Calls{"c=3", "a=1"})) << "a queued first, so it runs last";
}

TEST_F(AttrFixture, ReadOnlyObjectsAndEmptyNamesIgnoreEverySet)
{
    CAttrProbe* object = probe(root, "x");
    set(object, "a", "before", false);
    CObject::setSharedObject(nullptr); // a tree completed without a shared object becomes read-only
    // The result is ignored because only the read-only state left behind matters; the ASSERT below
    // confirms it, as otherwise the loop would prove nothing.
    discardError(object->initChilds());
    CObject::setSharedObject(shared);
    ASSERT_TRUE(object->isReadOnly());
    object->calls.clear();

    CAttrMap map;
    map.valueFor("a").setChars("map");
    CAttrValue value;
    value.setChars("value");
    // Lambdas without captures convert to plain function pointers, so setters with different
    // parameters fit one table. Each takes the map and the value and ignores what it does not
    // need.
    const struct {
        const char* name;
        CErrorChain* (*run)(CObject&, const CAttrMap&, const CAttrValue&);
    } setters[] = {
        {"setAttrInt", [](CObject& o, const CAttrMap&, const CAttrValue&) { return o.setAttrInt("a", 7, true); }},
        {"setAttrDouble", [](CObject& o, const CAttrMap&, const CAttrValue&) { return o.setAttrDouble("a", 7.5, true); }},
        {"setAttrText", [](CObject& o, const CAttrMap&, const CAttrValue&) { return o.setAttrText("a", "t", true); }},
        {"setAttrLiteral", [](CObject& o, const CAttrMap&, const CAttrValue&) { return o.setAttrLiteral("a", "l", true); }},
        {"setAttrValue", [](CObject& o, const CAttrMap&, const CAttrValue& v) { return o.setAttrValue("a", v, true); }},
        {"setAttributes", [](CObject& o, const CAttrMap& m, const CAttrValue&) { return o.setAttributes(m, true); }},
        {"runQueuedAttrHandlers", [](CObject& o, const CAttrMap&, const CAttrValue&) { return o.runQueuedAttrHandlers(); }},
    };
    for (const auto& setter : setters) {
        // An ignored set reports success, not an error, so callers cannot tell from the result
        // that nothing was stored.
        EXPECT_EQ(errorText(setter.run(*object, map, value)), "") << setter.name;
        EXPECT_EQ(attr(object, "a"), "before") << setter.name;
    }
    EXPECT_TRUE(object->calls.empty()) << "not even the queued handler runs";

    CAttrProbe* writable = probe(root, "y");
    const int attributeCount = writable->getAttributes().count();
    EXPECT_EQ(errorText(writable->setAttrText("", "x", true)), "");
    EXPECT_EQ(errorText(writable->setAttrInt("", 1, true)), "");
    EXPECT_EQ(writable->getAttributes().count(), attributeCount) << "an empty name stores nothing";
}

// Expressions

class AttrExpressionFixture : public AttrFixture {
protected:
    void SetUp() override
    {
        // Must come first: it creates the root and the shared object to which everything below is
        // attached.
        AttrFixture::SetUp();
        CObject* project = probe(shared, "project");
        set(project, "app-full-name", "Zentrova");
        set(project, "app-version", "2.1");
        set(root, "only-root", "r");
        CObject* ui = probe(root, "ui");
        // The tree becomes root, ui, main-window, panel, x, each the child of the one before. The
        // path "/ui.main-window" therefore starts below the root, and a lookup from x climbs
        // through panel, main-window and ui. The window has no "title", only "title-message", so
        // that a search starting there can miss.
        window = probe(ui, "main-window");
        set(window, "title-message", "Main");
        panel = probe(window, "panel");
        set(panel, "title", "Panel");
        set(panel, "is-hidden", "true");
        set(panel, "inherited", "from-panel");
        set(panel, "n12", "12");
        ASSERT_EQ(errorText(panel->setAttrDouble("d", 12.5, true)), "");
        set(panel, "flag", "false");
        set(panel, "open", "{");
        set(panel, "then", "done");
        set(panel, "window-full-name", "ui.main-window");
        x = probe(panel, "x");
    }

    CObject* window = nullptr;
    CObject* panel = nullptr;
    CObject* x = nullptr;
};

TEST_F(AttrExpressionFixture, ExpansionTable)
{
    // The type follows from the finished text, not from the referenced value: "{d}" refers to a
    // double but is stored as the text "12.5000", while "{n12}" gives an integer. References are
    // resolved from the last "{" and the "}" after it: "{open}then}" becomes "{then}", which is
    // scanned again and gives "done".
    const struct {
        const char* text;
        const char* stored;
        uint8_t type;
        // A reference with an empty name means this attribute, ancestors included. "{?false}" set
        // on is-hidden finds the panel's "true"; set on is-shown it finds nothing and takes the
        // default. With "@" the panel is not asked, so "{@?own}" gives "own".
        const char* name = "t"; // the attribute being set
    } cases[] = {
        // Braces without a "}" after the last "{" leave the whole text as it is.
        {"{", "{", CAttrValue::kTypeText},
        {"a{", "a{", CAttrValue::kTypeText},
        {"{a", "{a", CAttrValue::kTypeText},
        {"x{inherited}{", "x{inherited}{", CAttrValue::kTypeText},
        {"{inherited}}", "from-panel}", CAttrValue::kTypeText},
        {"}{title}{", "}{title}{", CAttrValue::kTypeText},
        // Missing attributes give the default, or nothing.
        {"{missing?7}", "7", CAttrValue::kTypeInt},
        {"{missing}abc", "abc", CAttrValue::kTypeText},
        {"{missing}", "", CAttrValue::kTypeEmpty},
        {"{missing?a?b}", "a?b", CAttrValue::kTypeText},
        // Referenced values contribute their text.
        {"{n12}", "12", CAttrValue::kTypeInt},
        {"{d}", "12.5000", CAttrValue::kTypeText},
        {"{flag}", "false", CAttrValue::kTypeBool},
        {"<{n12}|{d}>", "<12|12.5000>", CAttrValue::kTypeText},
        // Ancestors are searched unless "@" says this object only.
        {"{inherited}", "from-panel", CAttrValue::kTypeText},
        {"{only-root}", "r", CAttrValue::kTypeText},
        {"{@inherited?none}", "none", CAttrValue::kTypeText},
        {"{?false}", "true", CAttrValue::kTypeBool, "is-hidden"},
        {"{?false}", "false", CAttrValue::kTypeBool, "is-shown"},
        {"{@?own}", "own", CAttrValue::kTypeText, "is-hidden"},
        // Paths.
        {"{/^ title?Untitled}", "Panel", CAttrValue::kTypeText},
        {"{/^^ title?Untitled}", "Untitled", CAttrValue::kTypeText},
        {"{/^ only-root}", "r", CAttrValue::kTypeText},
        {"{@/^ only-root?no}", "no", CAttrValue::kTypeText},
        {"{/^}", "true", CAttrValue::kTypeBool, "is-hidden"},
        {"{/ui.main-window title-message}", "Main", CAttrValue::kTypeText},
        {"{/ui.gone title-message?gone}", "gone", CAttrValue::kTypeText},
        {"{/^ ?empty-name}", "empty-name", CAttrValue::kTypeText},
        {"{/shared::project app-full-name} v{/shared::project app-version}", "Zentrova v2.1", CAttrValue::kTypeText},
        // Inner references first; replaced values are scanned again.
        {"{/{window-full-name} title-message}", "Main", CAttrValue::kTypeText},
        {"{open}then}", "done", CAttrValue::kTypeText},
        {"{{open}}", "{", CAttrValue::kTypeText}, // "{{}" then "{}": t itself, absent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        // A new object for each case, so no value from an earlier case can be found as the
        // previous value of the attribute.
        CAttrProbe* object = probe(panel, "case");
        set(object, c.name, c.text);
        EXPECT_EQ(attr(object, c.name), c.stored);
        // The attribute exists even when the expansion is empty: "{missing}" stores an empty value
        // of type kTypeEmpty and does not remove or skip the entry.
        EXPECT_EQ(object->findAttr(c.name)->getType(), c.type);
        CObject::destroyObject(object);
    }
}

TEST_F(AttrExpressionFixture, PathsOnARootAndTheAttributeBeingSet)
{
    set(root, "t", "{/^ title?Untitled}");
    EXPECT_EQ(attr(root, "t"), "Untitled") << "a root has no parent";

    // The attribute being set is seen with its previous value.
    set(x, "counter", "1");
    set(x, "counter", "{@}{@}");
    // "{@}" is this attribute on this object, so the old "1" is inserted twice and gives "11". The
    // new value replaces it only after the expansion is done.
    EXPECT_EQ(attr(x, "counter"), "11");

    // The same reference through setAttrValue: expanded when a text; other types are copied.
    CAttrValue text;
    text.setChars("{/^ title}!");
    // "/^" is the parent of x, the panel, so the text becomes "Panel" followed by the "!".
    ASSERT_EQ(errorText(x->setAttrValue("copy", text, true)), "");
    EXPECT_EQ(attr(x, "copy"), "Panel!");
    CAttrValue number;
    number.setDouble(2.0);
    ASSERT_EQ(errorText(x->setAttrValue("copy", number, true)), "");
    EXPECT_EQ(x->findAttr("copy")->getType(), CAttrValue::kTypeDouble);
}

TEST_F(AttrExpressionFixture, LiteralTextIsNeverExpanded)
{
    set(x, "live", "LIVE");
    ASSERT_EQ(errorText(x->setAttrLiteral("path", "/music/{live}/a.wav", true)), "");
    EXPECT_EQ(attr(x, "path"), "/music/{live}/a.wav");
    EXPECT_TRUE(x->findAttr("path")->isLiteral());

    // Referenced from an expression, its braces open no reference.
    set(x, "title", "Converting {path} ({live})");
    // One text mixes both kinds: the braces that came in with the literal path stay, while the
    // "{live}" written in the expression itself is replaced.
    EXPECT_EQ(attr(x, "title"), "Converting /music/{live}/a.wav (LIVE)");
    // The hardest case for the literal mark: if the inserted "{self}" were scanned again, it would
    // refer to itself and never settle.
    ASSERT_EQ(errorText(x->setAttrLiteral("self", "{self}", true)), "");
    set(x, "copy", "{self}");
    EXPECT_EQ(attr(x, "copy"), "{self}");

    // Copied into another attribute, it stays literal.
    ASSERT_EQ(errorText(x->setAttrValue("again", *x->findAttr("path"), true)), "");
    EXPECT_EQ(attr(x, "again"), "/music/{live}/a.wav");

    // A plain text set drops the mark.
    set(x, "path", "{live}");
    EXPECT_EQ(attr(x, "path"), "LIVE");
    EXPECT_FALSE(x->findAttr("path")->isLiteral());
}

TEST_F(AttrExpressionFixture, ExpansionsThatDoNotSettleEndWithAnError)
{
    // "{loop}}{" is stored unchanged (its last "{" has no "}" after it), yet inserted before a "}"
    // it reproduces the reference to itself: "{loop}}" -> "{loop}}{}" -> "{loop}}" -> ...
    set(x, "loop", "{loop}}{");
    EXPECT_EQ(attr(x, "loop"), "{loop}}{");
    // With a text before it the working text grows with every round.
    set(x, "grow", "xx{grow}}{");
    // A long value inserted every round.
    set(x, "big", std::string(100000, 'a').c_str());
    set(x, "heavy", "{heavy}}{big}{");
    // The first two cases insert at most ten characters per replacement, so 1024 replacements stay
    // far below 262144 characters and the count ends them. The third inserts 100000 characters
    // each round, so the third round passes 262144 after only a few replacements and the length
    // ends it.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{loop}}", "Expansion of attribute 'target' does not end after 1024 replacements."},
        {"{grow}}", "Expansion of attribute 'target' does not end after 1024 replacements."},
        {"{heavy}}", "Expansion of attribute 'target' grows beyond 262144 characters."},
    };
    for (const auto& c : cases) {
        set(x, "target", "before");
        EXPECT_EQ(errorMessage(x->setAttrText("target", c.text, true)), c.message) << c.text;
        // Unlike a refusing handler, which leaves the new value stored, a failed expansion stops
        // before anything is written.
        EXPECT_EQ(attr(x, "target"), "before") << "nothing is stored";
    }
}

// Bound references

TEST_F(AttrExpressionFixture, BoundReferencesFollowTheirSource)
{
    CAttrProbe* source = probe(window, "source");
    CAttrProbe* target = probe(panel, "target");

    // Bound before the source attribute exists: empty now, the value once it is set.
    set(target, "v", "{*/ui.main-window.source a}");
    EXPECT_EQ(attr(target, "v"), "");
    target->calls.clear();
    set(source, "a", "5", false);
    // A deferred set holds back only the source's own handler. Delivery to bound attributes
    // happens during the set, and their handlers do not wait for the source's drain.
    EXPECT_EQ(target->calls, (Calls{"v=5"})) << "the target's handler runs at once, the source's waits";
    EXPECT_TRUE(source->calls.empty());
    EXPECT_EQ(target->findAttr("v")->getType(), CAttrValue::kTypeInt);
    ASSERT_EQ(errorText(source->setAttrDouble("a", 2.5, true)), "");
    // The double is passed on as a value. Had its text "2.5000" been passed and typed again, the
    // result would be a text, as with "{d}" in the expansion table.
    EXPECT_EQ(target->findAttr("v")->getType(), CAttrValue::kTypeDouble) << "values arrive with their type";

    // Evaluating the same reference again makes no second binding; the current value comes back.
    set(target, "v", "{*/ui.main-window.source a}");
    EXPECT_EQ(attr(target, "v"), "2.5000");
    target->calls.clear();
    set(source, "a", "6");
    // Exactly one call: a second binding from the repeated reference would deliver "v=6" twice.
    EXPECT_EQ(target->calls, (Calls{"v=6"}));

    // A second attribute bound to the same source attribute takes the binding over.
    set(target, "w", "{*/ui.main-window.source a}");
    set(source, "a", "7");
    EXPECT_EQ(attr(target, "w"), "7");
    // v keeps the last value it received before w took over; only w hears of 7.
    EXPECT_EQ(attr(target, "v"), "6");

    // Changes travel on along a chain of bindings, whole: the prefix of the text goes.
    CAttrProbe* next = probe(root, "next");
    set(next, "v", "prefix {*/ui.main-window.panel.target w}");
    // The prefix is there only because setting the text evaluates it once. A later delivery stores
    // the source's value alone, so the next change gives "8", not "prefix 8".
    EXPECT_EQ(attr(next, "v"), "prefix 7");
    set(source, "a", "8");
    EXPECT_EQ(attr(next, "v"), "8");

    // Setting the target to another text does not undo its binding.
    set(target, "w", "mine");
    set(source, "a", "9");
    // Only the value "mine" is replaced; the binding made earlier stays and overwrites it at the
    // next change of the source.
    EXPECT_EQ(attr(target, "w"), "9");
}

TEST_F(AttrExpressionFixture, BoundReferenceForms)
{
    // Read-only objects, as a tree completed without a shared object (the shared tree) is.
    CObject* frozen = probe(root, "frozen");
    set(frozen, "a", "F");
    CObject* project = shared->findObject("project");
    set(project, "a", "S");
    // The attributes are set before this, since a read-only object would ignore them. The shared
    // object is put back after both trees are completed, because the "/shared::project" case has
    // to find it.
    CObject::setSharedObject(nullptr);
    discardError(frozen->initChilds());
    discardError(project->initChilds());
    CObject::setSharedObject(shared);

    // now is the text right after the set, and binds tells whether a later change arrives. The two
    // are independent: "scheme" gives an empty text at first although the source holds "dark", yet
    // later changes come through. Text after the attribute name is ignored, and a bound reference
    // does not use its "?" default.
    const struct {
        const char* text;
        const char* now;
        bool binds;
    } cases[] = {
        {"{*source a}", "A", true}, // a base name: children of x, then of panel, then of the window
        {"{*/ui.main-window.source   a  extra}", "A", true},
        {"{*/ui.main-window.source scheme}", "", true},
        {"{*/ui.main-window.source absent?d}", "", true},
        {"{*/^}", "", false},
        {"{*/ui.gone a}", "", false},
        {"{*source#0 a}", "", false},
        {"{*/frozen a}", "", false},
        {"{*/shared::project a}", "", false},
        {"{*/. a}", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both objects are created anew and destroyed for every case, so no binding from one case
        // can deliver into the next.
        CAttrProbe* source = probe(window, "source");
        set(source, "a", "A");
        set(source, "scheme", "dark");
        CAttrProbe* listener = probe(panel, "x");
        set(listener, "v", c.text);
        EXPECT_EQ(attr(listener, "v"), c.now);
        for (const char* name : {"a", "absent", "scheme"})
            set(source, name, "changed");
        // All three attributes the table names on source have changed by now, so a listener bound
        // to one of them reads "changed", and one that is not bound keeps its earlier text.
        EXPECT_EQ(attr(listener, "v") == "changed", c.binds);
        CObject::destroyObject(listener);
        CObject::destroyObject(source);
    }
}

TEST_F(AttrExpressionFixture, DestroyingEitherSideRemovesTheBinding)
{
    CAttrProbe* source = probe(window, "source");
    CAttrProbe* listener = probe(panel, "listener");
    set(listener, "v", "{*/ui.main-window.source a}");
    CObject::destroyObject(listener);
    set(source, "a", "after"); // would reach a freed listener

    listener = probe(panel, "listener");
    set(listener, "v", "{*/ui.main-window.source a}");
    // The reverse of the first half: here the source goes while the listener lives on and must
    // stay usable.
    CObject::destroyObject(source);
    set(listener, "v", "still writable"); // the listener's record of its source is gone too
    EXPECT_EQ(attr(listener, "v"), "still writable");
}

TEST_F(AttrExpressionFixture, LiteralValuesTravelThroughBindingsUnexpanded)
{
    CAttrProbe* source = probe(window, "source");
    // The listener has its own "live", so expanding the delivered text would show up as
    // "/music/LIVE/a.wav".
    CAttrProbe* listener = probe(panel, "listener");
    set(listener, "live", "LIVE");
    set(listener, "v", "{*/ui.main-window.source path}");
    ASSERT_EQ(errorText(source->setAttrLiteral("path", "/music/{live}/a.wav", true)), "");
    EXPECT_EQ(attr(listener, "v"), "/music/{live}/a.wav");
    // The handler gets the same unexpanded text. back() is used because the binding set may have
    // recorded a call of its own before this one.
    EXPECT_EQ(listener->calls.back(), "v=/music/{live}/a.wav");
}

TEST_F(AttrExpressionFixture, BindingsInACycleEndWithAnError)
{
    CAttrProbe* first = probe(root, "first");
    CAttrProbe* second = probe(root, "second");
    set(first, "a", "{*/second b}");
    // Closing the cycle already passes the new value around it.
    const std::string closing = errorMessage(second->setAttrText("b", "{*/first a}", true));
    EXPECT_NE(closing.find("the attribute bindings form a cycle."), std::string::npos) << closing;
    // The 1 goes from first.a to second.b, back to first.a and so on, until the limit of 64 passes
    // in a row ends it with an error and not with endless recursion.
    const std::string error = errorText(first->setAttrText("a", "1", true));
    EXPECT_NE(error.find("is passed on more than 64 times in a row"), std::string::npos) << error;
    // The error does not roll anything back: both sides keep the value that was going round.
    EXPECT_EQ(attr(first, "a"), "1");
    EXPECT_EQ(attr(second, "b"), "1");
}

} // namespace
