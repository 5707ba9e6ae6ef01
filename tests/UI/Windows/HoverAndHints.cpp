// Mouse-over transitions (the enter and exit events of the views under the pointer), requests made
// from inside a pass, errors in a pass, and the hint of the hover view in the window's status.
#include "SharedDataFixture.h"

namespace shareddatatest {
namespace {

using Trace = std::vector<std::string>;

// Moves the hover over a small tree of probe views and compares the events they record, then
// checks which hint text reaches the title of the status object. buildViews must run first,
// because at looks its views up in the built window. move empties the trace shared by the probe
// views, requests the new view and hands back what was recorded. The hover itself lives in the
// shared data and carries over from one move to the next, so every expected sequence depends on
// the view hovered before.
class HoverAndHints : public SharedDataFixture {
protected:
    // R (the root view "main") above P above the siblings C and D; a status frame "status".
    void buildViews(const std::string& rootAttributes = "window-status-path=\"status\"")
    {
        // P and D have hints while C and the root have none, which gives an own hint, an inherited
        // one and no hint at all.
        build(windowXml("main", rootAttributes,
                        "<test:probe-view name=\"P\" hint=\"panel hint\"><test:probe-view name=\"C\"/>"
                        "<test:probe-view name=\"D\" hint=\"own hint\"/></test:probe-view>"
                        "<core:object name=\"status\"/>"));
    }
    CView* at(const char* name) const
    {
        // A null name means that the pointer is over no view.
        if (!name)
            return nullptr;
        return std::string(name) == "R" ? view("main") : std::string(name) == "P" ? view("main.P") : view(std::string("main.P.") + name);
    }
    Trace move(const char* name)
    {
        CProbeView::trace.clear();
        EXPECT_EQ(takeFirstLine(sharedData()->setMouseOverView(at(name))), "");
        return std::exchange(CProbeView::trace, {});
    }
};

TEST_F(HoverAndHints, WorkedSequences)
{
    buildViews();
    // A pass sends exits first, then enters, both from the inner view outwards; views on both the
    // old and the new path get neither. Then the parents of the new view get mouse-top-exit, the
    // old view mouse-exit-top and the new one mouse-enter-top. From C to D, P and the root
    // therefore only see mouse-top-exit.
    const struct {
        const char *from, *to;
        Trace events;
    } cases[] = {
        {nullptr, "C", {"C:mouse-enter", "P:mouse-enter", "main:mouse-enter", "P:mouse-top-exit", "main:mouse-top-exit",
                        "C:mouse-enter-top"}},
        {"P", "C", {"C:mouse-enter", "P:mouse-top-exit", "main:mouse-top-exit", "P:mouse-exit-top", "C:mouse-enter-top"}},
        {"C", "D", {"C:mouse-exit", "D:mouse-enter", "P:mouse-top-exit", "main:mouse-top-exit", "C:mouse-exit-top",
                    "D:mouse-enter-top"}},
        {"C", "P", {"C:mouse-exit", "main:mouse-top-exit", "C:mouse-exit-top", "P:mouse-enter-top"}},
        {"C", nullptr, {"C:mouse-exit", "P:mouse-exit", "main:mouse-exit", "C:mouse-exit-top"}},
        {"C", "C", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.from ? testCase.from : "nothing") + " -> " + (testCase.to ? testCase.to : "nothing"));
        // Clearing the hover keeps the previous case out of this one; the events of these two
        // moves are dropped.
        move(nullptr);
        move(testCase.from);
        EXPECT_EQ(move(testCase.to), testCase.events);
    }
}

TEST_F(HoverAndHints, ADisabledViewIsNotEnteredButTopEnteredAndLeft)
{
    buildViews();
    ASSERT_EQ(takeFirstLine(view("main.P.C")->setAttrText("is-disabled", "true", true)), "");
    EXPECT_EQ(move("C"), (Trace{"P:mouse-enter", "main:mouse-enter", "P:mouse-top-exit", "main:mouse-top-exit",
                                "C:mouse-enter-top"}));
    // C gets its exit without ever having had mouse-enter, so the two events do not always come in
    // pairs.
    EXPECT_EQ(move(nullptr), (Trace{"C:mouse-exit", "P:mouse-exit", "main:mouse-exit", "C:mouse-exit-top"}));
}

TEST_F(HoverAndHints, RequestsFromInsideAPassWaitForItAndTheLastWins)
{
    buildViews();
    view("main.P.C")->action = [this](CProbeView&, const char* event) -> CErrorChain* {
        if (std::string(event) != "mouse-enter-top")
            return nullptr;
        // This request is replaced by the one for D before the running pass ends.
        if (CErrorChain* error = sharedData()->setMouseOverView(view("main.P")))
            return error;
        return sharedData()->setMouseOverView(view("main.P.D"));
    };
    const Trace events = move("C");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "D:mouse-enter-top");
    EXPECT_EQ(text(*sharedData()->getMouseOverChain()[0]), "ui.main.P.D");
}

TEST_F(HoverAndHints, AFailingHandlerLeavesLaterPassesWorking)
{
    buildViews();
    view("main.P.C")->action = [](CProbeView&, const char* event) -> CErrorChain* {
        return std::string(event) == "mouse-enter" ? QLX_ERROR("@qlxstr_Test_enter_Refused Refused.") : nullptr;
    };
    CProbeView::trace.clear();
    // Called directly, because move expects a pass without error.
    EXPECT_EQ(takeFirstLine(sharedData()->setMouseOverView(view("main.P.C"))), "Refused.");
    EXPECT_EQ(CProbeView::trace, Trace{"C:mouse-enter"}) << "the pass ends at the error";
    view("main.P.C")->action = nullptr;
    // C already counts as hovered although its pass broke off at the first event: it gets both
    // exits, and P and the root are not entered again.
    EXPECT_EQ(move("D"), (Trace{"C:mouse-exit", "D:mouse-enter", "P:mouse-top-exit", "main:mouse-top-exit",
                                "C:mouse-exit-top", "D:mouse-enter-top"}))
        << "the next pass is not ignored";
}

TEST_F(HoverAndHints, TheHintComesFromTheViewOrItsNearestParent)
{
    const struct {
        const char* rootAttributes;
        const char* statusPath;
    } windows[] = {{"window-status-path=\"status\"", "ui.main.status"}, {"", "ui.main"}};
    for (const auto& windowCase : windows) {
        SCOPED_TRACE(windowCase.statusPath);
        // Each window needs a fresh document. The calls stay balanced with those the test
        // framework makes before and after the test.
        TearDown();
        SetUp();
        buildViews(windowCase.rootAttributes);
        CObject* status = find(windowCase.statusPath);
        const struct {
            const char* view;
            const char* title;
        } cases[] = {{"C", "panel hint"}, {"D", "own hint"}, {"R", ""}};
        // The root comes last to show that a view without any hint clears the title left by D.
        for (const auto& testCase : cases) {
            ASSERT_EQ(takeFirstLine(sharedData()->setHoverView(at(testCase.view), nullptr)), "");
            EXPECT_EQ(text(status->getAttrString("title")), testCase.title) << testCase.view;
        }
    }
}

TEST_F(HoverAndHints, AGoneHoverViewLeavesTheHintAndAMissingStatusFails)
{
    buildViews();
    ASSERT_EQ(takeFirstLine(sharedData()->setHoverView(view("main.P.D"), nullptr)), "");
    CObject::destroyObject(view("main.P.D"));
    // Unlike a view without a hint, no view at all leaves the title untouched.
    EXPECT_EQ(takeFirstLine(sharedData()->setHoverView(nullptr, nullptr)), "");
    EXPECT_EQ(text(find("ui.main.status")->getAttrString("title")), "own hint");

    ASSERT_EQ(takeFirstLine(view("main")->setAttrText("window-status-path", "nowhere", true)), "");
    // A path that leads nowhere is an error; only an empty path falls back to the window itself.
    EXPECT_EQ(takeFirstLine(sharedData()->setHoverView(view("main.P"), nullptr)), "Unable to find window status object.");
}

} // namespace
} // namespace shareddatatest
