// CUIParamUpdateHandler: the interface of every object that owns CUIParam children. It keeps the
// owner's UI parameters, tells the owner when one changes or becomes usable or unusable and, in
// named-slot mode, disables the owner view while a required parameter is missing. Does not own the
// CUIParams. User-interface thread only.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CUIParam;

// One change as the owner sees it in named-slot mode. elementCount 0: any element may have changed.
struct CUIParamUpdateInfo {
    std::int32_t elementOffset = 0;
    std::int32_t elementCount = 0;
    CUIParam* param = nullptr;
    std::int32_t slotId = -1;
};

// A declared slot: a path relative to the owner (".ui-param-offset") and the UI parameter that
// registered there (null until one does).
struct CUIParamSlot {
    bool countsForActivity = true;
    CFlexString name;
    CUIParam* param = nullptr;
};

class CUIParamUpdateHandler {
public:
    CUIParamUpdateHandler() = default;
    virtual ~CUIParamUpdateHandler() = default;
    CUIParamUpdateHandler(const CUIParamUpdateHandler&) = delete;
    CUIParamUpdateHandler& operator=(const CUIParamUpdateHandler&) = delete;

    // The owner's hooks. Manual mode: the four below get every notice with the CUIParam.
    virtual void onRegisterUIParam(CUIParam& param) {}
    virtual void onUIParamActivated(CUIParam& param) {}
    virtual void onUIParamDeactivated(CUIParam& param) {}
    [[nodiscard]] virtual CErrorChain* onUIParamChange(CUIParam& param, std::int32_t elementOffset,
                                                       std::int32_t elementCount)
    {
        return nullptr;
    }
    // Named-slot mode: a value of a slot changed; the handler's activity changed.
    [[nodiscard]] virtual CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) { return nullptr; }
    [[nodiscard]] virtual CErrorChain* onUIParamActivityChange(bool isActive) { return nullptr; }

    // Slots (named-slot mode, from the owner's init before any child registers): switches the mode
    // and returns the new slot's id, 0, 1, ... in declaration order.
    std::int32_t declareUIParam(const CFlexString& name, bool countsForActivity);

    // Called by the CUIParams.
    [[nodiscard]] CErrorChain* registerUIParam(CUIParam& param);
    [[nodiscard]] CErrorChain* notifyUIParamActivated(CUIParam& param);
    [[nodiscard]] CErrorChain* notifyUIParamDeactivated(CUIParam& param);
    [[nodiscard]] CErrorChain* handleUIParam(CUIParam& param, std::int32_t elementOffset, std::int32_t elementCount);
    // Recomputes the activity and the owner view's disabled state.
    [[nodiscard]] CErrorChain* checkUIParamActivity();

    // The slot's UI parameter; null in manual mode, while inactive and for an empty slot.
    CUIParam* findUIParam(std::int32_t slotId) const;
    bool isUIParamActive() const { return mIsActive; }
    bool isNamedSlotMode() const { return mIsNamedSlotMode; }

protected:
    // Flags the owner's init may change.
    bool mDisableWhenAbsent = true;
    bool mDisableWhenInactive = true;
    bool mAllowAbsent = false;
    bool mIsLogging = false;

private:
    // The disabled state the counting slots force on the owner view.
    bool slotsForceDisabled();
    void log(const char* format, ...) const;

    bool mIsActive = false;
    bool mIsNamedSlotMode = false;
    std::int32_t mNextSlotId = 0;
    CTreeMap<std::int32_t, CUIParamSlot> mSlots;
};

} // namespace qlx
