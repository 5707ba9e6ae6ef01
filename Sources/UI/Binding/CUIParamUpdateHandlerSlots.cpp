// The slot bookkeeping of CUIParamUpdateHandler: it asks its CUIParams about their activity, so it
// lives apart from the header the CUIParams include.
#include "UI/Binding/CUIParamUpdateHandler.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CObject.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Views/CView.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qlx {

// One declaration is enough to switch the whole handler to slots; from then on the manual hooks
// for registering, activation and change are no longer called.
std::int32_t CUIParamUpdateHandler::declareUIParam(const CFlexString& name, bool countsForActivity)
{
    mIsNamedSlotMode = true;
    const std::int32_t slotId = mNextSlotId++;
    CUIParamSlot& slot = mSlots.findOrInsert(slotId)->value;
    slot.countsForActivity = countsForActivity;
    slot.name = name;
    if (mIsLogging)
        log("registerUIParam %i %s", slotId, narrowForDebugLog(name).c_str());
    return slotId;
}

CErrorChain* CUIParamUpdateHandler::registerUIParam(CUIParam& param)
{
    if (!mIsNamedSlotMode) {
        onRegisterUIParam(param);
        return nullptr;
    }
    // The handler is a mix-in and not a CObject itself, so it reaches the owner's path resolution
    // through the complete object. An owner that is no CObject can use manual mode only.
    auto* owner = dynamic_cast<CObject*>(this);
    if (!owner)
        return QLX_ERROR("@qlxstr_CUIParamUpdateHandler_registerUIParam_NotObject Not an object.");
    CFlexString slotFullName;
    for (auto& node : mSlots) {
        // The slot stores a relative path, so it is resolved against the owner before it is
        // compared with the parameter's full name.
        owner->resolveFullName(slotFullName, node.value.name);
        if (slotFullName != param.getFullName())
            continue;
        node.value.param = &param;
        if (mIsLogging)
            log("performRegisterUIParam %i %s %p", node.key, narrowForDebugLog(node.value.name).c_str(),
                static_cast<void*>(&param));
        // The first slot with this path takes the parameter and the search ends, so a second slot
        // declared with the same path would stay empty.
        if (CErrorChain* error = checkUIParamActivity())
            return QLX_PASS(error);
        return nullptr;
    }
    if (mIsLogging)
        log("performRegisterUIParam NOT HANDLED %s", narrowForDebugLog(param.getFullName()).c_str());
    return nullptr;
}

CErrorChain* CUIParamUpdateHandler::notifyUIParamActivated(CUIParam& param)
{
    if (!mIsNamedSlotMode) {
        onUIParamActivated(param);
        return nullptr;
    }
    // Activity depends on the counting slots together, so everything is recomputed and the
    // parameter that sent the notice is not looked at.
    if (CErrorChain* error = checkUIParamActivity())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CUIParamUpdateHandler::notifyUIParamDeactivated(CUIParam& param)
{
    if (!mIsNamedSlotMode) {
        onUIParamDeactivated(param);
        return nullptr;
    }
    if (CErrorChain* error = checkUIParamActivity())
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CUIParamUpdateHandler::handleUIParam(CUIParam& param, std::int32_t elementOffset,
                                                  std::int32_t elementCount)
{
    if (!mIsNamedSlotMode) {
        if (CErrorChain* error = onUIParamChange(param, elementOffset, elementCount))
            return QLX_PASS(error);
        return nullptr;
    }
    // Refreshing first means the owner hears of an activity change before the value that came with
    // it, and the test below uses the current flag.
    if (CErrorChain* error = checkUIParamActivity())
        return QLX_PASS(error);
    if (mIsLogging)
        log("handleUIParam active=%i", int(mIsActive));
    // While the handler is inactive, value changes are dropped, including those of slots that do
    // not count for activity.
    if (!mIsActive)
        return nullptr;
    for (auto& node : mSlots) {
        if (node.value.param != &param)
            continue;
        if (CErrorChain* error = onUIParamUpdate({elementOffset, elementCount, &param, node.key}))
            return QLX_PASS(error);
        return nullptr;
    }
    return nullptr;
}

CErrorChain* CUIParamUpdateHandler::checkUIParamActivity()
{
    const bool wasActive = mIsActive;
    // Starts from true, so a handler whose slots all have countsForActivity false becomes active
    // at its first check. Before that check the flag is false and findUIParam returns null.
    mIsActive = true;
    for (auto& node : mSlots) {
        const CUIParamSlot& slot = node.value;
        if (!slot.countsForActivity)
            continue;
        const bool isFine = slot.param ? slot.param->checkActive() : mAllowAbsent;
        if (!isFine) {
            if (mIsLogging)
                log("param %s is absent or inactive", narrowForDebugLog(slot.name).c_str());
            mIsActive = false;
            break;
        }
    }
    // With both flags off, the view's disabled state is left alone.
    if (mDisableWhenAbsent || mDisableWhenInactive) {
        auto* view = dynamic_cast<CView*>(this);
        // The view's own attribute is part of the result, so a parameter that becomes usable does
        // not enable a view that was disabled explicitly.
        const bool isDisabled = (view && view->getAttrBool("is-disabled")) || slotsForceDisabled();
        if (mIsLogging)
            log("checkUIParamActivity active=%i disable=%i", int(mIsActive), int(isDisabled));
        if (view)
            if (CErrorChain* error = view->setDisabled(isDisabled))
                return QLX_PASS(error);
    }
    // Reported on a transition only. The flag and the view are already up to date here, so the
    // hook can call findUIParam.
    if (mIsActive != wasActive)
        if (CErrorChain* error = onUIParamActivityChange(mIsActive))
            return QLX_PASS(error);
    return nullptr;
}

// Differs from the activity: with mAllowAbsent and mDisableWhenAbsent both false, a missing
// parameter makes the handler inactive but does not disable the view.
bool CUIParamUpdateHandler::slotsForceDisabled()
{
    for (auto& node : mSlots) {
        const CUIParamSlot& slot = node.value;
        if (!slot.countsForActivity)
            continue;
        if (!slot.param) {
            if (mAllowAbsent)
                continue;
            if (mDisableWhenAbsent)
                return true;
            continue;
        }
        if (mDisableWhenInactive && !slot.param->checkActive()) {
            if (mIsLogging) {
                CParamBridge* bridge = slot.param->getBridge();
                log("param %s is inactive", bridge ? narrowForDebugLog(bridge->getFullName()).c_str() : "");
            }
            return true;
        }
    }
    return false;
}

CUIParam* CUIParamUpdateHandler::findUIParam(std::int32_t slotId) const
{
    // Inactivity hides all slots, even a filled one that does not count, so callers must expect
    // null at any time.
    if (!mIsNamedSlotMode || !mIsActive)
        return nullptr;
    const auto* node = mSlots.find(slotId);
    return node ? node->value.param : nullptr;
}

void CUIParamUpdateHandler::log(const char* format, ...) const
{
    // vsnprintf cuts longer messages to 1023 characters plus the terminator. Callers test
    // mIsLogging first, which also spares them building the arguments.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    writeDebugLog(line);
}

} // namespace qlx
