// The render pass of RenderPass.h in tests: each pass's errors fail the test.
#pragma once

#include "support/RenderPass.h"

#include <gtest/gtest.h>

namespace testsupport {

class CTestRenderPass : public CRenderPass {
public:
    using CRenderPass::CRenderPass;

    void run(int threadCount = 1)
    {
        for (const std::string& error : takeErrors())
            ADD_FAILURE() << error;
        CRenderPass::run(threadCount);
        for (const std::string& error : takeErrors())
            ADD_FAILURE() << error;
    }
};

} // namespace testsupport
