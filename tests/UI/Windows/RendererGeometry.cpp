// The renderer's geometry events without a native window: the position published as it is known,
// the scale modes.
#include "UI/Windows/CWindowRenderer.h"

#include "support/ObjectTestSupport.h"

namespace qlx {
namespace {

using objecttest::ensureCreator;
using objecttest::takeFirstLine;

// Adds a single renderer under the root, and each test sets its fields directly. No native window
// is ever made for it.
class RendererGeometry : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureCreator("ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers);
        renderer = static_cast<CWindowRenderer*>(add(root, "window", "ui:window-renderer"));
    }
    CWindowRenderer* renderer = nullptr;
};

TEST_F(RendererGeometry, AWindowWithoutNativeWindowPublishesWhatItKnows)
{
    // Four different values show which field each attribute comes from: "actual-x" and "actual-y"
    // from the window origin, "x" and "y" from the position.
    renderer->mWindowOriginX = 12;
    renderer->mWindowOriginY = -4;
    renderer->mPosX = 30;
    renderer->mPosY = 40;
    EXPECT_EQ(takeFirstLine(renderer->runEvent("update-actual-pos-timer")), "");
    // The timer event publishes nothing without a native window, so the attribute is still empty.
    // The origin event below does publish, from the stored fields.
    EXPECT_EQ(renderer->getAttrString("actual-x").toUtf8(), "");
    EXPECT_EQ(takeFirstLine(renderer->runEvent("update-window-origin")), "");
    EXPECT_EQ(renderer->getAttrDouble("actual-x"), 12);
    EXPECT_EQ(renderer->getAttrDouble("actual-y"), -4);
    EXPECT_EQ(renderer->getAttrDouble("x"), 30);
    EXPECT_EQ(renderer->getAttrDouble("y"), 40);
}

TEST_F(RendererGeometry, ScaleModes)
{
    const struct {
        const char* mode; // null: absent
        const char* error;
        bool isScaleChanged;
    } cases[] = {{"1", "", false}, {"2", "", true}, {"0", "Invalid mode.", false}, {"3", "Invalid mode.", false},
                 {nullptr, "Invalid mode.", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode ? test.mode : "absent");
        // One renderer serves all the cases, so the flag left by mode 2 must be cleared before the
        // next mode is judged.
        renderer->mIsScaleChanged = false;
        CAttrMap parameters;
        // The null case leaves the parameter out altogether, which must give the same error as a
        // mode out of range.
        if (test.mode)
            parameters.valueFor("mode").setText(test.mode);
        EXPECT_EQ(takeFirstLine(renderer->runEvent("update-window-scale", parameters)), test.error);
        EXPECT_EQ(renderer->mIsScaleChanged, test.isScaleChanged);
    }
    // An embedded main window has no stored position to restore after the change.
    renderer->mIsMainWindow = true;
    renderer->mIsEmbedded = true;
    renderer->mIsScaleChanged = false;
    CAttrMap parameters;
    parameters.valueFor("mode").setInt(2);
    EXPECT_EQ(takeFirstLine(renderer->runEvent("update-window-scale", parameters)), "");
    EXPECT_FALSE(renderer->mIsScaleChanged);
}

TEST_F(RendererGeometry, ConstrainAndBoundsAskForThePullIn)
{
    EXPECT_EQ(takeFirstLine(renderer->runEvent("constrain-window")), "");
    EXPECT_TRUE(renderer->mIsConstrained);
    // Cleared again so that the second event has to set the flag itself.
    renderer->mIsConstrained = false;
    CAttrMap parameters;
    parameters.valueFor("is-winsize").setText("true");
    EXPECT_EQ(takeFirstLine(renderer->runEvent("update-window-bounds", parameters)), "");
    EXPECT_TRUE(renderer->mIsConstrained);
}

} // namespace
} // namespace qlx
