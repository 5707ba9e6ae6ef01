// The program's windows made from its data set on native windows kept in memory, for the checks of
// what they draw: a window's pixels as its renderer puts them on the native window, the pointer
// moved over it as the window procedure reports a user's moves, and its interface scale set as the
// Interface settings set it. Every check runs in the one run of the program's application.
#pragma once

#include "Core/Objects/CObject.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"

#include "support/TextInk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qlx {
class CSimpleSlider;
}

namespace shippedpixels {

// The scales the interface-scale drop-down offers.
inline constexpr double kScales[] = {0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75};

// The memory windows' monitor.
inline constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

// The scale the program's glyphs are made at.
inline constexpr double kDesignScale = 2.0;

// The windows that show a hint line: the main window ("") and the templates of the others.
inline constexpr const char* kWindowsWithHintLine[] = {"",
                                                       "ui:win-settings",
                                                       "ui:process-manager-window",
                                                       "ui:batch-window",
                                                       "ui:win-message",
                                                       "ui:win-confirmation",
                                                       "ui:win-error-message"};

// The windows that hold sliders: Settings and the colour editor.
inline constexpr const char* kWindowsWithSliders[] = {"ui:win-global-settings", "ui:uicolor-editor"};

// The pixels of a window as shown, row by row (0xXXRRGGBB).
struct Shown {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    int x = 0, y = 0; // the window's place on the screen
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x] & 0xFFFFFF; }
};

// A window of the program: its root view and its renderer.
class CWindow {
public:
    CWindow(qlx::CView& root, qlx::CWindowRenderer& renderer) : mRoot(root), mRenderer(renderer) {}
    qlx::CView& root() const { return mRoot; }
    qlx::CWindowRenderer& renderer() const { return mRenderer; }
    // What changed drawn and put on the native window.
    Shown draw() const;
    // The pointer moved to (x, y) of the window's bitmap, the left button held or not, as the
    // window procedure reports it.
    void movePointer(double x, double y, bool isButtonDown = false) const;
    // A click of the left button at (x, y) of the window's bitmap (a double click's second one),
    // as the window procedure reports it.
    void click(double x, double y, bool isDoubleClick = false) const;
    // The left button pressed (isDown) or released at (x, y) of the window's bitmap.
    void pressButton(double x, double y, bool isDown, bool isDoubleClick = false) const;
    // The scale stored as the Interface settings store it, and the window laid out and drawn at it.
    [[nodiscard]] qlx::CErrorChain* rescale(double scale) const;

private:
    qlx::CView& mRoot;
    qlx::CWindowRenderer& mRenderer;
};

// A check of a window made from its template under the main window ("" for the main window
// itself), on a tree of its own.
bool addWindowCheck(const char* name, const char* templateName, std::function<void(CWindow&)> check);

// The views below view (itself left out) for which test holds, in the tree's order.
std::vector<qlx::CView*> findViews(qlx::CView& view, const std::function<bool(qlx::CView&)>& test);

// The slider's knob pressed where it is drawn, dragged to (x, y) of the window in steps, the
// window drawn after each, and released there.
void dragSliderKnob(CWindow& window, qlx::CSimpleSlider& slider, double x, double y);

// FreeType's drawing of text in the named DejaVu face at emPixels pixels an em: its ink.
testsupport::Ink freeTypeInk(const char* face, double emPixels, const std::string& text);

// The ink of text in the view's box of the shown window against FreeType's drawing of it in the
// named DejaVu face, emPixels an em at scale 1. The program's glyphs are made at kDesignScale and
// drawn scaled, so FreeType draws them at that scale too, its ink scaled alike: as high within a
// pixel or two, all of it inside the box, and as wide within 15 % (the program's advances, rounded
// at the scale, pack a line up to 14 % closer than FreeType's below scale 1, some 3 % above).
void expectTextDrawn(const Shown& shown, const qlx::CView& box, const char* face, double emPixels,
                     const std::string& text, double scale);

} // namespace shippedpixels
