// Shared attributes and the attribute doubler: the store and item chosen at init, values that
// arrive only with the posted "update" and stay literal text, and the doubler's targets and copies.
#include "Core/App/CAppData.h"
#include "Core/Objects/CAttrDoubler.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"

#include "support/NotificationTestSupport.h"
#include "support/TempFolder.h"

namespace {

using namespace notifytest;

// Refuses every value of "height".
class CRejectingProbe : public CObject {
public:
    // Registering the base handlers first keeps what CObject handles; "height" is then bound to
    // attrHeight, so setting that attribute on this probe runs the handler below.
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addAttr<&CRejectingProbe::attrHeight>("height");
    }

private:
    // An error returned from an attribute handler refuses the value. The word starting with @ does
    // not show up in the first line of the error: the doubler test reads back just "Rejected."
    CErrorChain* attrHeight(CAttrValue& value) { return QLX_ERROR("@qlxstr_Test_attrHeight_Rejected Rejected."); }
};

// The three process-wide stores resolved in a temporary folder for the test.
class SharedAttributes : public TreeFixture {
protected:
    // The three classes have to be known by name before a test adds objects of them, and the
    // stores need their folder before the first item is read or written.
    void SetUp() override
    {
        TreeFixture::SetUp();
        ensureCreator("core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers);
        ensureCreator("core:attr-doubler", createObject<CAttrDoubler>, CAttrDoubler::registerHandlers);
        ensureCreator("test:rejecting-probe", createObject<CRejectingProbe>, CRejectingProbe::registerHandlers);
        for (CAppData* store : stores())
            store->setBaseFolders("", (temp / "user/").c_str());
    }
    // The stores outlive the fixture, so their folders are reset here. The member temp is
    // destroyed only after TearDown, with the fixture itself, so the tree is torn down while the
    // folder object still exists.
    void TearDown() override
    {
        TreeFixture::TearDown();
        for (CAppData* store : stores())
            store->setBaseFolders("", "");
    }

    // SetUp and TearDown share this list, so each store that is pointed at the temporary folder is
    // also reset.
    static std::vector<CAppData*> stores()
    {
        return {&CAppDataGlobal::instance(), &CAppDataGroup::instance(), &CAppDataLocal::instance()};
    }

    // A shared attribute under parent with the given attributes (null: absent); initialised, with
    // the first line of the init error in initError.
    CSharedAttribute* addShared(CObject* parent, const char* name, const char* storageType, const char* attribute,
                                const char* defaultValue, const char* dataName = nullptr)
    {
        auto* shared = static_cast<CSharedAttribute*>(add(parent, name, "core:shared-attribute"));
        const std::pair<const char*, const char*> attributes[] = {
            {"storage-type", storageType}, {"attribute", attribute}, {"def-value", defaultValue}, {"data-name", dataName}};
        // A null value leaves the attribute unset, which is not the same as setting it to "": the
        // tests use null for a missing storage type and "" for an empty default.
        for (const auto& [attributeName, value] : attributes)
            if (value) {
                // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function
                // that returns void.
                EXPECT_EQ(takeFirstLine(shared->setAttrLiteral(attributeName, value, true)), "");
            }
        // The store and item are chosen at init, so this comes after the attributes are set. Each
        // call overwrites initError, which therefore speaks for the latest object only.
        initError = initialise(shared);
        return shared;
    }

    static std::string value(const CObject* object, const char* attribute)
    {
        return text(object->getAttrString(attribute));
    }

    testsupport::TempFolder temp{"shared"};
    std::string initError;
};

TEST_F(SharedAttributes, ItemNamedByTheFullNameWithItsDefault)
{
    CObject* globalData = add(ui, "global-data");
    // Without "data-name" the item takes the object's own name. Nothing was stored under it, so
    // the default "40" arrives and reads back as the integer 40.
    CSharedAttribute* fps = addShared(globalData, "frames-per-second", "global", "frames-per-second", "40");
    ASSERT_EQ(initError, "");
    EXPECT_EQ(text(fps->getDataName()), "frames-per-second");
    EXPECT_EQ(fps->getStore(), &CAppDataGlobal::instance());
    EXPECT_EQ(fps->getAttrInt("frames-per-second"), 40);

    // Written before the object exists: its init then finds 0.8 in the store and the default 0.5
    // is not used. The object is called "drag", so only "data-name" can lead it to "precision".
    CAppDataGroup::instance().writeString("precision", "0.8", nullptr);
    CSharedAttribute* named = addShared(globalData, "drag", "group", "drag-precision", "0.5", "precision");
    ASSERT_EQ(initError, "");
    EXPECT_DOUBLE_EQ(named->getAttrDouble("drag-precision"), 0.8);
}

TEST_F(SharedAttributes, InitRefusesAStoreOrAttributeItCannotUse)
{
    // "Local" shows that the storage type is case-sensitive, and an absent type is reported like
    // an empty one. The last case has a usable store and fails for the attribute alone.
    const struct {
        const char* storageType;
        const char* attribute;
        const char* message;
    } cases[] = {
        {"Local", "a", "Invalid storage type \"Local\" specified."},
        {nullptr, "a", "Invalid storage type \"\" specified."},
        {"user", "a", "Invalid storage type \"user\" specified."},
        {"local", nullptr, "No attached attribute name specified."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        CSharedAttribute* shared = addShared(ui, "refused", testCase.storageType, testCase.attribute, "x");
        EXPECT_EQ(initError, testCase.message);
        // Not attached: a write of its item posts nothing to it.
        CAppDataLocal::instance().writeString("refused", "y", nullptr);
        // Updates arrive by post, so without this pump the check below would pass even for an
        // attached object.
        pumpMessages();
        EXPECT_EQ(value(shared, "a"), "");
        CObject::destroyObject(shared);
    }
}

// An item is identified by its store and its name together. The first two objects share
// "input-file" in the local store, one through its own name and one through "data-name"; the third
// uses the same name in the group store and must stay untouched.
TEST_F(SharedAttributes, StoredValueArrivesWithThePostedUpdateForEveryFollower)
{
    CObject* localData = add(ui, "local-data");
    CObject* otherWindow = add(ui, "other-window");
    CSharedAttribute* mine = addShared(localData, "input-file", "local", "value", "");
    CSharedAttribute* follower = addShared(otherWindow, "input", "local", "path", "", "input-file");
    CSharedAttribute* otherStore = addShared(otherWindow, "input-file", "group", "path", "none");
    ASSERT_EQ(initError, "");

    // Outside text: braces stay as they are, here and in every follower.
    mine->storeValue("/music/{live}/take 1.wav");
    // Even the object that stores the value does not change at once; it waits for the posted
    // update like its followers.
    EXPECT_EQ(value(mine, "value"), "");
    EXPECT_EQ(value(follower, "path"), "");
    pumpMessages();
    EXPECT_EQ(value(mine, "value"), "/music/{live}/take 1.wav");
    EXPECT_TRUE(mine->findAttr("value")->isLiteral());
    EXPECT_EQ(value(follower, "path"), "/music/{live}/take 1.wav");
    EXPECT_EQ(value(otherStore, "path"), "none");

    // Any writer of the item, on any thread, reaches the followers through the bridge.
    std::thread writer([] { CAppDataLocal::instance().writeString("input-file", "/from/a/job.wav", nullptr); });
    // After the join the write is complete, so the old value seen next proves that the write only
    // posts and that the attribute changes when this thread pumps.
    writer.join();
    EXPECT_EQ(value(follower, "path"), "/music/{live}/take 1.wav");
    pumpMessages();
    EXPECT_EQ(value(follower, "path"), "/from/a/job.wav");

    // Released: no longer attached.
    follower->release();
    mine->storeValue("/later.wav");
    pumpMessages();
    EXPECT_EQ(value(follower, "path"), "/from/a/job.wav");
    EXPECT_EQ(value(mine, "value"), "/later.wav");
}

TEST_F(SharedAttributes, DamagedItemGivesTheEmptyTextNotTheDefault)
{
    // The item exists but cannot be read as a string. The default stands in only for an item that
    // was never written, as the last check of this test shows.
    CInlineBuf<std::uint8_t> damaged;
    damaged.allocate(2); // shorter than a string's byte count
    damaged[0] = damaged[1] = 7;
    CAppDataLocal::instance().write("damaged", damaged, nullptr, recordIdString);
    CSharedAttribute* shared = addShared(ui, "damaged", "local", "value", "fallback");
    ASSERT_EQ(initError, "");
    EXPECT_EQ(value(shared, "value"), "");
    EXPECT_EQ(value(addShared(ui, "never-written", "local", "value", "fallback"), "value"), "fallback");
}

// The blanks around and between the two paths must not count as targets, hence the count of
// exactly 2. Copies are made directly when "value" is set, so no pump is needed.
TEST_F(SharedAttributes, DoublerCopiesToEachTargetItFoundAtInit)
{
    CObject* first = add(ui, "first");
    CObject* second = add(ui, "second");
    auto* doubler = static_cast<CAttrDoubler*>(add(ui, "doubler", "core:attr-doubler"));
    setText(doubler, "target", " ^.first  ^.second ");
    setText(doubler, "attr", "scroller-height");
    ASSERT_EQ(initialise(doubler), "");
    ASSERT_EQ(doubler->getTargets().count(), 2);
    setText(doubler, "value", "120");
    EXPECT_EQ(first->getAttrInt("scroller-height"), 120);
    EXPECT_EQ(second->getAttrInt("scroller-height"), 120);

    // The copy is taken as it stands: a value that was expanded once is not expanded again.
    EXPECT_EQ(takeFirstLine(doubler->setAttrLiteral("value", "{not an expression}", true)), "");
    EXPECT_EQ(value(second, "scroller-height"), "{not an expression}");
}

TEST_F(SharedAttributes, DoublerInitNeedsEveryTarget)
{
    // This target exists, so in the last case only "^.missing" can fail the init, and "first" must
    // still receive nothing although it was listed before it.
    add(ui, "first");
    const struct {
        const char* targets;
        const char* message;
    } cases[] = {
        {"", "No target objects specified."},
        {"   ", "No target objects specified."},
        {"^.first ^.missing", "Target object '^.missing' not found."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.targets);
        auto* doubler = static_cast<CAttrDoubler*>(add(ui, "doubler", "core:attr-doubler"));
        setText(doubler, "target", testCase.targets);
        setText(doubler, "attr", "height");
        EXPECT_EQ(initialise(doubler), testCase.message);
        setText(doubler, "value", "5"); // a doubler that failed init copies nothing
        // Null means the attribute was never created on the target, which is stricter than finding
        // it empty.
        EXPECT_EQ(ui->findObject("ui.first")->findAttr("height"), nullptr);
        CObject::destroyObject(doubler);
    }
}

// Targets are served in the order listed. The rejecting one comes first, so a missing "height" on
// the second shows that copying stopped, and the target's error is returned to whoever set "value"
// on the doubler.
TEST_F(SharedAttributes, DoublerStopsAtTheFirstTargetThatRejectsTheValue)
{
    add(ui, "rejecting", "test:rejecting-probe");
    CObject* second = add(ui, "second");
    auto* doubler = static_cast<CAttrDoubler*>(add(ui, "doubler", "core:attr-doubler"));
    setText(doubler, "target", "^.rejecting ^.second");
    setText(doubler, "attr", "height");
    ASSERT_EQ(initialise(doubler), "");
    EXPECT_EQ(takeFirstLine(doubler->setAttrText("value", "9", true)), "Rejected.");
    EXPECT_EQ(second->findAttr("height"), nullptr);
}

} // namespace
