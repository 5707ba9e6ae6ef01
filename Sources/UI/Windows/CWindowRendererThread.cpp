/*
 * Lets a worker thread share a render pass by draining pending sectors.
 */
#include "UI/Windows/CWindowRendererThread.h"

#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

CErrorChain* CWindowRendererThread::run()
{
    while (mRenderer.renderNextSector()) {
    }
    return nullptr;
}

} // namespace qlx
