// CWindowRendererThread: the job a borrowed worker thread runs during one render pass: it draws
// pending sectors of its renderer's window until none is left. Owns nothing; made per pass and
// deleted when the pass releases its threads. Never reports an error.
#pragma once

#include "Core/System/CWorkerThread.h"

namespace qlx {

class CWindowRenderer;

class CWindowRendererThread : public CWorkerThread {
public:
    explicit CWindowRendererThread(CWindowRenderer& renderer) : mRenderer(renderer) {}

    [[nodiscard]] CErrorChain* run() override;

private:
    CWindowRenderer& mRenderer;
};

} // namespace qlx
