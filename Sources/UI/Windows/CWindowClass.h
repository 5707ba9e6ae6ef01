// CWindowClass: the two window classes of the program, registered once at start-up: "UIWindow"
// for every visible window (procedure uiWindowProc) and "Bridge" for the hidden handles of the
// event bridges. One process-wide instance; start-up thread, before any window exists.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"

namespace qlx {

class CWindowClass {
public:
    static CWindowClass& instance();

    // Registers prefix + "UIWindow" (CS_OWNDC, CS_DBLCLKS, arrow cursor) and prefix + "Bridge". A
    // name registered already is accepted and left to whoever registered it.
    [[nodiscard]] CErrorChain* init(const CFlexString& prefix);
    // Unregisters the classes this instance registered, UIWindow first.
    ~CWindowClass();

    // The full class names, valid for the life of the process once init ran.
    const CFlexString& getUIClassName() const { return mUIClassName; }
    const CFlexString& getBridgeClassName() const { return mBridgeClassName; }

    CWindowClass() = default;
    CWindowClass(const CWindowClass&) = delete;
    CWindowClass& operator=(const CWindowClass&) = delete;

private:
    CFlexString mUIClassName;
    CFlexString mBridgeClassName;
    bool mIsUIClassRegistered = false;
    bool mIsBridgeClassRegistered = false;
};

// The start-up step of a program with a user interface: the window classes under the program's
// prefix.
// The program's prefix of every native class name it registers.
inline constexpr char kClassNamePrefix[] = "Quenlar zentrova app ";

[[nodiscard]] CErrorChain* initWindowClasses();

} // namespace qlx
