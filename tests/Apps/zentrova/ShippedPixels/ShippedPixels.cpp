// The run of the program's application that makes the windows of the checks and draws them.
#include "ShippedPixels.h"

#include "Apps/zentrova/InterfaceScale.h"
#include "Audio/ParamTestSupport.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Platform/MessageLoop.h"
#include "Platform/WindowMessages.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Layout/CViewArea.h"

#include "support/ErrorText.h"
#include "support/MemoryWindows.h"

#include <gtest/gtest.h>

namespace shippedpixels {

using namespace qlx;
using testsupport::takeFirstLine;

namespace {

// A registered check. An empty templateName stands for the main window, which the tree already
// holds.
struct SWindowCheck {
    std::string name;
    std::string templateName;
    std::function<void(CWindow&)> check;
};

std::vector<SWindowCheck>& windowChecks()
{
    // A local static is built on first use, so checks can register from the static initialisers of
    // other source files, whatever order those run in.
    static std::vector<SWindowCheck> checks;
    return checks;
}

// The native windows of the run, kept in memory.
CFakeNativeWindows& memoryWindows()
{
    // One shared object: the test runs the application on it, and draw() looks up the painted
    // window in the same one.
    static CFakeNativeWindows windows;
    return windows;
}

// Every check on a tree of its own, its window made where the program makes it.
CErrorChain* runWindowChecks(CCommandLine&)
{
    for (const SWindowCheck& entry : windowChecks()) {
        SCOPED_TRACE(entry.name + " " + entry.templateName);
        // Set before the tree is made, because a check may leave another scale behind; the
        // screenshot notice check ends at 1.75.
        apptest::setInterfaceScale(1.0);
        CObject* root = nullptr;
        if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
            return error;
        CObject* main = root->findObject("ui.main-window");
        CObject* made = main;
        if (!entry.templateName.empty())
            if (CErrorChain* error = main->createChild(made, CFlexString(entry.templateName.c_str()), "window", true,
                                                       nullptr, nullptr)) {
                ADD_FAILURE() << takeFirstLine(error);
                // With no view there is no renderer either, so the branch below reports a missing
                // window, the tree is destroyed and the loop goes on to the next check.
                made = nullptr;
            }
        auto* view = dynamic_cast<CView*>(made);
        auto* renderer = view ? dynamic_cast<CWindowRenderer*>(view->findObject(view->getAttrString("window"))) : nullptr;
        if (renderer && renderer->mWindowHandle) {
            // Holds references into the tree, so it must not outlive this block: the tree is
            // destroyed right after it.
            CWindow window(*view, *renderer);
            entry.check(window);
        } else {
            ADD_FAILURE() << "no window opened";
        }
        CObject::destroyObject(root);
    }
    apptest::setInterfaceScale(1.0);
    return nullptr;
}

} // namespace

// Returns true so that a namespace-scope constant can be initialised with the call, which is what
// registers the check.
bool addWindowCheck(const char* name, const char* templateName, std::function<void(CWindow&)> check)
{
    windowChecks().push_back({name, templateName, std::move(check)});
    return true;
}

// The timer event lets the renderer draw, then WM_PAINT puts the result on the native window, so
// the order matters. The returned pixels are the caller's own, and pictures from before and after
// a change can be compared.
Shown CWindow::draw() const
{
    EXPECT_EQ(takeFirstLine(mRenderer.runEvent("render-timer")), "");
    const auto handle = WindowHandle(mRenderer.mWindowHandle);
    sendMessage(handle, WM_PAINT, 0, 0);
    const CFakeNativeWindows::CWindow* native = memoryWindows().find(handle);
    if (!native) {
        ADD_FAILURE() << "no native window";
        return {};
    }
    return {native->pixels, native->rect.width, native->rect.height, native->rect.x, native->rect.y};
}

// Bitmap pixels become screen pixels by the root's scale record and the window's origin: with an
// origin of 100 and a factor of 1.25, x = 50 becomes 162.5. The fraction is kept here, while
// pressButton cuts it to 162.
void CWindow::movePointer(double x, double y, bool isButtonDown) const
{
    const double toScreen = mRoot.mArea->getScaleRecord()[1];
    CAttrMap move;
    move.valueFor("x").setDouble(mRenderer.mWindowOriginX + x * toScreen);
    move.valueFor("y").setDouble(mRenderer.mWindowOriginY + y * toScreen);
    move.valueFor("is-button-l").setInt(isButtonDown ? 1 : 0);
    EXPECT_EQ(takeFirstLine(mRenderer.runEvent("mouse-move", move)), "");
}

void CWindow::click(double x, double y, bool isDoubleClick) const
{
    pressButton(x, y, true, isDoubleClick);
    pressButton(x, y, false);
}

// The double-click flag goes out with a press only, and is-button-l gives the button's state after
// the event, so a release carries 0 for both.
void CWindow::pressButton(double x, double y, bool isDown, bool isDoubleClick) const
{
    const double toScreen = mRoot.mArea->getScaleRecord()[1];
    CAttrMap press;
    press.valueFor("x").setInt(int(mRenderer.mWindowOriginX + x * toScreen));
    press.valueFor("y").setInt(int(mRenderer.mWindowOriginY + y * toScreen));
    press.valueFor("button").setInt('L');
    press.valueFor("is-button-down").setInt(isDown);
    press.valueFor("is-double-click").setInt(isDown && isDoubleClick);
    press.valueFor("is-button-l").setInt(isDown);
    EXPECT_EQ(takeFirstLine(mRenderer.runEvent("mouse-button", press)), "");
}

// The layout follows the new scale and the drawing follows the layout, so callers can read boxes
// straight after this returns null. An error stops it before the drawing.
CErrorChain* CWindow::rescale(double scale) const
{
    if (CErrorChain* error = apptest::rescaleWindow(mRenderer, scale))
        return error;
    if (CErrorChain* error = mRoot.mArea->updateLayout())
        return error;
    draw();
    return nullptr;
}

// Depth first, each match before the matches below it. The search goes on beneath a match, but a
// child that is not a view is passed over with all it holds.
std::vector<CView*> findViews(CView& view, const std::function<bool(CView&)>& test)
{
    std::vector<CView*> found;
    for (CObject* child : view.getChildren())
        if (auto* childView = dynamic_cast<CView*>(child)) {
            if (test(*childView))
                found.push_back(childView);
            const std::vector<CView*> below = findViews(*childView, test);
            found.insert(found.end(), below.begin(), below.end());
        }
    return found;
}

void dragSliderKnob(CWindow& window, CSimpleSlider& slider, double x, double y)
{
    window.draw();
    // Read once, after the draw and before the press: the steps run along a straight line from
    // this start, not from the moving knob. From 100 to 300 they go 110, 120 and on to 300, where
    // the button is released.
    const double knobX = slider.getThumbX(), knobY = slider.getThumbY();
    window.movePointer(knobX, knobY);
    window.pressButton(knobX, knobY, true);
    for (int step = 1; step <= 20; ++step) {
        window.movePointer(knobX + (x - knobX) * step / 20, knobY + (y - knobY) * step / 20, true);
        testsupport::dispatchWaitingMessages();
        window.draw();
    }
    window.pressButton(x, y, false);
}

testsupport::Ink freeTypeInk(const char* face, double emPixels, const std::string& text)
{
    return testsupport::freeTypeInk(std::string(ZENTROVA_DEJAVU_DIR "/") + face, emPixels, text);
}

void expectTextDrawn(const Shown& shown, const CView& view, const char* face, double emPixels, const std::string& text,
                     double scale)
{
    const CAreaRect& box = view.mArea->getTotalRect();
    const int x0 = int(box.x), y0 = int(box.y), x1 = int(box.x + box.width), y1 = int(box.y + box.height);
    // Shown::at checks no bounds, so a box outside the picture has to stop the check before a
    // pixel is read.
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= shown.width && y1 <= shown.height) << "the text's view lies outside";
    ASSERT_GT(box.width, 0) << "the text's view has no room";
    // The background colour is sampled two pixels inside the right edge at half height, for
    // example at x = 208 in a box ending at 210. This needs text that stops short of that edge,
    // which the last expectation tests.
    const uint32_t ground = shown.at(x1 - 2, (y0 + y1) / 2);
    const testsupport::Ink drawn = testsupport::findInk(shown.pixels, shown.width, x0, y0, x1, y1, ground);
    // For 14.4 pixels an em FreeType draws at 28.8. At scale 1.75 its ink is then multiplied by
    // 0.875, so 600 pixels become 525, and the drawn width may differ by 2 + 78.75 pixels.
    const testsupport::Ink reference = freeTypeInk(face, emPixels * kDesignScale, text);
    ASSERT_FALSE(drawn.isEmpty()) << "no text drawn";
    const double toScale = scale / kDesignScale;
    const double width = (reference.right - reference.left) * toScale;
    EXPECT_NEAR(drawn.right - drawn.left, width, 2 + 0.15 * width) << "the text is cut or misdrawn";
    EXPECT_NEAR(drawn.bottom - drawn.top, (reference.bottom - reference.top) * toScale, 1 + scale);
    EXPECT_LT(drawn.right, x1 - 1) << "the text reaches its view's edge";
}

TEST(ShippedPixels, TheWindowsDrawWhatTheirUsersMeet)
{
    paramtest::TempAppData appData;
    // The checks report through gtest as they run; the zero covers the application's own run,
    // which ends early when a tree cannot be made.
    EXPECT_EQ(testsupport::runOnMemoryWindows(memoryWindows(), runWindowChecks), 0);
}

} // namespace shippedpixels
