// CMouseMoveNotifier ("ui:mouse-move-notifier"): an invisible view that passes the mouse events it
// gets on, to its parent under their own names ("is-send-to-parent") and to the view named by
// "target-view" under the names its fifteen "...-event" attributes give (empty: not passed), so that
// a larger or differently shaped area acts as the mouse area of another control. It keeps none of
// the events for itself. Everything is read at init. User-interface thread only.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CMouseMoveNotifier : public CView {
public:
    // The fifteen mouse events, in the order of the handlers.
    static constexpr int kEventCount = 15;

    [[nodiscard]] CErrorChain* init() override;

    [[nodiscard]] CErrorChain* onMouseCancel() override;
    [[nodiscard]] CErrorChain* onMouseCancelR() override;
    [[nodiscard]] CErrorChain* onMouseEnter() override;
    [[nodiscard]] CErrorChain* onMouseEnterTop() override;
    [[nodiscard]] CErrorChain* onMouseExit() override;
    [[nodiscard]] CErrorChain* onMouseExitTop() override;
    [[nodiscard]] CErrorChain* onMouseTopExit() override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePressR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseReleaseR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseXbuttonPress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseXbuttonRelease(CAttrMap& parameters) override;

private:
    // Event number event (of the table in the source) to the parent, then to the target; parameters
    // is null for the events without any.
    [[nodiscard]] CErrorChain* forward(int event, CAttrMap* parameters);

    CView* mParentTarget = nullptr; // the parent view with "is-send-to-parent", else null
    CFlexString mTargetEvents[kEventCount];
    CTarget<CView*> mTarget;
};

} // namespace qlx
