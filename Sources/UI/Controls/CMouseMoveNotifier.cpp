/*
 * Relays mouse events to up to two other views. Each handler override hands forward its event's
 * number, which indexes both the constant name table and the target event names copied at init.
 * The parent view, if enabled, is served first under the event's own name, then the target view
 * under the configured name. An error from the parent ends the relay before the target is reached.
 */
#include "UI/Controls/CMouseMoveNotifier.h"

namespace qlx {

namespace {

// Each event under its own name, and the attribute that names it for the target.
struct SForwardedEvent {
    // The name under which the parent gets the event.
    const char* name;
    // The notifier's attribute holding the event name to run on the target.
    const char* targetAttr;
};
constexpr SForwardedEvent kEvents[CMouseMoveNotifier::kEventCount] = {
    {"mouse-cancel", "mouse-cancel-event"},
    {"mouse-cancel-r", "mouse-cancel-r-event"},
    {"mouse-enter", "mouse-enter-event"},
    {"mouse-enter-top", "mouse-enter-top-event"},
    {"mouse-exit", "mouse-exit-event"},
    {"mouse-exit-top", "mouse-exit-top-event"},
    {"mouse-top-exit", "mouse-top-exit-event"},
    {"mouse-move", "mouse-move-event"},
    {"mouse-press", "mouse-press-event"},
    {"mouse-press-r", "mouse-press-r-event"},
    {"mouse-release", "mouse-release-event"},
    {"mouse-release-r", "mouse-release-r-event"},
    {"mouse-wheel", "mouse-wheel-event"},
    {"mouse-xbutton-press", "mouse-xbutton-press-event"},
    {"mouse-xbutton-release", "mouse-xbutton-release-event"},
};
// Row numbers of kEvents, from kCancel = 0 to kXbuttonRelease = 14. The order must match the
// table: a new event needs the same position in both and a larger kEventCount, or events go out
// under a wrong name.
enum : int {
    kCancel, kCancelR, kEnter, kEnterTop, kExit, kExitTop, kTopExit, kMove, kPress, kPressR, kRelease, kReleaseR,
    kWheel, kXbuttonPress, kXbuttonRelease
};

// A null map selects the runEvent overload without parameters, so such events do not arrive with
// an empty map.
CErrorChain* runOn(CObject& object, const CFlexString& event, CAttrMap* parameters)
{
    return parameters ? object.runEvent(event, *parameters) : object.runEvent(event);
}

} // namespace

CErrorChain* CMouseMoveNotifier::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The cast yields null for a parent that is not a view, which then counts the same as a
    // switched-off parent relay.
    mParentTarget = getAttrBool("is-send-to-parent") ? dynamic_cast<CView*>(getParent()) : nullptr;
    // Copied once, so a later change of these attributes has no effect on the relay.
    for (int event = 0; event < kEventCount; ++event)
        mTargetEvents[event] = getAttrString(kEvents[event].targetAttr);
    mTarget.init(*this, CFlexString(), CFlexString(), nullptr, "target-view");
    return nullptr;
}

// With "mouse-press-event" set to "begin", a press runs "mouse-press" on the parent and "begin" on
// the target.
CErrorChain* CMouseMoveNotifier::forward(int event, CAttrMap* parameters)
{
    if (mParentTarget)
        if (CErrorChain* error = runOn(*mParentTarget, kEvents[event].name, parameters))
            return QLX_PASS_OBJ(error, getFullName());
    if (mTargetEvents[event].isEmpty())
        return nullptr;
    // Looked up for each event that has a target name; a target that does not resolve is skipped
    // without an error.
    CView* target = mTarget.resolve();
    if (!target)
        return nullptr;
    if (CErrorChain* error = runOn(*target, mTargetEvents[event], parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// These overrides do not call CView's versions. The first seven events carry no parameters and
// pass null; the other eight pass on the map they were given.
CErrorChain* CMouseMoveNotifier::onMouseCancel() { return forward(kCancel, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseCancelR() { return forward(kCancelR, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseEnter() { return forward(kEnter, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseEnterTop() { return forward(kEnterTop, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseExit() { return forward(kExit, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseExitTop() { return forward(kExitTop, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseTopExit() { return forward(kTopExit, nullptr); }
CErrorChain* CMouseMoveNotifier::onMouseMove(CAttrMap& parameters) { return forward(kMove, &parameters); }
CErrorChain* CMouseMoveNotifier::onMousePress(CAttrMap& parameters) { return forward(kPress, &parameters); }
CErrorChain* CMouseMoveNotifier::onMousePressR(CAttrMap& parameters) { return forward(kPressR, &parameters); }
CErrorChain* CMouseMoveNotifier::onMouseRelease(CAttrMap& parameters) { return forward(kRelease, &parameters); }
CErrorChain* CMouseMoveNotifier::onMouseReleaseR(CAttrMap& parameters) { return forward(kReleaseR, &parameters); }
CErrorChain* CMouseMoveNotifier::onMouseWheel(CAttrMap& parameters) { return forward(kWheel, &parameters); }
CErrorChain* CMouseMoveNotifier::onMouseXbuttonPress(CAttrMap& parameters) { return forward(kXbuttonPress, &parameters); }
CErrorChain* CMouseMoveNotifier::onMouseXbuttonRelease(CAttrMap& parameters)
{
    return forward(kXbuttonRelease, &parameters);
}

} // namespace qlx
