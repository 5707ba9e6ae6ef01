// A walk of the real program's windows under a real pointer, with the program's own cursor hides
// and shows counted by a library preloaded into it: every slider and scroll bar of the settings
// window and the colour editor dragged along and dragged off itself before the release, after
// which the cursor is shown again and the next drag moves the control; a click on the third row
// the scrolled colour list shows picks that row; and each window, once closed, leaves every button
// of the windows still open in the look it had at rest.
#include "RoadFixture.h"
#include "TargetPaths.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include <X11/Xlib.h>

using namespace zentrova_test;

namespace {

const ViewName kSettingsButton{"", ".c.buttons.settings"};
const std::vector<ViewName> kMainButtons{{"", ".c.view1.frame.input-file.browse"},
                                         {"", ".c.view1.frame.output-file.browse"},
                                         kBatchButton,
                                         kSettingsButton,
                                         kPerform};

const std::string kGlobalTemplate = "ui:win-global-settings";
const ViewName kInterfaceOpener{kGlobalTemplate, ".buttons.interface"};
const ViewName kGlobalCloser{kGlobalTemplate, ".buttons.close"};
const std::vector<ViewName> kGlobalSliders{{kGlobalTemplate, ".mouse-wheel-precision.slider"},
                                           {kGlobalTemplate, ".shift-key-precision.slider"},
                                           {kGlobalTemplate, ".drag-precision.slider"}};

const std::string kInterfaceTemplate = "ui:win-settings";
const ViewName kEditorOpener{kInterfaceTemplate, ".color-scheme.edit"};
const ViewName kInterfaceCloser{kInterfaceTemplate, ".buttons.close"};
const std::vector<ViewName> kInterfaceButtons{kEditorOpener,
                                              kInterfaceCloser,
                                              {kInterfaceTemplate, ".whatsnew.open"},
                                              {kInterfaceTemplate, ".update-check.check"}};

const std::string kNotesTemplate = "ui:win-whatsnew";
const ViewName kNotesOpener{kInterfaceTemplate, ".whatsnew.open"};
const ViewName kNotesCloser{kNotesTemplate, ".buttons.close"};

const std::string kEditorTemplate = "ui:uicolor-editor";
const ViewName kColours{kEditorTemplate, ".picker.color-selector.list"};
const ViewName kColoursBar{kEditorTemplate, ".picker.color-selector.list.scroller-v.bar"};
const ViewName kEditorCloser{kEditorTemplate, ".window-title.close"};
const std::vector<ViewName> kEditorSliders{
    {kEditorTemplate, ".picker.color-editor.color-frame.brightness-slider.slider"},
    {kEditorTemplate, ".picker.color-editor.color-frame.contrast-slider.slider"},
    {kEditorTemplate, ".picker.color-editor.color-frame.opacity-slider.slider"}};

// Where a control's thumb is along its axis, in pixels from the control's leading edge: the middle
// of the run of columns (rows for a vertical control) that differ from the ground across much of
// the control's thickness (a round thumb too). The ground is the commonest colour of the control's first line along
// the axis, which the thumb crosses only for its own width. -1 when no thumb shows.
double thumbAt(const std::vector<uint32_t>& pixels, int width, int height, bool isVertical)
{
    const int length = isVertical ? height : width, thickness = isVertical ? width : height;
    auto at = [&](int along, int across) {
        return pixels[isVertical ? std::size_t(along) * width + across : std::size_t(across) * width + along];
    };
    std::map<uint32_t, int> counts;
    for (int along = 0; along < length; ++along)
        ++counts[at(along, 1)];
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double sum = 0;
    int found = 0;
    for (int along = 0; along < length; ++along) {
        int differing = 0;
        for (int across = 0; across < thickness; ++across)
            differing += at(along, across) != ground;
        if (differing * 10 > thickness * 4) {
            sum += along;
            ++found;
        }
    }
    return found ? sum / found : -1;
}

class WalkPointerRoad : public ConversionRoad {
protected:
    void SetUp() override
    {
        ConversionRoad::SetUp();
        mCursorCalls = mHome.path() / "cursor-calls";
    }
    // The program's hides minus its shows so far.
    int hiddenCount() const
    {
        std::ifstream calls(mCursorCalls);
        const std::string marks{std::istreambuf_iterator<char>(calls), std::istreambuf_iterator<char>()};
        return int(std::count(marks.begin(), marks.end(), 'h') - std::count(marks.begin(), marks.end(), 's'));
    }
    // The pointer off every window, in the screen's far corner.
    void pointerAway()
    {
        const Screen* screen = DefaultScreenOfDisplay(mDisplay);
        xdotool({"mousemove", std::to_string(screen->width - 2), std::to_string(screen->height - 2)});
    }
    // The thumb of a slider or a scroll bar on screen, as the window shows it now.
    double thumbOf(Window window, const ViewName& control, bool isVertical) const
    {
        const Rect shown = geometry(mDisplay, window), box = viewOnScreen(window, control);
        // As many columns and rows as viewPixels takes.
        const int width = int(box.x - shown.x + box.width) - int(box.x - shown.x);
        const int height = int(box.y - shown.y + box.height) - int(box.y - shown.y);
        const std::vector<uint32_t> pixels = viewPixels(window, control);
        if (width < 3 || height < 3 || pixels.size() != std::size_t(width) * std::size_t(height))
            return -1;
        return thumbAt(pixels, width, height, isVertical);
    }
    // A drag of the control's thumb along its axis (away from the nearer end), in steps; with
    // isLeaving the pointer leaves the control across its axis before the release. Expects the
    // thumb moved and the cursor shown again.
    void dragThumb(Window window, const ViewName& control, bool isVertical, bool isLeaving)
    {
        SCOPED_TRACE(control.path + (isLeaving ? " (leaving)" : ""));
        const Rect box = viewOnScreen(window, control);
        const double thumb = thumbOf(window, control, isVertical);
        ASSERT_GE(thumb, 0) << "no thumb shows";
        const double length = isVertical ? box.height : box.width;
        const int direction = thumb < length / 2 ? 1 : -1;
        int x = int(box.x + (isVertical ? box.width / 2 : thumb)),
            y = int(box.y + (isVertical ? thumb : box.height / 2));
        std::vector<std::string> steps{"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"};
        for (int step = 0; step < 3; ++step) {
            (isVertical ? y : x) += 8 * direction;
            steps.insert(steps.end(), {"sleep", "0.05", "mousemove", std::to_string(x), std::to_string(y)});
        }
        if (isLeaving) {
            (isVertical ? x : y) += isVertical ? -int(box.width) - 60 : int(box.height) + 60;
            steps.insert(steps.end(), {"sleep", "0.05", "mousemove", std::to_string(x), std::to_string(y)});
        }
        steps.insert(steps.end(), {"sleep", "0.05", "mouseup", "1"});
        xdotool(steps);
        // The program takes the release in its own time, and on a busy machine that can be long
        // after xdotool returned: the release shows the cursor again, and a render pass after it
        // shows the moved thumb. Its pointer jump back to where the drag began comes before the
        // show, so the pointer is sent away once the show was seen.
        EXPECT_TRUE(waitFor([&] { return hiddenCount() == 0; })) << "the cursor stays hidden";
        pointerAway();
        EXPECT_TRUE(waitFor([&] { return std::abs(thumbOf(window, control, isVertical) - thumb) > 3; }))
            << "the drag did not move the thumb";
    }
    void dragEveryWay(Window window, const std::vector<ViewName>& controls, bool isVertical)
    {
        for (const ViewName& control : controls)
            for (const bool isLeaving : {true, false})
                dragThumb(window, control, isVertical, isLeaving);
    }

    // A window's buttons as they look at rest, the pointer away.
    void keepRestLooks(Window window, const std::vector<ViewName>& buttons)
    {
        pointerAway();
        for (const ViewName& button : buttons)
            mRestLooks[button] = {window, viewPixels(window, button)};
    }
    // Every kept button of a window still open, but the openers of open windows and the buttons
    // that another window covers (their pixels are that window's), at rest.
    void expectRestLooks(const std::vector<ViewName>& openers, const std::string& closed)
    {
        pointerAway();
        for (const auto& [button, kept] : mRestLooks) {
            if (std::any_of(openers.begin(), openers.end(),
                            [&](const ViewName& opener) { return !(opener < button) && !(button < opener); }))
                continue;
            const Rect box = viewOnScreen(kept.first, button);
            if (std::any_of(mOpenWindows.begin(), mOpenWindows.end(), [&](Window other) {
                    const Rect over = geometry(mDisplay, other);
                    return other != kept.first && over.x < box.x + box.width && box.x < over.x + over.width
                        && over.y < box.y + box.height && box.y < over.y + over.height;
                }))
                continue;
            // A button the pointer left a moment ago may still be on its way back to rest.
            EXPECT_TRUE(waitFor([&] { return viewPixels(kept.first, button) == kept.second; }))
                << button.window << button.path << " is not at rest after " << closed << " closed";
        }
    }
    void forgetRestLooks(const std::string& windowTemplate)
    {
        std::erase_if(mRestLooks, [&](const auto& entry) { return entry.first.window == windowTemplate; });
    }
    Window openBy(Window from, const ViewName& opener, const std::string& caption)
    {
        clickView(from, opener);
        const Window window = waitForWindowNamed(caption);
        if (window) {
            waitForSteadyGeometry(window);
            mOpenWindows.push_back(window);
        }
        return window;
    }
    void closeBy(Window window, const ViewName& closer, const std::string& caption)
    {
        clickView(window, closer);
        EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, caption).empty(); }, std::chrono::seconds(5)))
            << caption << " did not close";
        forgetRestLooks(closer.window);
        std::erase(mOpenWindows, window);
    }

    std::filesystem::path mCursorCalls;
    std::map<ViewName, std::pair<Window, std::vector<uint32_t>>> mRestLooks;
    std::vector<Window> mOpenWindows; // opened by the walk, the newest last
};

TEST_F(WalkPointerRoad, DragsGiveTheCursorBackAndLooksReturnToRest)
{
    std::vector<ViewName> views{kMain,
                                {kGlobalTemplate, ""},
                                {kInterfaceTemplate, ""},
                                {kEditorTemplate, ""},
                                {kNotesTemplate, ""},
                                kInterfaceOpener,
                                kGlobalCloser,
                                kColours,
                                kColoursBar,
                                kEditorCloser,
                                kNotesCloser};
    for (const auto* group : {&kMainButtons, &kGlobalSliders, &kInterfaceButtons, &kEditorSliders})
        views.insert(views.end(), group->begin(), group->end());
    std::sort(views.begin(), views.end());
    views.erase(std::unique(views.begin(), views.end(), [](auto& a, auto& b) { return !(a < b) && !(b < a); }),
                views.end());
    FontMetrics font;
    mBoxes = layOutViews(mServer.displayName(), views, "", &font);
    ASSERT_EQ(mBoxes.size(), views.size());
    launchProgram({"/usr/bin/env", "LD_PRELOAD=" + std::string(targetpaths::kCursorCountLibrary),
                   "ZENTROVA_CURSOR_COUNT=" + mCursorCalls.string()},
                  {});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keepRestLooks(mMainWindow, kMainButtons);

    const Window settings = openBy(mMainWindow, kSettingsButton, "Settings");
    ASSERT_NE(settings, 0u);
    keepRestLooks(settings, {kInterfaceOpener, kGlobalCloser});
    dragEveryWay(settings, kGlobalSliders, false);
    saveScreenshot(mDisplay, settings, roadShot("pointer", "settings-dragged"));

    const Window interface = openBy(settings, kInterfaceOpener, "Interface");
    ASSERT_NE(interface, 0u);
    keepRestLooks(interface, kInterfaceButtons);
    const Window editor = openBy(interface, kEditorOpener, "UI Color Editor");
    ASSERT_NE(editor, 0u);
    keepRestLooks(editor, {kEditorCloser});
    dragEveryWay(editor, {kColoursBar}, true);

    // The colour list scrolled by the wheel, then its third row shown clicked: the rows that
    // change their look (the pointer away) are the one picked and the one left.
    const Rect list = viewOnScreen(editor, kColours);
    xdotool(
        {"mousemove", std::to_string(list.centreX()), std::to_string(list.centreY()), "click", "--repeat", "4", "5"});
    pointerAway();
    const std::vector<uint32_t> before = viewPixels(editor, kColours);
    const double rowHeight = std::ceil(font.ascent + font.descent);
    const int clickY = int(list.y + 2.5 * rowHeight);
    clickAt(int(list.x + 30), clickY);
    pointerAway();
    const int stride = int(list.width);
    const int row = clickY - int(list.y);
    const bool isPickedRowChanged = waitFor([&] {
        const std::vector<uint32_t> after = viewPixels(editor, kColours);
        return !std::equal(before.begin() + std::ptrdiff_t(row) * stride,
                           before.begin() + std::ptrdiff_t(row + 1) * stride, after.begin() + std::ptrdiff_t(row) * stride);
    });
    EXPECT_TRUE(isPickedRowChanged) << "the row under the pointer was not picked";
    saveScreenshot(mDisplay, editor, roadShot("pointer", "colour-picked"));

    closeBy(editor, kEditorCloser, "UI Color Editor");
    expectRestLooks({kSettingsButton, kInterfaceOpener}, "the colour editor");
    const Window notes = openBy(interface, kNotesOpener, "What's New");
    ASSERT_NE(notes, 0u);
    closeBy(notes, kNotesCloser, "What's New");
    expectRestLooks({kSettingsButton, kInterfaceOpener}, "the release notes");
    closeBy(interface, kInterfaceCloser, "Interface");
    expectRestLooks({kSettingsButton}, "Interface");
    closeBy(settings, kGlobalCloser, "Settings");
    expectRestLooks({}, "Settings");

    // The editor's sliders last: they change the colours, and so every look.
    const Window settingsAgain = openBy(mMainWindow, kSettingsButton, "Settings");
    ASSERT_NE(settingsAgain, 0u);
    const Window interfaceAgain = openBy(settingsAgain, kInterfaceOpener, "Interface");
    ASSERT_NE(interfaceAgain, 0u);
    const Window editorAgain = openBy(interfaceAgain, kEditorOpener, "UI Color Editor");
    ASSERT_NE(editorAgain, 0u);
    dragEveryWay(editorAgain, kEditorSliders, false);
    saveScreenshot(mDisplay, editorAgain, roadShot("pointer", "editor-dragged"));
    closeBy(editorAgain, kEditorCloser, "UI Color Editor");
    closeBy(interfaceAgain, kInterfaceCloser, "Interface");
    closeBy(settingsAgain, kGlobalCloser, "Settings");
    EXPECT_EQ(hiddenCount(), 0);
    closeProgram();
}

} // namespace
