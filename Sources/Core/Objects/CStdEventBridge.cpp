// CStdEventBridge: the tree object of a thread's event bridge.
#include "Core/Objects/CStdEventBridge.h"

#include "Core/Objects/CUIEventBridge.h"
#include "Platform/Thread.h"

namespace qlx {

CStdEventBridge::CStdEventBridge() : mUIBridge(new CUIEventBridge(*this))
{
    setOwnBridge(mUIBridge, currentThreadId());
}

CStdEventBridge::~CStdEventBridge()
{
    delete mUIBridge;
}

CObject* CStdEventBridge::create()
{
    return new CStdEventBridge;
}

void CStdEventBridge::release()
{
    mUIBridge->unregisterBridge();
    CObject::release();
}

CErrorChain* CStdEventBridge::handleBridgedEvent(CAttrMap& parameters)
{
    CObject* recipient = findObject(parameters.valueFor("listener").getText());
    if (!recipient || parameters.valueFor("listener-id").getInt() != recipient->getObjectId())
        return nullptr; // gone, or its name now belongs to a newer object
    // A copy: the handler may change the list.
    const CFlexString handlerName = parameters.valueFor("listener-proc").getText();
    if (CErrorChain* error = recipient->runEvent(handlerName, parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
