// Object paths: findChild by "name#n", findObject from an object, the root or the shared object,
// resolveFullName for objects that may not exist, the ancestry tests and the checked lookups.
#include "support/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace objecttest {
namespace {

// Builds one small tree below the root and one below the shared object before each test, then puts
// paths to it and compares the answers as text. Table rows name objects by full name: at() turns
// such a name into a pointer and describe() turns a result back into text. A loop stops the test
// when the asking object is not found, because the next step calls through it. Checked lookups
// return an error chain, which is split into the message and a source line that names the asking
// object. The widget class adds nothing to CObject and serves as the class a plain object fails to
// match.
class CPathWidget : public CObject {};

class ObjectPaths : public ObjectFixture {
protected:
    void SetUp() override
    {
        // Everything below hangs on root and shared, which belong to the base fixture, so its
        // set-up has to come first.
        ObjectFixture::SetUp();
        // Has to precede the footer: an unknown tag makes a plain CObject, and the casts of footer
        // to CPathWidget* in the later tests would then be invalid.
        ensureCreator("test:path-widget", createObject<CPathWidget>, CObject::registerHandlers);
        ui = add(root, "ui");
        window = add(ui, "main-window");
        header = add(window, "header");
        add(header, "title");
        footer = add(window, "footer", "test:path-widget");
        add(ui, "window-shared-data");
        // Both ask for the name "row"; the second becomes "row#1", which the "#" paths below look
        // for.
        add(root, "row");
        add(root, "row");
        // "uix" begins with the letters of "ui", so comparing names by prefix alone would wrongly
        // place "uix.a" below "ui".
        add(add(root, "uix"), "a");
        add(add(shared, "audio"), "params");
    }

    // "(null)", "(root)", "(shared)", a full name, or "shared::" and a full name in the shared tree.
    std::string describe(const CObject* object) const
    {
        if (!object)
            return "(null)";
        // The root's full name is empty, so it needs a label to be readable in a failure.
        if (object == root)
            return "(root)";
        if (object == shared)
            return "(shared)";
        // A full name does not say which tree it belongs to: "audio" under the shared object is
        // just "audio". The prefix keeps the two trees apart.
        return (object->getRoot() == shared ? "shared::" : "") + text(object->getFullName());
    }
    // The empty name is handled here because findObject("") finds nothing, as the first row of the
    // table below shows. A wrong name gives null, which callers assert against.
    CObject* at(const char* fullName) const { return *fullName ? root->findObject(fullName) : root; }

    CObject* ui = nullptr;
    CObject* window = nullptr;
    CObject* header = nullptr;
    // Held as a plain CObject*, but created as a CPathWidget, which makes the static_casts below
    // valid.
    CObject* footer = nullptr;
};

TEST_F(ObjectPaths, FindObjectWalksFromItselfTheRootOrTheSharedObject)
{
    // A leading "." or "^" starts at the asking object, otherwise the path starts at the root.
    // From header, "^^^" climbs main-window, ui, root, and a fourth "^" has nowhere to go. In
    // ".ab^footer" the "^" cancels "ab" and climbs from header to main-window, where footer is
    // found. After "#", "0x1" and "$1" both read as 1 and "-0" as 0, while an unreadable number
    // finds nothing.
    const struct {
        const char* from; // full name of the asking object, "" for the root
        const char* path;
        const char* found;
    } cases[] = {
        {"ui.main-window.header", "", "(null)"},
        {"ui.main-window.header", ".", "ui.main-window.header"},
        {"ui.main-window.header", ".title", "ui.main-window.header.title"},
        {"ui.main-window.header", "..title", "ui.main-window.header.title"},
        {"ui.main-window.header", "^", "ui.main-window"},
        {"ui.main-window.header", "^.footer", "ui.main-window.footer"},
        {"ui.main-window.header", "^footer", "ui.main-window.footer"},
        {"ui.main-window.header", "^^", "ui"},
        {"ui.main-window.header", "^^^", "(root)"},
        {"ui.main-window.header", "^^^^", "(null)"},
        {"ui.main-window.header", "^^^^x", "(null)"},
        {"ui.main-window.header", ".ab^footer", "ui.main-window.footer"}, // a segment before "^" is dropped
        {"ui.main-window.header", "ab^footer", "(null)"}, // starts at the root, which has no parent
        {"ui.main-window.header", "ui.window-shared-data", "ui.window-shared-data"},
        {"ui.main-window.header", "/ui.window-shared-data", "ui.window-shared-data"},
        {"ui.main-window.header", "ui.main-window.", "ui.main-window"},
        {"ui.main-window.header", "ui..main-window", "ui.main-window"},
        {"ui.main-window.header", "/", "(root)"},
        {"ui.main-window.header", "ui/main-window", "(null)"}, // "/" inside a segment is part of the name
        {"ui.main-window.header", "shared::", "(shared)"},
        {"ui.main-window.header", "shared::audio", "shared::audio"},
        {"ui.main-window.header", "shared::audio.params", "shared::audio.params"},
        {"ui.main-window.header", "shared::ui", "(null)"},
        {"ui.main-window.header", "Shared::audio", "(null)"},
        {"ui.main-window.header", "uix.a", "uix.a"},
        {"ui.main-window.header", "ui.main-window.popup", "(null)"},
        {"", "^", "(null)"},
        {"", ".", "(root)"},
        {"", "ui", "ui"},
        {"ui", "^", "(root)"},
        {"ui", "^^", "(null)"},
        {"", "row", "row"},
        {"", "row#", "row#1"},
        {"", "row#0x1", "row#1"},
        {"", "row#$1", "row#1"},
        {"", "row#-0", "row"},
        {"", "row#abc", "(null)"},
        {"", "row#2", "(null)"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.from) + " -> " + testCase.path);
        const CObject* from = at(testCase.from);
        // Ends the test here, since the next line calls through the pointer.
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(describe(from->findObject(testCase.path)), testCase.found);
    }
    // Full names read as paths from anywhere in the tree, in either text width.
    for (const CObject* from : {root, ui, header, footer})
        EXPECT_EQ(from->findObject(CFlexString(u"ui.main-window.header.title")), header->findChild("title"));
}

TEST_F(ObjectPaths, SharedPathsFindNothingWithoutASharedObject)
{
    CObject::setSharedObject(nullptr);
    EXPECT_EQ(header->findObject("shared::"), nullptr);
    EXPECT_EQ(header->findObject("shared::audio"), nullptr);
    // Starts non-empty to show that a failed resolve clears the text instead of leaving it. With a
    // shared object in place the same path would give "audio.params".
    CFlexString fullName = "stale";
    header->resolveFullName(fullName, "shared::audio.params");
    EXPECT_EQ(text(fullName), "");
    // The shared object is set for the whole class, not for this fixture, so it is put back before
    // anything else relies on it.
    CObject::setSharedObject(shared);
}

TEST_F(ObjectPaths, BareNameFindsTheLowestNumberLeft)
{
    CObject* list = add(root, "list");
    CObject* first = add(list, "row");
    CObject* second = add(list, "row");
    add(list, "row#5");
    EXPECT_EQ(list->findChild("row"), first);
    // A "#" without a number picks the highest one, here 5 out of 0, 1 and 5, while the bare name
    // picks the lowest.
    EXPECT_EQ(text(list->findChild("row#")->getFullName()), "list.row#5");
    CObject::destroyObject(first);
    EXPECT_EQ(list->findChild("row"), second);
    // An explicit number must match exactly: "row#0" does not move on to "row#1" as the bare name
    // does.
    EXPECT_EQ(list->findChild("row#0"), nullptr);
    EXPECT_EQ(list->findChild("ro"), nullptr);
    EXPECT_EQ(list->findChild(""), nullptr);
}

TEST_F(ObjectPaths, ResolveFullNameNamesObjectsThatMayNotExist)
{
    // The part that exists is walked and the rest is appended. From header, "^^.footer" climbs to
    // ui, which has no child footer, so the answer is "ui.footer" although a footer exists under
    // main-window. Climbing past the root gives an empty name, and "shared::" is left out of the
    // result.
    const struct {
        const char* from;
        const char* path;
        const char* fullName;
    } cases[] = {
        {"", "", ""},
        {"", "x", "x"},
        {"", "ui.main-window.popup", "ui.main-window.popup"},
        {"", "ui.gone.a^b", "ui.gone.a^b"}, // the rest after a missing segment stays as written
        {"", "row#", "row#1"},
        {"", "row#0x1", "row#1"},
        {"", "^", ""},
        {"", "ui.main-window.", "ui.main-window"}, // as findObject reads it
        {"", "shared::audio.params", "audio.params"},
        {"", "shared::audio.missing", "audio.missing"},
        {"", "shared::nothing.more", "nothing.more"},
        {"ui.main-window", ".x", "ui.main-window.x"},
        {"ui.main-window.header", ".", "ui.main-window.header"},
        {"ui.main-window.header", "..title", "ui.main-window.header.title"},
        {"ui.main-window.header", "^", "ui.main-window"},
        {"ui.main-window.header", "^^.footer", "ui.footer"},
        {"ui.main-window.header", "^^^^", ""},
        {"ui.main-window.header", "/ui", "ui"},
        {"ui.main-window.header", "/x", "x"},
        {"ui.main-window.header", ".title/ui.main-window", "ui.main-window"}, // "/" restarts at the root
        {"ui.main-window.header", "title.x.y", "title.x.y"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.from) + " -> " + testCase.path);
        const CObject* from = at(testCase.from);
        ASSERT_NE(from, nullptr);
        // Refilled for every row, so an expected "" proves that the call cleared it.
        CFlexString fullName = "stale";
        from->resolveFullName(fullName, testCase.path);
        EXPECT_EQ(text(fullName), testCase.fullName);
    }
}

TEST_F(ObjectPaths, AncestryTestsCompareWholeNameParts)
{
    // A name matches only at the end of a whole part: "ui.main" is a prefix of "ui.main-window"
    // but not its ancestor. An object is not its own descendant, except that the root counts as
    // below the empty name.
    const struct {
        const char* object;
        const char* name;
        bool isDescendant;
        bool isSelfOrDescendant;
    } cases[] = {
        {"ui", "", true, true},
        {"", "", true, true},
        {"ui", "ui", false, true},
        {"ui.main-window", "ui", true, true},
        {"ui.main-window.header.title", "ui.main-window", true, true},
        {"uix.a", "ui", false, false},
        {"ui", "ui.main-window", false, false},
        {"ui.main-window", "ui.main", false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.object) + " below " + testCase.name);
        const CObject* object = at(testCase.object);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->isDescendantOf(testCase.name), testCase.isDescendant);
        EXPECT_EQ(object->isSelfOrDescendantOf(testCase.name), testCase.isSelfOrDescendant);
    }
}

TEST_F(ObjectPaths, FindObjectByAttrReportsEmptyMissingAndIncompatibleTargets)
{
    const struct {
        const char* target; // nullptr: no attribute at all
        // Decides only whether an empty target is an error. A path that leads nowhere is reported
        // even when this is false.
        bool required;
        const char* message; // "" for success
        bool leavesOutAlone; // the out pointer keeps what it held
        const char* found;
    } cases[] = {
        {nullptr, false, "", false, "(null)"},
        {nullptr, true, "Object name attribute 'target' cannot be empty.", false, "(null)"},
        {"", true, "Object name attribute 'target' cannot be empty.", false, "(null)"},
        {"^.gone", false, "Name attribute 'target' refers to a non-existent object '^.gone' ('ui.main-window.gone')",
         true, ""},
        {"^", true, "Name attribute 'target' refers to object '^' ('ui.main-window') of incompatible type.", false,
         "(null)"},
        {"^.footer", true, "", false, "ui.main-window.footer"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.target ? testCase.target : "(no attribute)");
        // A new object for each row, so no "target" attribute is left over from the row before.
        // Destroying it at the end frees the name; otherwise the next one would be "asking#1".
        CObject* asking = add(window, "asking");
        if (testCase.target) {
            ASSERT_EQ(takeFirstLine(asking->setAttrText("target", testCase.target, true)), "");
        }
        // Starts at a real widget, so a pointer left alone can be told from one set to null.
        CPathWidget* out = static_cast<CPathWidget*>(footer);
        const std::vector<std::string> lines = takeLines(asking->findObjectByAttr(out, "target", testCase.required));
        if (*testCase.message) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], testCase.message);
            // Only the start and the end of the source line are compared, as the source position
            // between them changes with edits to CObject.
            EXPECT_EQ(lines[1].rfind("Core/Objects/CObject( ", 0), 0u) << lines[1];
            EXPECT_NE(lines[1].find(") // ui.main-window.asking"), std::string::npos) << lines[1];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // A missing object leaves the pointer as it was, while an empty target or a wrong class
        // sets it to null.
        if (testCase.leavesOutAlone)
            EXPECT_EQ(out, footer);
        else
            EXPECT_EQ(describe(out), testCase.found);
        CObject::destroyObject(asking);
    }
}

TEST_F(ObjectPaths, FindObjectCheckedNamesThePathAndItsFullName)
{
    CPathWidget* out = static_cast<CPathWidget*>(footer);
    // "^" reaches main-window, "gone" is missing there, and the remaining ".gone.x" is appended to
    // give the full name in the message.
    std::vector<std::string> lines = takeLines(header->findObjectChecked(out, "^.gone.x"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unable to find object '^.gone.x' ('ui.main-window.gone.x')");
    EXPECT_NE(lines[1].find(") // ui.main-window.header"), std::string::npos) << lines[1];
    EXPECT_EQ(out, footer);

    // "." is header itself, a plain CObject. Unlike the missing object above, a wrong class clears
    // the pointer.
    lines = takeLines(header->findObjectChecked(out, "."));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Incompatible type of object '.' ('ui.main-window.header')");
    EXPECT_EQ(out, nullptr);

    // The pointer is null from the step before, so finding footer in it shows that the call wrote
    // it.
    EXPECT_TRUE(takeLines(header->findObjectChecked(out, "ui.main-window.footer")).empty());
    EXPECT_EQ(out, footer);
}

} // namespace
} // namespace objecttest
