// The window renderer's keys: editing shortcuts translated into the codes text views act on, and
// every key delivered to the one key-focus view of the application.
#include "UI/Windows/CWindowRenderer.h"

#include "Core/Objects/CAttrMap.h"
#include "UI/Text/EKeyCode.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

namespace {

// Zero doubles as the "no key" result: sendKeyEvent stops on it, so an incoming key code of 0 is
// dropped as well.
constexpr int32_t kDropped = 0;
// Codes between the navigation keys and the modifiers that no key gives.
constexpr int32_t kUnusedCode1 = 0xE00F;
constexpr int32_t kUnusedCode2 = 0xE010;

// Works as an allow list: with Ctrl held, a key not named here gives kDropped, so Ctrl+B never
// reaches the focus view.
int32_t translateCtrlKey(int32_t keyCode, bool isShift)
{
    switch (keyCode) {
    case 'A': case 'a': return keySelectAll;
    case 'C': case 'c': case keyInsert: return keyCopy;
    case 'V': case 'v': return keyPaste;
    case 'X': case 'x': return keyCut;
    case 'Y': case 'y': return keyRedo;
    // Shift matters only for Z in this switch; the other shortcuts give the same code with or
    // without it.
    case 'Z': case 'z': return isShift ? keyRedo : keyUndo;
    // Word-wise editing is the receiver's business.
    case keyDelete: case keyBackspace: case keyHome: case keyEnd: case keyLeft: case keyRight: return keyCode;
    default: return kDropped;
    }
}

} // namespace

int32_t CWindowRenderer::translateKeyCode(int32_t keyCode, bool isCtrl, bool isShift)
{
    // Ctrl goes first because the Shift rules below test its result. Ctrl+Shift+Insert has already
    // become a copy here and stays one, while Shift+Insert alone still matches and becomes a
    // paste.
    if (isCtrl)
        keyCode = translateCtrlKey(keyCode, isShift);
    if (isShift && keyCode == keyInsert)
        keyCode = keyPaste;
    else if (isShift && keyCode == keyUndo)
        keyCode = keyRedo;
    return keyCode == kUnusedCode1 || keyCode == kUnusedCode2 ? kDropped : keyCode;
}


CErrorChain* CWindowRenderer::onKeyPress(CAttrMap& parameters)
{
    CWindowSharedData* sharedData = getSharedData();
    // The shared modifier state is updated before the blocked test, so it stays current even while
    // this window refuses keys.
    if (sharedData)
        sharedData->getHIDInfo().updateModifiers(parameters);
    if (getAttrBool("is-blocked"))
        return nullptr;
    if (CErrorChain* error = sendKeyEvent(parameters, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onKeyRelease(CAttrMap& parameters)
{
    CWindowSharedData* sharedData = getSharedData();
    if (sharedData)
        sharedData->getHIDInfo().updateModifiers(parameters);
    if (getAttrBool("is-blocked"))
        return nullptr;
    if (CErrorChain* error = sendKeyEvent(parameters, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::sendKeyEvent(CAttrMap& parameters, bool isPress)
{
    const bool isAlt = parameters.valueFor("is-alt").getBool();
    const bool isCtrl = parameters.valueFor("is-ctrl").getBool();
    const bool isShift = parameters.valueFor("is-shift").getBool();
    // The modifiers come from this very event, so a release may carry another code than its press:
    // if Ctrl is let go before C, the press was keyCopy and the release is the plain letter.
    const int32_t keyCode = translateKeyCode(parameters.valueFor("keycode").getInt(), isCtrl, isShift);
    if (keyCode == kDropped)
        return nullptr;
    CWindowSharedData* sharedData = getSharedData();
    CView* focus = sharedData ? sharedData->getKeyFocusView() : nullptr;
    if (!focus || focus->isDisabledInTree())
        return nullptr;
    // The view gets a fresh map with the translated code, and the caller's map keeps the raw one.
    // The modifiers pass unchanged: Ctrl+C arrives as keyCopy with "is-ctrl" still 1.
    CAttrMap key;
    key.valueFor("is-alt").setInt(isAlt);
    key.valueFor("is-ctrl").setInt(isCtrl);
    key.valueFor("is-shift").setInt(isShift);
    key.valueFor("keycode").setInt(keyCode);
    if (CErrorChain* error = focus->runEvent(isPress ? "key-press" : "key-release", key))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CWindowRenderer::onChangeKeyFocus(CAttrMap& parameters)
{
    CWindowSharedData* sharedData = getSharedData();
    if (!sharedData)
        return nullptr;
    // A name that leads to no CView gives null here, and null is what onFocusLost passes to take
    // the focus away.
    auto* view = dynamic_cast<CView*>(findObject(parameters.valueFor("key-focus-view").getText()));
    if (CErrorChain* error = sharedData->setKeyFocusView(view, parameters.valueFor("is-tab").getBool()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CWindowRenderer::armFocusLostGuard()
{
    constexpr double kKeyboardOpeningSeconds = 0.2;
    // The deadline is on the shared clock: armed at 10.0, a loss at 10.1 is ignored and one at
    // 10.3 takes effect. Arming again replaces the deadline.
    if (CWindowSharedData* sharedData = getSharedData())
        mFocusLostGuardTime = sharedData->getCurrentTime() + kKeyboardOpeningSeconds;
}

CErrorChain* CWindowRenderer::onFocusLost()
{
    CWindowSharedData* sharedData = getSharedData();
    // A guard time of 0 or less counts as not armed. An ignored loss does not disarm the guard, so
    // further losses before the deadline are ignored too.
    if (!sharedData || (mFocusLostGuardTime > 0 && sharedData->getCurrentTime() <= mFocusLostGuardTime))
        return nullptr;
    if (CErrorChain* error = sharedData->setKeyFocusView(nullptr, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
