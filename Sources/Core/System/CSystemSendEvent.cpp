// CSystem::sendEvent: posting a message to a window of another thread through the message loop.
#include "Core/System/CSystem.h"

#include "Core/Errors/CErrorChain.h"
#include "Platform/MessageLoop.h"

namespace qlx {

CErrorChain* CSystem::sendEvent(WindowHandle window, uint32_t message, int32_t parameter)
{
    if (const int errorCode = postMessage(window, message, 0, parameter))
        return QLX_ERROR("@qlxstr_CSystem_sendEvent_PostMessage Post message error %1.", errorCode);
    return nullptr;
}

} // namespace qlx
