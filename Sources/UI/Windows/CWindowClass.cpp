/*
 * Registers the native window classes for visible windows and event bridges, and unregisters them
 * when the single instance is destroyed. initWindowClasses passes the program's prefix to init,
 * which builds each full name and records whether this instance did the registering. The
 * destructor relies on those flags and names.
 */
#include "UI/Windows/CWindowClass.h"

#include "Core/Objects/CUIEventBridge.h"
#include "Core/Text/NumberText.h"
#include "Platform/MessageLoop.h"
#include "UI/Windows/CWindowProc.h"

namespace qlx {

namespace {

// The maker, the product word and "app", each followed by a blank.

CFlexString wideName(const CFlexString& prefix, const char* suffix)
{
    CFlexString name = CFlexString::initWide(0);
    name.append(prefix);
    name.append(CFlexString(suffix));
    return name;
}

// 0 when registered now, kErrorClassExists when someone else did, else the error.
int registerClass(const CFlexString& name, WindowProc procedure, uint32_t style, ECursorShape cursor)
{
    // The local string keeps the buffer behind c_str alive throughout the call.
    const std::string utf8Name = name.toUtf8();
    return registerWindowClass({utf8Name.c_str(), procedure, style, cursor});
}

} // namespace

CWindowClass& CWindowClass::instance()
{
    static CWindowClass sInstance;
    return sInstance;
}

CErrorChain* CWindowClass::init(const CFlexString& prefix)
{
    mUIClassName = wideName(prefix, "UIWindow");
    // CS_OWNDC gives each window a device context of its own; CS_DBLCLKS makes double-click
    // messages arrive.
    const int uiError = registerClass(mUIClassName, uiWindowProc, CS_OWNDC | CS_DBLCLKS, ECursorShape::arrow);
    if (uiError != 0 && uiError != kErrorClassExists)
        return QLX_ERROR("@qlxstr_CWindowClass_init_RegClassError Unable to register window class '%1' (error %2).",
                         mUIClassName, formatInt(uiError));
    // Keeps an earlier true: a repeated init with the same prefix gets kErrorClassExists, yet the
    // class still belongs to this instance.
    mIsUIClassRegistered = mIsUIClassRegistered || uiError == 0;

    mBridgeClassName = wideName(prefix, "Bridge");
    const int bridgeError = registerClass(mBridgeClassName, CUIEventBridge::windowProc, 0, ECursorShape::none);
    // On failure the first class stays registered and flagged, so the destructor still removes it.
    if (bridgeError != 0 && bridgeError != kErrorClassExists)
        return QLX_ERROR(
            "@qlxstr_CWindowClass_init_RegBridgeClassError Unable to register bridge window class '%1' (error %2).",
            mBridgeClassName, formatInt(bridgeError));
    mIsBridgeClassRegistered = mIsBridgeClassRegistered || bridgeError == 0;
    return nullptr;
}

CWindowClass::~CWindowClass()
{
    if (mIsUIClassRegistered)
        (void)unregisterWindowClass(mUIClassName.toUtf8().c_str());
    if (mIsBridgeClassRegistered)
        (void)unregisterWindowClass(mBridgeClassName.toUtf8().c_str());
}

CErrorChain* initWindowClasses()
{
    if (CErrorChain* error = CWindowClass::instance().init(CFlexString(kClassNamePrefix)))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
