// Object references: lookups at every use with the class check, change events, paths from an
// attribute, event links moved by set-up, the view-area link, and the debug-log reports.
#include "Core/Objects/CTarget.h"

#include "support/NotificationTestSupport.h"

#include <memory>

namespace {

using namespace notifytest;

class ObjectReferences : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        owner = addProbe(ui, "owner");
    }

    // Raises "ping" on the sender: subscribers of this thread hear it at once.
    static void ping(CObject* sender) { EXPECT_EQ(takeFirstLine(sender->sendEvent("ping")), ""); }

    CProbe* owner = nullptr;
};

TEST_F(ObjectReferences, ChangeEventRunsAtSetUpAndWhenTheObjectFoundChanges)
{
    CProbe* first = addProbe(ui, "target");
    CTarget<CProbe*> target;
    target.init(*owner, "ui.target", "target-changed", nullptr, "");
    EXPECT_EQ(owner->count("target-changed"), 1);
    EXPECT_EQ(target.resolve(), first);
    EXPECT_EQ(owner->count("target-changed"), 2);
    EXPECT_EQ(target.resolve(), first);
    EXPECT_EQ(owner->count("target-changed"), 2);

    // A second object of the base name while the first lives ("target#1"): found once the first goes.
    CProbe* second = addProbe(ui, "target");
    CObject::destroyObject(first);
    EXPECT_EQ(target.resolve(), second);
    EXPECT_EQ(owner->count("target-changed"), 3);

    CObject::destroyObject(second);
    EXPECT_EQ(target.resolve(), nullptr);
    EXPECT_EQ(target.resolve(), nullptr);
    EXPECT_EQ(owner->count("target-changed"), 4);
    CProbe* third = addProbe(ui, "target");
    EXPECT_EQ(target.getChecked(), third);
    EXPECT_EQ(owner->count("target-changed"), 5);
}

TEST_F(ObjectReferences, ObjectOfAnotherClassIsNotFound)
{
    CProbe* plainProbe = addProbe(ui, "plain");
    CProbe* otherProbe = addProbe(ui, "other", "test:notify-other-probe");
    CObject* plainObject = add(ui, "object");
    const struct {
        const char* path;
        CObject* asProbe;
        CObject* asOtherProbe;
        CObject* asObject;
    } cases[] = {
        {"ui.plain", plainProbe, nullptr, plainProbe},
        {"ui.other", otherProbe, otherProbe, otherProbe},
        {"ui.object", nullptr, nullptr, plainObject},
        {"ui.missing", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        CTarget<CProbe*> probeTarget;
        CTarget<COtherProbe*> otherTarget;
        CTarget<CObject*> objectTarget;
        probeTarget.init(*owner, testCase.path, "", nullptr, "");
        otherTarget.init(*owner, testCase.path, "", nullptr, "");
        objectTarget.init(*owner, testCase.path, "", nullptr, "");
        EXPECT_EQ(probeTarget.resolve(), testCase.asProbe);
        EXPECT_EQ(otherTarget.resolve(), testCase.asOtherProbe);
        EXPECT_EQ(objectTarget.resolve(), testCase.asObject);
    }
}

TEST_F(ObjectReferences, PathAttributeIsReadAtEveryLookupRelativeToTheOwner)
{
    CProbe* first = addProbe(ui, "first");
    CProbe* second = addProbe(ui, "second");
    CProbe* listener = addProbe(ui, "listener");
    setText(owner, "list", "^.first");
    CTarget<CProbe*> target;
    // Another object hears the change event; the fixed path stands back behind the attribute.
    target.init(*owner, "ui.second", "target-changed", listener, "list");
    EXPECT_EQ(target.getPath().toUtf8(), "^.first");
    EXPECT_EQ(target.resolve(), first);
    setText(owner, "list", "^.second");
    EXPECT_EQ(target.resolve(), second);
    EXPECT_EQ(listener->count("target-changed"), 3);
    EXPECT_EQ(owner->count("target-changed"), 0);
}

TEST_F(ObjectReferences, EventLinksFollowEverySetUp)
{
    CProbe* first = addProbe(ui, "first");
    CProbe* second = addProbe(ui, "second");
    {
        CTarget<CProbe*> target;
        target.addEventLink("ping", "ping"); // waits for init
        ping(first);
        EXPECT_EQ(owner->count("ping"), 0);
        target.init(*owner, "ui.first", "", nullptr, "");
        ping(first);
        EXPECT_EQ(owner->count("ping"), 1);
        EXPECT_EQ(owner->pingSenders.back(), "ui.first");

        // A link added after set-up is subscribed at once; the handler names an owner's event.
        target.addEventLink("pong", "pong");
        EXPECT_EQ(takeFirstLine(first->sendEvent("pong")), "");
        EXPECT_EQ(owner->count("pong"), 1);

        target.init(*owner, "ui.second", "", nullptr, "");
        ping(first);
        ping(second);
        EXPECT_EQ(owner->count("ping"), 2);
        EXPECT_EQ(owner->pingSenders.back(), "ui.second");

        target.init(*owner, "", "", nullptr, ""); // only unsubscribes
        ping(second);
        EXPECT_EQ(owner->count("ping"), 2);
        target.init(*owner, "ui.second", "", nullptr, "");
        ping(second);
        EXPECT_EQ(owner->count("ping"), 3);
    }
    // Destroyed: nothing stays subscribed.
    ping(second);
    EXPECT_EQ(takeFirstLine(second->sendEvent("pong")), "");
    EXPECT_EQ(owner->count("ping"), 3);
    EXPECT_EQ(owner->count("pong"), 1);
}

TEST_F(ObjectReferences, LinksMoveByTheNameTheyWereMadeUnder)
{
    // "ui.row" names "ui.row" at set-up; once that object is gone the same path names "ui.row#1",
    // but the subscription made under "ui.row" is the one that has to go at the next set-up.
    CProbe* row = addProbe(ui, "row");
    addProbe(ui, "row"); // "row#1"
    addProbe(ui, "other");
    CTarget<CProbe*> target;
    target.init(*owner, "ui.row", "", nullptr, "");
    target.addEventLink("ping", "ping");
    CObject::destroyObject(row);
    target.init(*owner, "ui.other", "", nullptr, "");
    CProbe* newRow = addProbe(ui, "row");
    ASSERT_EQ(text(newRow->getFullName()), "ui.row");
    ping(newRow);
    EXPECT_EQ(owner->count("ping"), 0);
}

TEST_F(ObjectReferences, ViewAreaLinkAsksEveryNewTargetForUpdates)
{
    CProbe* view = addProbe(ui, "view");
    add(ui, "plain");
    LogRecorder log;
    CTarget<CObject*> target;
    target.init(*owner, "ui.view", "", nullptr, "");
    target.addEventLink("view-area-update", "pong");
    EXPECT_EQ(target.resolve(), view);
    EXPECT_EQ(view->count("request-view-area-updates"), 1);
    target.resolve();
    EXPECT_EQ(view->count("request-view-area-updates"), 1);
    EXPECT_EQ(log.take(), std::vector<std::string>{});

    // An object that is no view answers with the unknown-event error, which is logged.
    target.init(*owner, "ui.plain", "", nullptr, "");
    target.resolve();
    const std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Unknown event 'request-view-area-updates'.");
}

TEST_F(ObjectReferences, RequiredReferenceReportsEveryFailedLookup)
{
    LogRecorder log;
    CTarget<CProbe*> unset;
    unset.setRequired(true);
    EXPECT_EQ(unset.resolve(), nullptr);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Target object not found:  (attr: )"});

    CTarget<CProbe*> target;
    target.init(*owner, "", "", nullptr, "list"); // the attribute is absent: the empty path
    EXPECT_FALSE(target.isRequired());
    target.setRequired(true);
    for (int lookup = 0; lookup < 2; ++lookup) {
        EXPECT_EQ(target.resolve(), nullptr);
        EXPECT_EQ(log.take(), (std::vector<std::string>{"Target object not found:  (attr: list)", "Owner: ui.owner"}));
    }
    setText(owner, "list", "ui.missing");
    EXPECT_EQ(target.getChecked(), nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Target object not found: ui.missing (attr: list)", "Owner: ui.owner",
                                                    "NULL pointer usage detected!", "Owner: ui.owner",
                                                    "ObjectName: ui.missing"}));

    target.init(*owner, "ui.missing", "", nullptr, ""); // set-up clears the flag
    EXPECT_EQ(target.resolve(), nullptr);
    EXPECT_EQ(log.take(), std::vector<std::string>{});
}

// A popup holding a required reference to its anchor, whose change event ("tick") may close the
// popup: the reference is destroyed with it while its own change event runs.
class CPopupProbe : public CProbe {
public:
    CTarget<CProbe*> anchor;
};

TEST_F(ObjectReferences, ChangeEventMayDestroyTheOwnerThatHoldsTheReference)
{
    ensureCreator("test:notify-popup", createObject<CPopupProbe>, CProbe::registerHandlers);
    const struct {
        const char* name;
        bool anchorArrives; // else it goes away
        bool isChecked;     // getChecked, else resolve
    } cases[] = {
        {"arrives, resolve", true, false},
        {"arrives, getChecked", true, true},
        {"goes, resolve", false, false},
        {"goes, getChecked", false, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CProbe* anchor = testCase.anchorArrives ? nullptr : addProbe(ui, "anchor");
        auto* popup = static_cast<CPopupProbe*>(addProbe(ui, "popup", "test:notify-popup"));
        popup->anchor.init(*popup, "ui.anchor", "tick", nullptr, "");
        popup->anchor.addEventLink("view-area-update", "pong");
        popup->anchor.setRequired(true);
        if (anchor) {
            ASSERT_EQ(popup->anchor.resolve(), anchor);
            CObject::destroyObject(anchor);
            anchor = nullptr;
        } else {
            LogRecorder quiet;
            ASSERT_EQ(popup->anchor.resolve(), nullptr);
            anchor = addProbe(ui, "anchor");
        }
        popup->onTickAction = [popup] { CObject::destroyObject(popup); };

        LogRecorder log;
        CProbe* const found = testCase.isChecked ? popup->anchor.getChecked() : popup->anchor.resolve();
        EXPECT_EQ(found, anchor);
        EXPECT_EQ(owner->findObject("ui.popup"), nullptr);
        // The closed popup neither asks the new anchor for updates nor reports the lookup.
        EXPECT_EQ(log.take(), std::vector<std::string>{});
        if (anchor) {
            EXPECT_EQ(anchor->count("request-view-area-updates"), 0);
            CObject::destroyObject(anchor);
        }
    }
}

} // namespace
