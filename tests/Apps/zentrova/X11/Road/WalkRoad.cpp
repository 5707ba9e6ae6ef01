// A walk through every window of the real program, as a user takes it: the program built with its
// debug log in a file, a fresh settings folder, stand-ins for the browser opener and the dialog
// programs first on PATH, and an audio file of the run's own. From the main window it opens the
// settings, the interface settings, the colour editor, the schemes, the release notes, a message
// of a failed start, the batch window and the process manager of a small batch; it hovers and
// clicks their controls, opens every drop-down and picks an item, and closes each window by its
// glyph or Close button. No hover may change a window's caption, and the debug log must end
// without a line of an error chain. The main window's title is compared with FreeType's drawing of
// it at the scales 1 and 1.5 that the interface-scale drop-down picks. At 100 %, 150 % and 85 % (a
// scale stored in the settings, the program started again) the Interface window's hint is drawn
// in its hint line as FreeType draws it, the line's jump moves no other view, and a screenshot of
// each window is saved.
#include "BuildPaths.h"
#include "RoadFixture.h"
#include "TargetPaths.h"

#include "support/TextInk.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

// After gtest and our headers: Xlib's macros (None, Bool) clash with their names.
#include <X11/Xlib.h>

using namespace zentrova_test;

namespace {

const ViewName kTitle{"", ".title-bar.title"};
const ViewName kMainClose{"", ".title-bar.close"};
const ViewName kSettings{"", ".c.buttons.settings"};
const ViewName kOutRate{"", ".c.view1.view2.frame1.view4.out-sample-rate.readout"};
const ViewName kBandwidths{"", ".c.view1.view2.frame1.view6.bandwidth.object0"};
const std::vector<ViewName> kMainControls{{"", ".c.view1.frame.input-file.browse"},
                                          {"", ".c.view1.frame.output-file.browse"},
                                          kRateList,
                                          kDepths,
                                          kBandwidths,
                                          kOutRate,
                                          kBatchButton,
                                          kSettings,
                                          kPerform};

const std::string kGlobal = "ui:win-global-settings";
const ViewName kGlobalWindow{kGlobal, ""};
const ViewName kGlobalTitle{kGlobal, ".title"};
const ViewName kWheelSlider{kGlobal, ".mouse-wheel-precision.slider"};
const ViewName kRate60{kGlobal, ".frames-per-second.frame-rate.button4"};
const ViewName kTabletMode{kGlobal, ".tablet-mode.check"};
const ViewName kInterfaceButton{kGlobal, ".buttons.interface"};
const ViewName kGlobalClose{kGlobal, ".buttons.close"};

const std::string kInterface = "ui:win-settings";
const ViewName kInterfaceWindow{kInterface, ""};
const ViewName kInterfaceTitle{kInterface, ".title"};
const ViewName kUpdateCheck{kInterface, ".update-check.check"};
const ViewName kScale{kInterface, ".scale.selector"};
const ViewName kScaleToScreen{kInterface, ".scale.use-screen"};
const ViewName kSchemePicker{kInterface, ".color-scheme.selector"};
const ViewName kEdit{kInterface, ".color-scheme.edit"};
const ViewName kWhatsNew{kInterface, ".whatsnew.open"};
const ViewName kNextProduct{kInterface, ".products.next"};
const ViewName kInterfaceClose{kInterface, ".buttons.close"};
const ViewName kReleaseNotes{kInterface, ".whatsnew.label"};
const ViewName kHintLabel{kInterface, ".hint-line.window-status.label"};
// Every view of the Interface window that has a hint, with its hint.
const std::vector<std::pair<ViewName, std::string>> kHints{
    {kUpdateCheck, "Opens software's version check page in the web browser."},
    {{kInterface, ".color-scheme-file.load"}, "Loads a colour scheme file and applies it."},
    {{kInterface, ".color-scheme-file.save"}, "Saves the current colours as a colour scheme file."}};

const std::string kEditor = "ui:uicolor-editor";
const ViewName kEditorWindow{kEditor, ""};
const ViewName kEditorTitle{kEditor, ".window-title.title"};
const ViewName kColourList{kEditor, ".picker.color-selector.list"};
const ViewName kWebColour{kEditor, ".picker.color-editor.color-frame.tone-editor.editbox.readout"};
const ViewName kSchemesButton{kEditor, ".window-title.schemes"};
const ViewName kEditorClose{kEditor, ".window-title.close"};

const ViewName kNotesWindow{"ui:win-whatsnew", ""};
const ViewName kNotesTitle{"ui:win-whatsnew", ".title"};
const ViewName kNotesClose{"ui:win-whatsnew", ".buttons.close"};
const ViewName kBatchWindowBox{"ui:batch-window", ""};
const ViewName kBatchClose{"ui:batch-window", ".title-bar.close"};
const ViewName kBatchTitle{"ui:batch-window", ".title-bar.title"};
const ViewName kMessageTitle{kMessage.window, ".title"};
const std::string kManager = "ui:process-manager-window";
const ViewName kManagerTitle{kManager, ".title-bar.title"};
// The windows of the walk that have a hint line, each by its title, where the pointer rests.
const std::vector<ViewName> kHintLineWindows{kTitle, kMessageTitle, kInterfaceTitle, kBatchTitle, kManagerTitle};
const double kScales[] = {0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75};
// The shipped schemes' list holds Gray, Slate, Moss, Rust and Plum; the walk goes on in Moss once
// it picked it.
constexpr int kSchemeCount = 5, kMoss = 2;

void writeScript(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

using testsupport::findInk;
using testsupport::Ink;

// FreeType's drawing of text in the title font (DejaVu Sans Bold, 19 pixels an em at scale 1) at
// the scale: its ink.
Ink freeTypeInk(const std::string& text, double scale)
{
    return testsupport::freeTypeInk(ZENTROVA_DEJAVU_DIR "/DejaVuSans-Bold.ttf", 19 * scale, text);
}

class WalkRoad : public ConversionRoad {
protected:
    // The view's box on screen in a window made from its template at the scale (by default the
    // window's width over its laid-out width): its laid-out box at scale 1 scaled, kept at the
    // distance of the window's nearer edges, as a window sized to its content (a message, the
    // process manager) keeps it.
    Rect place(Window window, const ViewName& view, double scale = 0) const
    {
        const Rect& laidOut = mBoxes.at({view.window, ""});
        const Rect& box = mBoxes.at(view);
        const Rect actual = geometry(mDisplay, window);
        const double factor = scale > 0 ? scale : actual.width / laidOut.width;
        const auto along = [&](double start, double length, double laidOutLength, double actualLength) {
            return start + length / 2 > laidOutLength / 2 ? actualLength - (laidOutLength - start) * factor
                                                          : start * factor;
        };
        return {actual.x + along(box.x, box.width, laidOut.width, actual.width),
                actual.y + along(box.y, box.height, laidOut.height, actual.height), box.width * factor,
                box.height * factor};
    }
    void click(Window window, const ViewName& view, double scale = 0)
    {
        const Rect box = place(window, view, scale);
        clickAt(box.centreX(), box.centreY());
    }
    // Moves the pointer over each view, then checks that every window kept its caption.
    void hover(Window window, const std::vector<ViewName>& views)
    {
        std::vector<std::string> moves;
        for (const ViewName& view : views) {
            const Rect box = place(window, view);
            moves.insert(moves.end(),
                         {"mousemove", std::to_string(box.centreX()), std::to_string(box.centreY()), "sleep", "0.15"});
        }
        xdotool(moves);
        expectCaptions();
    }
    // Opens a window by a click on view and waits for it under its caption.
    Window open(Window from, const ViewName& view, const std::string& caption, const std::string& name)
    {
        click(from, view);
        const Window window = waitForWindowNamed(caption);
        if (window) {
            mCaptions[window] = caption;
            waitForSteadyGeometry(window);
            saveScreenshot(mDisplay, window, roadShot("walk", name));
        }
        return window;
    }
    // Closes a window by a click on view (its glyph or Close button) and waits until it is gone.
    void close(Window window, const ViewName& view, double scale = 0)
    {
        const std::string caption = mCaptions[window];
        click(window, view, scale);
        EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, caption).empty(); }, std::chrono::seconds(5)))
            << caption << " did not close";
        mCaptions.erase(window);
    }
    void expectCaptions()
    {
        for (const auto& [window, caption] : mCaptions)
            EXPECT_EQ(windowName(mDisplay, window), caption) << "a hover changed the caption";
    }
    // A drop-down of a window opened and its item picked: the list's rows share its height alike.
    void pick(Window window, const ViewName& dropDown, int item, int itemCount, const std::string& name)
    {
        // The windows opened so far are popups too; the list is the one that comes.
        const std::vector<Window> before = popupWindows(mDisplay);
        const auto newPopup = [&] {
            for (Window popup : popupWindows(mDisplay))
                if (std::find(before.begin(), before.end(), popup) == before.end())
                    return popup;
            return Window(0);
        };
        click(window, dropDown);
        Window popup = 0;
        ASSERT_TRUE(waitFor([&] { return (popup = newPopup()) != 0; }, std::chrono::seconds(5))) << name;
        waitForSteadyGeometry(popup);
        saveScreenshot(mDisplay, popup, roadShot("walk", name));
        const Rect list = geometry(mDisplay, popup);
        clickAt(int(list.x + list.width / 2), int(std::lround(list.y + (item + 0.5) * list.height / itemCount)));
        EXPECT_TRUE(waitFor([&] { return newPopup() == 0; }, std::chrono::seconds(5))) << name;
    }
    // Drags the window by its title and expects it moved by as much, its size kept.
    void drag(Window window, const ViewName& title, int dx, int dy)
    {
        const Rect before = geometry(mDisplay, window);
        const Rect from = place(window, title);
        const int x = int(from.x) + 6, y = from.centreY(); // where the title's text begins
        std::vector<std::string> steps{"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"};
        for (int step = 1; step <= 4; ++step)
            steps.insert(
                steps.end(),
                {"sleep", "0.05", "mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)});
        steps.insert(steps.end(), {"sleep", "0.05", "mouseup", "1"});
        xdotool(steps);
        const Rect after = geometry(mDisplay, window);
        EXPECT_EQ(after.x - before.x, dx) << title.window << title.path;
        EXPECT_EQ(after.y - before.y, dy) << title.window << title.path;
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
    // The main window's title against FreeType's at the scale: the ink's size within a pixel per
    // scale unit, its left edge at the title's left.
    void expectTitleAsFreeTypeDraws(double scale)
    {
        waitForSteadyGeometry(mMainWindow);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Rect window = geometry(mDisplay, mMainWindow);
        const std::vector<uint32_t> pixels = windowPixels(mDisplay, mMainWindow);
        const Rect& box = mBoxes.at(kTitle);
        const int stride = int(window.width);
        const int x0 = int(box.x * scale), y0 = int(box.y * scale);
        const int x1 = int((box.x + box.width) * scale), y1 = int((box.y + box.height) * scale);
        const Ink shown = findInk(pixels, stride, x0, y0, x1, y1, pixels[std::size_t(y0) * stride + x1 - 1]);
        const Ink drawn = freeTypeInk("zentrova sample-rate converter", scale);
        ASSERT_FALSE(shown.isEmpty()) << "no title at scale " << scale;
        // The embedded font is made at scale 2 and rescaled: its advances round apart from
        // FreeType's over a long line by a pixel every twenty or so.
        EXPECT_NEAR(shown.right - shown.left, drawn.right - drawn.left, 2 + 0.05 * (drawn.right - drawn.left))
            << "width at scale " << scale;
        EXPECT_NEAR(shown.bottom - shown.top, drawn.bottom - drawn.top, 1 + scale) << "height at scale " << scale;
        EXPECT_NEAR(shown.left - x0, drawn.left, 1 + scale) << "left edge at scale " << scale;
    }

    // The pointer moved, given the fixture's time for the program's next pass to be shown.
    void moveTo(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }
    // The Interface window's hint line at the scale: each hint, its view hovered, drawn in the
    // line as FreeType draws its text (the program's glyphs are made at scale 2, FreeType's ink is
    // scaled alike); its ink is what the hover changed in the line, so that a scheme's shaded
    // ground counts for none.
    void expectHints(Window interface, double scale, const std::string& name)
    {
        const Rect notes = place(interface, kReleaseNotes);
        moveTo(notes.centreX(), notes.centreY());
        const std::vector<uint32_t> blank = windowPixels(mDisplay, interface);
        for (const auto& [view, hint] : kHints) {
            const Rect hovered = place(interface, view);
            moveTo(hovered.centreX(), hovered.centreY());
            std::vector<uint32_t> change = windowPixels(mDisplay, interface);
            ASSERT_EQ(change.size(), blank.size());
            for (std::size_t index = 0; index < change.size(); ++index) {
                uint32_t difference = 0;
                for (int shift : {0, 8, 16})
                    difference |=
                        uint32_t(std::abs(int(change[index] >> shift & 255) - int(blank[index] >> shift & 255)))
                        << shift;
                change[index] = difference;
            }
            const Rect shown = geometry(mDisplay, interface);
            const Rect label = place(interface, kHintLabel);
            const int x0 = int(label.x - shown.x), y0 = int(label.y - shown.y);
            const Ink drawn =
                findInk(change, int(shown.width), x0, y0, int(x0 + label.width), int(y0 + label.height), 0);
            const Ink reference = testsupport::freeTypeInk(ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf", 24, hint);
            if (view.path == kUpdateCheck.path)
                saveScreenshot(mDisplay, interface, roadShot("walk", "interface-hint-" + name));
            if (drawn.isEmpty()) {
                ADD_FAILURE() << "no hint shown at " << name << " for " << view.path;
                continue;
            }
            const double width = (reference.right - reference.left) * scale / 2;
            EXPECT_NEAR(drawn.right - drawn.left, width, 2 + 0.15 * width) << view.path << "'s hint at " << name;
            EXPECT_NEAR(drawn.bottom - drawn.top, (reference.bottom - reference.top) * scale / 2, 1 + scale)
                << view.path << "'s hint at " << name;
        }
    }
    // The pointer brought from the window's title onto its hint line, which jumps to the top of its
    // layer, then from the title onto it there, which sends it back to the bottom: each time
    // nothing of the window changes but the rows of the line's two places (no other view moved),
    // and the line shows at its new place. A line found at the top (a list closed over it sends it
    // up) is sent down first. The line is left at the bottom, the pointer at the left of its top
    // place, where no control lies.
    void expectHintLineMovesNoView(Window window, const ViewName& title, double scale, const std::string& name)
    {
        const Rect shown = geometry(mDisplay, window);
        // The title's left part, where its text begins, lies at the window's top whatever its size.
        const Rect& titleBox = mBoxes.at(title);
        const int restX = int(shown.x + (titleBox.x + 6) * scale);
        const int restY = int(shown.y + (titleBox.y + titleBox.height / 2) * scale);
        const double layerTop = shown.y + mBoxes.at({title.window, ".hint-line"}).y * scale;
        const Rect line = place(window, {title.window, ".hint-line.window-status"}, scale);
        const int topX = int(line.x + 3 * scale), topY = int(layerTop + line.height / 2);
        // The line's place at the top: its height from the layer's top edge, which the layout rounds
        // at the scale a pixel or two from the unscaled box, and at most up to its place at the
        // bottom (in a message window the layer holds the buttons' row and the line's room alone).
        const int bottomFrom = int(line.y - shown.y) - 1;
        const int topFrom = int(layerTop - shown.y) - 2;
        const int topTo = std::min(bottomFrom, int(std::ceil(layerTop - shown.y + 2 * line.height)));
        const std::size_t width = std::size_t(shown.width);
        struct Changes {
            int top = 0, bottom = 0, elsewhere = 0, firstX = -1, firstY = -1;
        };
        // The changes of the window's pixels from the pointer at the title to the pointer at (x, y).
        const auto changesOfAMoveTo = [&](int x, int y) {
            moveTo(restX, restY);
            const std::vector<uint32_t> before = windowPixels(mDisplay, window);
            moveTo(x, y);
            const std::vector<uint32_t> after = windowPixels(mDisplay, window);
            Changes found;
            for (std::size_t index = 0; index < after.size() && after.size() == before.size(); ++index) {
                const int y = int(index / width);
                if (after[index] == before[index])
                    continue;
                if (y >= topFrom && y < topTo)
                    ++found.top;
                else if (y >= bottomFrom)
                    ++found.bottom;
                else if (found.elsewhere++ == 0)
                    found.firstX = int(index % width), found.firstY = y;
            }
            return found;
        };
        Changes up = changesOfAMoveTo(line.centreX(), line.centreY());
        if (up.top == 0) {
            moveTo(topX, topY);
            up = changesOfAMoveTo(line.centreX(), line.centreY());
        }
        saveScreenshot(mDisplay, window, roadShot("walk", name + "-hint-line-up"));
        const Changes down = changesOfAMoveTo(topX, topY);
        for (const auto& [jump, where] : {std::pair(up, "up"), std::pair(down, "down")})
            EXPECT_EQ(jump.elsewhere, 0) << "pixels of " << name << " changed when its hint line jumped " << where
                                         << ", the first at (" << jump.firstX << ", " << jump.firstY << ")";
        EXPECT_GT(up.top, 0) << name << "'s hint line did not jump up";
        EXPECT_GT(down.bottom, 0) << name << "'s hint line did not jump down";
    }

    // The main window's drop-downs opened and their items picked (those picked first), and a failed
    // start's message, its hint line checked, closed by its button.
    void walkMainWindow(double scale, const std::string& prefix)
    {
        pick(mMainWindow, kRateList, 6, 13, prefix + "rates");
        pick(mMainWindow, kDepths, 4, 6, prefix + "depths");
        pick(mMainWindow, kBandwidths, 3, 5, prefix + "bandwidths");
        expectHintLineMovesNoView(mMainWindow, kTitle, scale, prefix + "main");
        click(mMainWindow, kOutRate);
        xdotool({"type", "0"});
        xdotool({"key", "Return"});
        const Window message = open(mMainWindow, kPerform, "Output samplerate is invalid", prefix + "message");
        ASSERT_NE(message, 0u);
        expectHintLineMovesNoView(message, kMessageTitle, scale, prefix + "message");
        // The message is sized to its text: its Close button by its distance to the nearer edges.
        close(message, kMessageClose, scale);
        click(mMainWindow, kOutRate);
        xdotool({"type", "48000"});
        xdotool({"key", "Return"});
    }
    // The scale picked from the Interface window's list: the main window takes its width.
    void pickScale(Window interface, int item, const std::string& shot)
    {
        pick(interface, kScale, item, 7, shot);
        EXPECT_TRUE(waitFor(
            [&] { return std::abs(geometry(mDisplay, mMainWindow).width - std::round(560 * kScales[item])) <= 1; },
            std::chrono::seconds(5)))
            << "the main window at " << kScales[item];
    }
    // The schemes closed by their button. Their template lies in the editor's body, out of the
    // layout's reach: their "Close" by its place in the 520-unit window.
    void closeSchemes(Window schemes)
    {
        const Rect box = geometry(mDisplay, schemes);
        const double unit = box.width / 520;
        clickAt(int(box.x + box.width - 52 * unit), int(box.y + box.height - 24 * unit));
        EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, "Colour Schemes").empty(); }, std::chrono::seconds(5)));
        mCaptions.erase(schemes);
    }
    // The batch window, its hint line checked, and the process manager of its batch, held by Pause
    // (the walk's input is long enough for the click to land while its job runs) for its screenshot
    // and its hint line, then cancelled; the batch window dragged and its controls hovered first
    // when isUsed.
    void walkBatch(double scale, const std::string& prefix, bool isUsed = false)
    {
        const Window batch = open(mMainWindow, kBatchButton, "Batch processing", prefix + "batch");
        ASSERT_NE(batch, 0u);
        if (isUsed) {
            drag(batch, kBatchTitle, -20, 25);
            hover(batch, {kBatchStart, kBatchClose});
        }
        expectHintLineMovesNoView(batch, kBatchTitle, scale, prefix + "batch");
        click(batch, kBatchStart);
        const Window manager = waitForWindowNamed("Batch Processing");
        ASSERT_NE(manager, 0u);
        click(manager, kPause, scale);
        ASSERT_NE(batchManager(), 0u) << "the job ended before Pause held it";
        mCaptions[manager] = "Batch Processing";
        waitForSteadyGeometry(manager);
        saveScreenshot(mDisplay, manager, roadShot("walk", prefix + "manager"));
        expectHintLineMovesNoView(manager, kManagerTitle, scale, prefix + "manager");
        click(manager, kCancel, scale);
        EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(20)));
        mCaptions.erase(manager);
        close(batch, kBatchClose);
    }
    // Every window of the walk opened at the scale from the main window, each one's screenshot
    // saved and its hint line checked; the scale of item nextScale picked at the end.
    void walkWindowsAt(double scale, const std::string& tag, int nextScale)
    {
        const std::string prefix = tag + "-";
        walkMainWindow(scale, prefix);
        walkBatch(scale, prefix);
        const Window settings = open(mMainWindow, kSettings, "Settings", prefix + "settings");
        ASSERT_NE(settings, 0u);
        const Window interface = open(settings, kInterfaceButton, "Interface", prefix + "interface");
        ASSERT_NE(interface, 0u);
        expectHints(interface, scale, tag);
        expectHintLineMovesNoView(interface, kInterfaceTitle, scale, prefix + "interface");
        pick(interface, kSchemePicker, kMoss, kSchemeCount, prefix + "schemes-list");
        const Window notes = open(interface, kWhatsNew, "What's New", prefix + "whatsnew");
        ASSERT_NE(notes, 0u);
        close(notes, kNotesClose);
        const Window editor = open(interface, kEdit, "UI Color Editor", prefix + "editor");
        ASSERT_NE(editor, 0u);
        const Window schemes = open(editor, kSchemesButton, "Colour Schemes", prefix + "schemes");
        ASSERT_NE(schemes, 0u);
        closeSchemes(schemes);
        close(editor, kEditorClose);
        pickScale(interface, nextScale, prefix + "scales");
        close(interface, kInterfaceClose);
        close(settings, kGlobalClose);
    }
    // The program started with the input, its main window found.
    void startWalkedProgram(const std::vector<std::string>& environment, const std::string& input)
    {
        std::vector<std::string> entries = environment;
        mProgram = startProgram({targetpaths::kLoggedProgram, input}, pointers(entries).data());
        ASSERT_GT(mProgram.pid, 0);
        std::vector<Window> mains;
        ASSERT_TRUE(waitFor([&] { return !(mains = windowsNamed(mDisplay, "zentrova")).empty(); }));
        mMainWindow = mains.front();
        mMainBox = geometry(mDisplay, mMainWindow);
        mCaptions[mMainWindow] = "zentrova";
    }
    // The main window closed by its glyph, which ends the program cleanly; its debug log holds no
    // line of an error chain.
    void endWalkedProgram()
    {
        click(mMainWindow, kMainClose);
        const ChildResult ended =
            collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
        mProgram = {};
        mCaptions.clear();
        EXPECT_EQ(ended.exitCode, 0) << ended.errors;
        std::ifstream log(targetpaths::kWalkLog);
        std::stringstream lines;
        lines << log.rdbuf();
        ASSERT_FALSE(lines.str().empty()) << "the program wrote no debug log";
        const std::regex location(R"(\( -?[0-9]+ \)( // .*)?\r?$)");
        std::string faults;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, location))
                faults += line + "\n";
        EXPECT_EQ(faults, "") << "lines of error chains in the debug log";
    }

    std::map<Window, std::string> mCaptions;
};

TEST_F(WalkRoad, EveryWindowIsWalkedFromTheMainWindow)
{
    const std::filesystem::path home = mHome.path();
    const std::string input = home / "music/walk.wav";
    // Long enough that Pause lands while the batch's job of it runs.
    writeInput(input, 2 * kLongFrames);
    std::filesystem::create_directories(home / "bin");
    writeScript(home / "bin/xdg-open", "echo \"$*\" >> \"$HOME/opened-urls\"\n");
    writeScript(home / "bin/zenity",
                "case \"$*\" in *--directory*) echo \"$HOME/music\" ;;\n"
                "*--save*) echo \"$HOME/music/walk-out.wav\" ;; *) echo \"$HOME/music/walk.wav\" ;; esac\n");
    // The log's folder in the build is made by the test command; a walk run by itself makes it.
    std::filesystem::create_directories(std::filesystem::path(targetpaths::kWalkLog).parent_path());
    std::filesystem::remove(targetpaths::kWalkLog);

    std::vector<ViewName> views{
        kMain,           kTitle,           kMainClose,    kMessage,         kMessageClose,   kRateList,
        kBatchButton,    kBatchStart,      kGlobalWindow, kGlobalTitle,     kWheelSlider,    kRate60,
        kTabletMode,     kInterfaceButton, kGlobalClose,  kInterfaceWindow, kInterfaceTitle, kScale,
        kScaleToScreen,  kSchemePicker,    kEdit,         kWhatsNew,        kUpdateCheck,    kNextProduct,
        kInterfaceClose, kEditorWindow,    kEditorTitle,  kColourList,      kWebColour,      kSchemesButton,
        kEditorClose,    kNotesWindow,     kNotesTitle,   kNotesClose,      kBatchWindowBox, kBatchTitle,
        kBatchClose,     kReleaseNotes,    kHintLabel,    kMessageTitle,    kManagerTitle,   kPause,
        kCancel,         {kManager, ""}};
    for (const ViewName& title : kHintLineWindows)
        views.insert(views.end(), {{title.window, ".hint-line"}, {title.window, ".hint-line.window-status"}});
    for (const auto& hinted : kHints)
        views.push_back(hinted.first);
    views.insert(views.end(), kMainControls.begin() + 2, kMainControls.end());
    views.insert(views.end(), kMainControls.begin(), kMainControls.begin() + 2);
    std::sort(views.begin(), views.end());
    views.erase(std::unique(views.begin(), views.end(),
                            [](const ViewName& a, const ViewName& b) { return !(a < b) && !(b < a); }),
                views.end());
    mBoxes = layOutViews(mServer.displayName(), views);
    ASSERT_EQ(mBoxes.size(), views.size());

    std::vector<std::string> environment = programEnvironment(mServer.displayName(), home.string());
    for (std::string& entry : environment)
        if (entry.rfind("PATH=", 0) == 0)
            entry = "PATH=" + (home / "bin").string() + ":" + entry.substr(5);
    const auto started = std::chrono::steady_clock::now();
    startWalkedProgram(environment, input);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    saveScreenshot(mDisplay, mMainWindow, roadShot("walk", "main"));
    // A button's ground: a column inside its right end, where no caption reaches.
    const auto buttonGround = [&](const ViewName& button) {
        const std::vector<uint32_t> all = windowPixels(mDisplay, mMainWindow);
        const Rect box = mBoxes.at(button);
        std::vector<uint32_t> column;
        for (int y = int(box.y) + 4; y < int(box.y + box.height) - 4; ++y)
            column.push_back(all[std::size_t(y) * std::size_t(geometry(mDisplay, mMainWindow).width)
                                 + std::size_t(box.x + box.width - 6)]);
        return column;
    };
    expectTitleAsFreeTypeDraws(1);

    // The main window: every control hovered, every drop-down opened and an item picked, a failed
    // start's message closed by its button.
    hover(mMainWindow, kMainControls);
    walkMainWindow(1, "");
    drag(mMainWindow, kTitle, 40, -30);
    mMainBox = geometry(mDisplay, mMainWindow);

    // Settings: a slider dragged, a rate clicked, a switch toggled twice.
    const Window settings = open(mMainWindow, kSettings, "Settings", "settings");
    ASSERT_NE(settings, 0u);
    drag(settings, kGlobalTitle, -40, 20);
    hover(settings, {kWheelSlider, kRate60, kTabletMode, kInterfaceButton, kGlobalClose});
    const Rect slider = place(settings, kWheelSlider);
    xdotool({"mousemove", std::to_string(slider.centreX()), std::to_string(slider.centreY()), "mousedown", "1",
             "mousemove_relative", "--", "20", "0", "mousemove_relative", "--", "20", "0", "mouseup", "1"});
    click(settings, kRate60);
    click(settings, kTabletMode);
    click(settings, kTabletMode);
    saveScreenshot(mDisplay, settings, roadShot("walk", "settings-used"));

    // Interface: every scale picked shows the main window at that scale; 150 % and 100 % are
    // compared with FreeType.
    const Window interface = open(settings, kInterfaceButton, "Interface", "interface");
    ASSERT_NE(interface, 0u);
    drag(interface, kInterfaceTitle, 30, 30);
    expectHints(interface, 1, "100");
    expectHintLineMovesNoView(interface, kInterfaceTitle, 1, "interface");
    hover(interface,
          {kScale, kScaleToScreen, kSchemePicker, kEdit, kWhatsNew, kUpdateCheck, kNextProduct, kInterfaceClose});
    // The update check opens the version-check page and shows the date beside its button.
    click(interface, kUpdateCheck);
    EXPECT_TRUE(waitFor(
        [&] {
            std::ifstream opened(home / "opened-urls");
            std::string url;
            return std::getline(opened, url) && url.find("update-check") != std::string::npos;
        },
        std::chrono::seconds(5)))
        << "the version-check page was not opened";
    saveScreenshot(mDisplay, interface, roadShot("walk", "interface-checked"));
    // Every scale, 100 % last, at which the windows the Interface window reaches are walked.
    for (const int item : {0, 1, 3, 4, 6, 5, 2})
        pickScale(interface, item, "scales-each");
    click(interface, kScaleToScreen);
    click(interface, kScaleToScreen);
    click(interface, kNextProduct);
    pick(interface, kSchemePicker, kMoss, kSchemeCount, "schemes-list");

    // The colour editor: the list scrolled and a colour picked, a web colour typed, a bank made
    // and named in the schemes, each window closed by its glyph or button.
    const Window editor = open(interface, kEdit, "UI Color Editor", "editor");
    ASSERT_NE(editor, 0u);
    drag(editor, kEditorTitle, -30, -20);
    hover(editor, {kColourList, kWebColour, kSchemesButton, kEditorClose});
    const Rect list = place(editor, kColourList);
    xdotool(
        {"mousemove", std::to_string(list.centreX()), std::to_string(list.centreY()), "click", "--repeat", "6", "5"});
    clickAt(list.centreX(), list.centreY());
    saveScreenshot(mDisplay, editor, roadShot("walk", "editor-scrolled"));
    click(editor, kWebColour);
    xdotool({"type", "6a7a8a"});
    xdotool({"key", "BackSpace", "key", "b", "key", "Return"});
    const Window schemes = open(editor, kSchemesButton, "Colour Schemes", "schemes");
    ASSERT_NE(schemes, 0u);
    // Their "New" by its place in the 520-unit window, as their "Close".
    const Rect schemesBox = geometry(mDisplay, schemes);
    clickAt(int(schemesBox.x + 44 * schemesBox.width / 520), int(schemesBox.y + 219 * schemesBox.width / 520));
    xdotool({"type", "Walk"});
    xdotool({"key", "Return"});
    saveScreenshot(mDisplay, schemes, roadShot("walk", "schemes-new-bank"));
    closeSchemes(schemes);
    close(editor, kEditorClose);

    const Window notes = open(interface, kWhatsNew, "What's New", "whatsnew");
    ASSERT_NE(notes, 0u);
    drag(notes, kNotesTitle, 20, 20);
    hover(notes, {kNotesClose});
    close(notes, kNotesClose);
    // The walk goes on at 150 %; the title is compared once the windows have closed (the main
    // window's pixels under them are not its own).
    pickScale(interface, 5, "scales");
    close(interface, kInterfaceClose);
    close(settings, kGlobalClose);
    expectTitleAsFreeTypeDraws(1.5);
    saveScreenshot(mDisplay, mMainWindow, roadShot("walk", "main-150"));
    walkWindowsAt(1.5, "150", 2);
    expectTitleAsFreeTypeDraws(1);
    saveScreenshot(mDisplay, mMainWindow, roadShot("walk", "main-after-settings"));
    EXPECT_EQ(buttonGround(kSettings), buttonGround(kBatchButton)) << "the Settings button kept its hover look";

    // The batch window and the process manager of a one-file batch.
    walkBatch(1, "", true);
    expectCaptions();
    endWalkedProgram();

    // Again at 85 %, a scale between those of the list, as a scale stored in the settings.
    storeLocalSetting(home / ".config", "ui-scale-usesr", "false");
    storeLocalSetting(home / ".config", "ui-scale", "0.85");
    std::filesystem::remove(targetpaths::kWalkLog);
    startWalkedProgram(environment, input);
    EXPECT_TRUE(waitFor([&] { return std::abs(geometry(mDisplay, mMainWindow).width - std::round(560 * 0.85)) <= 1; },
                        std::chrono::seconds(5)))
        << "the main window at 0.85";
    waitForSteadyGeometry(mMainWindow);
    saveScreenshot(mDisplay, mMainWindow, roadShot("walk", "85-main"));
    walkWindowsAt(0.85, "85", 2);
    endWalkedProgram();
    std::printf("walk: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

} // namespace
