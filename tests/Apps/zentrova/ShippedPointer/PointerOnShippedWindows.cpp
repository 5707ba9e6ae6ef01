// The interface's windows under the pointer, on native windows kept in memory: mouse events given
// to the windows' renderers in screen pixels, as the window procedure hands them on, and read for
// what a user meets: a slider dragged off itself lets go of the cursor, an opener button goes back
// to rest when the popups opened after it close, a click in a scrolled list picks the row under
// the pointer, the on-screen keyboard types a new name, the wheel steps the drop-downs when
// the user asks for it, and the colour schemes keep their names, their edits and the default
// scheme, also across two starts of the program.
#include "Audio/ParamTestSupport.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Audio/CAudioParamRegistry.h"
#include "Core/App/CAppData.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Controls/CQuickPresetSelector.h"
#include "UI/Presets/CPresetManager.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include "support/DamagedRecords.h"
#include "support/ErrorText.h"
#include "support/EventTestSupport.h"
#include "support/FakeNativeWindows.h"
#include "support/MemoryWindows.h"
#include "support/ProgramTreeChecks.h"
#include "support/TempFolder.h"

#include "../ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

CFakeNativeWindows* gPointerWindows = nullptr;

// Each case opens the windows it walks itself, as the program's buttons do, laid out and drawn.
apptest::CProgramTreeChecks& pointerCases()
{
    static apptest::CProgramTreeChecks cases;
    return cases;
}

bool addPointerCase(const char* name, std::function<void(CObject&)> run)
{
    return pointerCases().add(name, "", [run = std::move(run)](CObject& root, CObject*) { run(root); });
}

CErrorChain* runPointerCases(CCommandLine&) { return pointerCases().run(); }

CWindowRenderer* rendererOf(const CView& view)
{
    return dynamic_cast<CWindowRenderer*>(view.findObject(view.mRootView->getAttrString("window")));
}

CWindowSharedData& sharedDataOf(CObject& root)
{
    return *dynamic_cast<CWindowSharedData*>(root.findObject("ui.window-shared-data"));
}

std::vector<std::string> openWindowNames(CWindowSharedData& shared)
{
    std::vector<std::string> names;
    for (const CFlexString* name : shared.getOpenWindows())
        names.push_back(text(*name));
    return names;
}

// The render pass of every open window: layouts, drawing positions, the frame's pointer copy.
void renderAll(CObject& root)
{
    eventtest::pumpMessages();
    CWindowSharedData& shared = sharedDataOf(root);
    for (const std::string& name : openWindowNames(shared))
        if (CObject* window = shared.findObject(CFlexString(name.c_str()))) {
            EXPECT_EQ(takeFirstLine(window->runEvent("render-timer")), "") << name;
        }
    eventtest::pumpMessages();
}

// The window a click on the opener opened: the open window whose root view names it as its opener.
CView* windowOpenedBy(CObject& root, const CView& opener)
{
    CWindowSharedData& shared = sharedDataOf(root);
    for (const std::string& name : openWindowNames(shared))
        if (auto* window = dynamic_cast<CWindowRenderer*>(shared.findObject(CFlexString(name.c_str()))))
            if (window->mRootView && window->mRootView->getAttrString("opener") == opener.getFullName())
                return window->mRootView;
    return nullptr;
}

// The pointer as the window procedure reports it: positions are window bitmap pixels of a view's
// window, sent to that window's renderer in screen pixels, with the left button as it stands.
class CPointer {
public:
    explicit CPointer(CObject& root) : mRoot(root) { }

    void moveTo(const CView& view, double x, double y)
    {
        CAttrMap event = at(view, x, y);
        EXPECT_EQ(takeFirstLine(mWindow->runEvent("mouse-move", event)), "");
    }
    void press(const CView& view, double x, double y) { button(view, x, y, true); }
    void release(const CView& view, double x, double y) { button(view, x, y, false); }
    void wheel(const CView& view, double x, double y, int delta)
    {
        CAttrMap event = at(view, x, y);
        event.valueFor("delta").setInt(delta);
        EXPECT_EQ(takeFirstLine(mWindow->runEvent("mouse-wheel", event)), "");
    }
    // An extra button (1 or 2) pressed and released.
    void extraButton(const CView& view, double x, double y, int xbutton)
    {
        for (const bool isDown : {true, false}) {
            CAttrMap event = at(view, x, y);
            event.valueFor("button").setInt('X');
            event.valueFor("is-button-down").setInt(isDown ? 1 : 0);
            event.valueFor("xbutton").setInt(xbutton);
            event.valueFor(xbutton == 1 ? "is-xbutton1" : "is-xbutton2").setInt(1);
            EXPECT_EQ(takeFirstLine(mWindow->runEvent("mouse-xbutton", event)), "");
        }
    }
    // A click at the centre of the view's box.
    void click(const CView& view)
    {
        const CAreaRect& box = view.mArea->getTotalRect();
        moveTo(view, box.x + box.width / 2, box.y + box.height / 2);
        press(view, box.x + box.width / 2, box.y + box.height / 2);
        release(view, box.x + box.width / 2, box.y + box.height / 2);
        renderAll(mRoot);
    }

private:
    CAttrMap at(const CView& view, double x, double y)
    {
        mWindow = rendererOf(view);
        EXPECT_NE(mWindow, nullptr);
        const double toScreen = view.mRootView->mArea->getScaleRecord()[1];
        CAttrMap event;
        event.valueFor("x").setInt(int32_t(std::lround(mWindow->mWindowOriginX + x * toScreen)));
        event.valueFor("y").setInt(int32_t(std::lround(mWindow->mWindowOriginY + y * toScreen)));
        event.valueFor("is-button-l").setInt(mIsLeftDown ? 1 : 0);
        return event;
    }
    void button(const CView& view, double x, double y, bool isDown)
    {
        mIsLeftDown = isDown;
        CAttrMap event = at(view, x, y);
        event.valueFor("button").setInt('L');
        event.valueFor("is-button-down").setInt(isDown ? 1 : 0);
        EXPECT_EQ(takeFirstLine(mWindow->runEvent("mouse-button", event)), "");
    }

    CObject& mRoot;
    CWindowRenderer* mWindow = nullptr;
    bool mIsLeftDown = false;
};

// A window of the program made from its template under a view of another (the main window by
// default), as its buttons make them, opened and laid out.
CView* openWindow(CObject& root, const char* templateName, const char* under = "ui.main-window")
{
    CView* window = nullptr;
    EXPECT_EQ(
        takeFirstLine(root.findObject(under)->createChild(window, templateName, "window", true, nullptr, nullptr)), "");
    if (window)
        renderAll(root);
    return window;
}

// A drag of a slider's thumb towards its far side that leaves the slider downwards before the
// release (isLeaving), or stays on it: the value follows, and the release gives the cursor back.
void dragThumb(CObject& root, CSimpleSlider& slider, bool isLeaving)
{
    CPointer pointer(root);
    CWindowSharedData& shared = sharedDataOf(root);
    const double x = slider.getThumbX(), y = slider.getThumbY();
    const double before = slider.getValue();
    const double step = before < 0.5 ? 10 : -10;
    pointer.moveTo(slider, x, y);
    pointer.press(slider, x, y);
    pointer.moveTo(slider, x + step, y);
    renderAll(root);
    pointer.moveTo(slider, x + 2 * step, y);
    EXPECT_NE(slider.getValue(), before) << "the drag did not move the thumb";
    EXPECT_EQ(shared.getHIDInfo().mCursorHideCount, 1) << "the drag hides the cursor";
    const double endY = isLeaving ? y + 80 : y;
    pointer.moveTo(slider, x + 3 * step, endY);
    pointer.release(slider, x + 3 * step, endY);
    renderAll(root);
    EXPECT_EQ(shared.getHIDInfo().mCursorHideCount, 0) << "hides and shows do not balance";
    EXPECT_TRUE(gPointerWindows->isCursorVisible());
}

// The settings window's three sliders, each dragged off itself, then dragged again.
const bool kSliderDrags = addPointerCase("a slider dragged off itself lets go of the cursor", [](CObject& root) {
    CView* settings = openWindow(root, "ui:win-global-settings");
    ASSERT_NE(settings, nullptr);
    for (const char* path :
         {".mouse-wheel-precision.slider", ".shift-key-precision.slider", ".drag-precision.slider"}) {
        SCOPED_TRACE(path);
        auto* slider = dynamic_cast<CSimpleSlider*>(settings->findObject(path));
        ASSERT_NE(slider, nullptr);
        dragThumb(root, *slider, true);
        dragThumb(root, *slider, false);
    }
});

// Settings from the main window, Interface from it and the colour editor from that, closed in
// turn by their own buttons: each opener is back at rest once the windows it led to are closed.
const bool kOpenersAtRest = addPointerCase("opener buttons rest after nested windows close", [](CObject& root) {
    struct SStep {
        const char* opener; // below the window opened last (the main window first)
        const char* closer; // below the window it opens
    };
    const SStep steps[] = {{".c.buttons.settings", ".buttons.close"},
                           {".buttons.interface", ".buttons.close"},
                           {".color-scheme.edit", ".window-title.close"}};
    CPointer pointer(root);
    std::vector<std::pair<CView*, CView*>> opened; // opener, window
    CView* window = dynamic_cast<CView*>(root.findObject("ui.main-window"));
    renderAll(root);
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.opener);
        auto* opener = dynamic_cast<CView*>(window->findObject(step.opener));
        ASSERT_NE(opener, nullptr);
        pointer.click(*opener);
        window = windowOpenedBy(root, *opener);
        ASSERT_NE(window, nullptr) << "no window opened";
        EXPECT_TRUE(opener->getAttrBool("is-active"));
        opened.emplace_back(opener, window);
    }
    auto* main = dynamic_cast<CView*>(root.findObject("ui.main-window"));
    for (std::size_t count = opened.size(); count > 0; --count) {
        auto [opener, shown] = opened[count - 1];
        SCOPED_TRACE(text(opener->getFullName()));
        const char* closer = steps[count - 1].closer;
        auto* close = dynamic_cast<CView*>(shown->findObject(closer));
        ASSERT_NE(close, nullptr);
        pointer.click(*close);
        ASSERT_EQ(windowOpenedBy(root, *opener), nullptr) << "not closed";
        // The pointer away from every button, over the main window's own panel.
        pointer.moveTo(*main, 2, main->mArea->getTotalRect().height - 2);
        renderAll(root);
        for (std::size_t index = 0; index < count; ++index) {
            CView* button = opened[index].first;
            const bool isOpen = index + 1 < count;
            EXPECT_EQ(button->getAttrBool("is-active"), isOpen) << text(button->getFullName());
            EXPECT_EQ(button->isStateActive(CFlexString("active")), isOpen) << text(button->getFullName());
        }
    }
});

// The colour list scrolled down by the wheel: the pointer over the third row it shows (or the first
// colour below it, headings take no clicks) hovers that row, and a click and an auto-click pick it.
const bool kScrolledList =
    addPointerCase("a click in the scrolled colour list picks the row under it", [](CObject& root) {
        CView* editor = openWindow(root, "ui:uicolor-editor");
        ASSERT_NE(editor, nullptr);
        auto* list = dynamic_cast<CTextView*>(editor->findObject(".picker.color-selector.list"));
        ASSERT_NE(list, nullptr);
        CPointer pointer(root);
        const CAreaRect& shown = list->mArea->getClipRect();
        const double x = shown.x + 30;
        for (int turn = 0; turn < 4; ++turn) {
            pointer.wheel(*list, x, shown.y + shown.height / 2, -1);
            renderAll(root);
        }
        const CAreaRect& content = list->mArea->getTotalRect();
        ASSERT_LT(content.y, shown.y - 20) << "the wheel did not scroll the list";
        // The rows wholly shown, top down, in content pixels.
        CTextWrapper& wrapper = *list->getWrapper();
        const double top = shown.y - content.y;
        std::vector<const CTextLine*> rows;
        for (int32_t index = 0; index < wrapper.getParagraphCount(); ++index)
            for (const CTextLine* line : wrapper.getParagraph(index).mLines)
                if (line->mY >= top && line->mY + line->mHeight <= top + shown.height)
                    rows.push_back(line);
        ASSERT_GE(rows.size(), 6u);
        std::size_t row = 2;
        while (row < rows.size() && wrapper.getParagraph(rows[row]->mParagraphIndex).mIsDisabled)
            ++row;
        ASSERT_LT(row, rows.size());
        const int32_t expected = rows[row]->mParagraphIndex;
        const double y = content.y + rows[row]->mY + rows[row]->mHeight / 2;
        pointer.moveTo(*list, x, y);
        EXPECT_EQ(wrapper.mHoverParagraph, expected) << "hovers another row";
        pointer.press(*list, x, y);
        pointer.release(*list, x, y);
        renderAll(root);
        EXPECT_EQ(wrapper.mSelectedParagraph, expected) << "picked another row";
        // The auto-click of a row the pointer rests on, with the view's coordinates as the window
        // hands them, on the row below.
        const CTextLine* next = rows[row + 1 < rows.size() ? row + 1 : row - 1];
        if (wrapper.getParagraph(next->mParagraphIndex).mIsDisabled)
            return;
        CAttrMap rest;
        rest.valueFor("x").setDouble(x - list->mArea->getValue(varX));
        rest.valueFor("y").setDouble(content.y + next->mY + next->mHeight / 2 - list->mArea->getValue(varY));
        EXPECT_EQ(takeFirstLine(list->runEvent("auto-click", rest)), "");
        EXPECT_EQ(wrapper.mSelectedParagraph, next->mParagraphIndex) << "the auto-click picked another row";
    });

// The steps the colour-scheme selector took: it shows a scheme once the parameter side loaded it.
int gSchemeSteps = 0;

class CStepsCounted : public CQuickPresetSelector {
public:
    CErrorChain* onPopupResult(CAttrMap& parameters) override
    {
        ++gSchemeSteps;
        return CQuickPresetSelector::onPopupResult(parameters);
    }
};

// The drop-downs of the shipped windows: the wheel steps their lists while "Mouse wheel changes list
// selections" is on and leaves them alone while it is off; the extra buttons step them either way.
const bool kWheelOnLists = addPointerCase("the wheel and the extra buttons step the drop-downs", [](CObject& root) {
    struct SDropDown {
        const char* templateName; // "" for the main window
        const char* path;
        const char* shows; // the attribute that names the current item; none: the steps are counted
    };
    const SDropDown dropDowns[] = {{"", ".c.view1.view2.frame1.view3.resample-freq-list.object0", "object-value-title"},
                                   {"", ".c.view1.view2.frame1.view5.bit-depth.object0", "object-value-title"},
                                   {"", ".c.view1.view2.frame1.view6.bandwidth.object0", "object-value-title"},
                                   {"ui:win-settings", ".scale.selector.dropdown", "selected-item"},
                                   {"ui:win-settings", ".color-scheme.selector", nullptr}};
    CObject* settings = root.findObject("ui.global-settings");
    ASSERT_NE(settings, nullptr);
    CPointer pointer(root);
    for (const SDropDown& entry : dropDowns) {
        SCOPED_TRACE(entry.path);
        std::string windowPath = "ui.main-window";
        if (*entry.templateName) {
            CView* window = openWindow(root, entry.templateName);
            ASSERT_NE(window, nullptr);
            windowPath = text(window->getFullName());
        }
        // A new scale makes the drop-down anew: it is looked up at each step.
        auto dropDown = [&] {
            return dynamic_cast<CView*>(root.findObject(CFlexString((windowPath + entry.path).c_str())));
        };
        ASSERT_NE(dropDown(), nullptr);
        auto shown = [&] {
            if (!entry.shows)
                return std::to_string(gSchemeSteps);
            return dropDown() ? text(dropDown()->getAttrString(entry.shows)) : "(no drop-down)";
        };
        // A wheel turn (-1, +1) or an extra button (1, 2) at the drop-down's centre: whether it
        // stepped the list.
        auto steps = [&](int step, bool isWheel) {
            CView* view = dropDown();
            if (!view) {
                ADD_FAILURE() << "the drop-down is gone";
                return false;
            }
            const std::string before = shown();
            const CAreaRect& box = view->mArea->getTotalRect();
            const double x = box.x + box.width / 2, y = box.y + box.height / 2;
            pointer.moveTo(*view, x, y);
            if (isWheel)
                pointer.wheel(*view, x, y, step);
            else
                pointer.extraButton(*view, x, y, step);
            renderAll(root);
            return shown() != before;
        };
        for (const bool isOn : {false, true}) {
            SCOPED_TRACE(isOn ? "setting on" : "setting off");
            ASSERT_EQ(takeFirstLine(settings->setAttrText("is-mouse-wheel-on-lists", isOn ? "true" : "false", true)),
                      "");
            const std::string first = shown();
            for (const int step : {-1, -1, 1, 1})
                EXPECT_EQ(steps(step, true), isOn) << "wheel " << step;
            if (entry.shows) {
                EXPECT_EQ(shown(), first) << "the wheel back does not come back";
            }
            for (const int button : {1, 2})
                EXPECT_TRUE(steps(button, false)) << "extra button " << button;
            if (entry.shows) {
                EXPECT_EQ(shown(), first);
            }
        }
        if (*entry.templateName)
            CObject::destroyObject(root.findObject(CFlexString(windowPath.c_str())));
    }
});

// The open window whose root view is an on-screen keyboard.
CView* openKeyboard(CObject& root)
{
    CWindowSharedData& shared = sharedDataOf(root);
    for (const std::string& name : openWindowNames(shared))
        if (auto* window = dynamic_cast<CWindowRenderer*>(shared.findObject(CFlexString(name.c_str()))))
            if (window->mRootView && !window->mRootView->getAttrString("virtual-keyboard-full-name").isEmpty())
                return window->mRootView;
    return nullptr;
}

// With "Show Virtual Keyboard" on, a new bank's name box keeps the key focus while the program's
// keyboard opens, and the keyboard's keys, clicked, type the bank's name.
const bool kKeyboardRenames = addPointerCase("the on-screen keyboard names a new bank", [](CObject& root) {
    CObject* settings = root.findObject("ui.global-settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(takeFirstLine(settings->setAttrText("show-virtual-keyboard", "true", true)), "");
    CView* editor = openWindow(root, "ui:uicolor-editor");
    ASSERT_NE(editor, nullptr);
    CFlexString editorTitle = editor->getFullName();
    editorTitle.appendChars(".window-title");
    CView* schemes = openWindow(root, "ui:presets", text(editorTitle).c_str());
    ASSERT_NE(schemes, nullptr);
    CAttrMap none;
    ASSERT_EQ(takeFirstLine(schemes->runEvent("bank-add", none)), "");
    renderAll(root);
    renderAll(root);
    auto* box = dynamic_cast<CTextView*>(schemes->findObject(".lists.banks.temp-editbox.readout"));
    ASSERT_NE(box, nullptr) << "no edit box over the new bank";
    CView* keyboard = openKeyboard(root);
    ASSERT_NE(keyboard, nullptr) << "no keyboard";
    EXPECT_EQ(sharedDataOf(root).getKeyFocusView(), box) << "the box lost the key focus";
    CPointer pointer(root);
    for (const char* key :
         {".main.alpha.key-b", ".main.alpha.key-a", ".main.alpha.key-s", ".main.alpha.key-s", ".main.special.key-ok"}) {
        SCOPED_TRACE(key);
        auto* button = dynamic_cast<CView*>(keyboard->findObject(key));
        ASSERT_NE(button, nullptr);
        pointer.click(*button);
    }
    renderAll(root);
    auto* banks = dynamic_cast<CTextView*>(schemes->findObject(".lists.banks"));
    ASSERT_NE(banks, nullptr);
    std::vector<std::string> names;
    for (int32_t index = 0; index < banks->getWrapper()->getParagraphCount(); ++index)
        names.push_back(banks->getWrapper()->getParagraph(index).mStoredText.toUtf8());
    EXPECT_NE(std::find(names.begin(), names.end(), "bass"), names.end()) << testing::PrintToString(names);
});


// --- The colour schemes as the user clicks them ---

// The parameter link's answers delivered and the windows drawn again.
void settle(CObject& root)
{
    auto* client = dynamic_cast<CParamInterfaceClient*>(root.findObject("ui.interface-client"));
    ASSERT_NE(client, nullptr);
    for (int round = 0; round < 3; ++round) {
        renderAll(root);
        ASSERT_EQ(takeFirstLine(client->getConnector()->pollBaseData()), "");
    }
    renderAll(root);
}

// The schemes as a click on the colour editor's "Schemes" opens them, the registry's lists arrived.
CPresetManager* clickSchemes(CObject& root, CView& editor)
{
    auto* button = dynamic_cast<CView*>(editor.findObject(".window-title.schemes"));
    if (!button)
        return nullptr;
    CPointer(root).click(*button);
    settle(root);
    return dynamic_cast<CPresetManager*>(windowOpenedBy(root, *button));
}

// The colour editor, and the schemes its title bar opens.
CPresetManager* openSchemes(CObject& root, CView** openedEditor = nullptr)
{
    CView* editor = openWindow(root, "ui:uicolor-editor");
    if (openedEditor)
        *openedEditor = editor;
    return editor ? clickSchemes(root, *editor) : nullptr;
}

// A click on a row of a list, at the middle of its first line.
void clickRow(CObject& root, CTextView& list, int32_t row)
{
    CTextWrapper& wrapper = *list.getWrapper();
    ASSERT_LT(row, wrapper.getParagraphCount());
    const CTextLine* line = wrapper.getParagraph(row).mLines[0];
    const CAreaRect& content = list.mArea->getTotalRect();
    const double x = content.x + 20, y = content.y + line->mY + line->mHeight / 2;
    CPointer pointer(root);
    pointer.moveTo(list, x, y);
    pointer.press(list, x, y);
    pointer.release(list, x, y);
    settle(root);
    ASSERT_EQ(wrapper.mSelectedParagraph, row) << "the click picked another row";
}

void clickButton(CObject& root, CPresetManager& schemes, const char* path)
{
    auto* button = dynamic_cast<CView*>(schemes.findObject(path));
    ASSERT_NE(button, nullptr) << path;
    ASSERT_FALSE(button->isDisabledInTree()) << path;
    CPointer(root).click(*button);
    settle(root);
}


// A drag across the colour square of the colour editor, from its middle towards its top left, as
// a hand picks a colour, and the editor's timer tick that writes the picked colour.
void dragInSquare(CObject& root, CView& editor)
{
    auto* picker = dynamic_cast<CView*>(editor.findObject(".picker"));
    auto* square = dynamic_cast<CView*>(editor.findObject(".picker.color-editor.grad-frame.grad"));
    auto* colours = dynamic_cast<CTextView*>(editor.findObject(".picker.color-selector.list"));
    ASSERT_TRUE(picker && square && colours);
    // The first colour of the list (its headings take no clicks) is the one edited.
    int32_t colour = 0;
    while (colour < colours->getWrapper()->getParagraphCount() && colours->getWrapper()->getParagraph(colour).mIsDisabled)
        ++colour;
    clickRow(root, *colours, colour);
    const CAreaRect& box = square->mArea->getTotalRect();
    CPointer pointer(root);
    pointer.moveTo(*square, box.x + box.width / 2, box.y + box.height / 2);
    pointer.press(*square, box.x + box.width / 2, box.y + box.height / 2);
    renderAll(root);
    pointer.moveTo(*square, box.x + box.width / 4, box.y + box.height / 4);
    pointer.release(*square, box.x + box.width / 4, box.y + box.height / 4);
    ASSERT_EQ(takeFirstLine(picker->runEvent("update-timer")), "");
    settle(root);
}

// The rows of a list as it shows them, the current one with its mark.
std::vector<std::string> shownRows(CTextView& list)
{
    std::vector<std::string> rows;
    CTextWrapper& wrapper = *list.getWrapper();
    for (int32_t index = 0; !list.isNoItems() && index < wrapper.getParagraphCount(); ++index)
        rows.push_back((index == wrapper.mActiveParagraph ? text(wrapper.mActivePrefix) : "") +
                       wrapper.getParagraph(index).mStoredText.toUtf8());
    return rows;
}

// The stored palette parameter of a preset, or of the live state ("palette" entry).
std::vector<std::uint8_t> paletteOf(const CAudioPreset& preset)
{
    const auto* entry = preset.getEntries().find("palette");
    return entry ? std::vector<std::uint8_t>(entry->value.begin(), entry->value.end()) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> livePalette(CObject& root)
{
    auto* registry = dynamic_cast<CAudioParamRegistry*>(root.findObject("plugin.param-registry-uicolor"));
    CAudioPreset live;
    if (registry)
        registry->storeToPreset(live, -1);
    return paletteOf(live);
}

std::string storedSchemeName()
{
    CFlexString name;
    CAppDataLocal::instance().readString(name, "uicolor-name", "");
    return text(name);
}

const std::vector<std::string> kSessionBank{"Gray", "Slate", "Moss", "Rust", "Plum"};

std::vector<std::string> marked(std::vector<std::string> rows, std::size_t current)
{
    rows[current] = "\u2022 " + rows[current];
    return rows;
}

// The schemes closed by their button, a colour edited in the editor behind them, and the schemes
// opened again (the returned window).
CPresetManager* editAColour(CObject& root, CView& editor, CPresetManager& schemes)
{
    const std::vector<std::uint8_t> before = livePalette(root);
    clickButton(root, schemes, ".buttons.close");
    dragInSquare(root, editor);
    EXPECT_NE(livePalette(root), before) << "the drag in the square edited nothing";
    return clickSchemes(root, editor);
}

// Apply Moss of "Session Bank", then a drag in the colour square: the edit keeps every program's
// name, and Moss stays marked as the current program.
const bool kEditKeepsNames = addPointerCase("an edited scheme keeps its name", [](CObject& root) {
    CView* editor = nullptr;
    CPresetManager* schemes = openSchemes(root, &editor);
    ASSERT_NE(schemes, nullptr);
    clickRow(root, *schemes->getBankList(), 0);
    clickRow(root, *schemes->getPresetList(), 2);
    clickButton(root, *schemes, ".preset-buttons.activate");
    EXPECT_EQ(shownRows(*schemes->getPresetList()), marked(kSessionBank, 2));
    auto* registry = dynamic_cast<CAudioParamRegistry*>(root.findObject("plugin.param-registry-uicolor"));
    ASSERT_TRUE(registry && registry->getFactoryBank() && registry->getFactoryBank()->getPresetCount() == 5);
    EXPECT_EQ(livePalette(root), paletteOf(*registry->getFactoryBank()->getPreset(2))) << "Moss was not applied";
    schemes = editAColour(root, *editor, *schemes);
    ASSERT_NE(schemes, nullptr);
    clickRow(root, *schemes->getBankList(), 0);
    EXPECT_EQ(shownRows(*schemes->getPresetList()), marked(kSessionBank, 2));
    EXPECT_EQ(storedSchemeName(), "Moss");
});

// In a user bank: Moss saved to a file, then edited and kept with Replace, then the file loaded:
// both are in the bank, the edited one unchanged, and the live colours are still the edited ones.
const bool kLoadKeepsSchemes = addPointerCase("a loaded scheme file replaces nothing", [](CObject& root) {
    CView* editor = nullptr;
    CPresetManager* schemes = openSchemes(root, &editor);
    ASSERT_NE(schemes, nullptr);
    clickRow(root, *schemes->getBankList(), 2);
    clickRow(root, *schemes->getPresetList(), 2);
    ASSERT_EQ(shownRows(*schemes->getPresetList())[2], "Moss");
    testsupport::TempFolder folder{"schemes"};
    auto fileEvent = [&](const char* event) {
        CAttrMap parameters;
        parameters.valueFor("filename").setText("moss.cpf");
        parameters.valueFor("path").setText((folder.path().string() + "/").c_str());
        ASSERT_EQ(takeFirstLine(schemes->runEvent(event, parameters)), "") << event;
        settle(root);
    };
    fileEvent("perform-preset-save");
    const CAudioPresetBank& bank = *schemes->getUserBanks().getBank(0);
    const std::vector<std::uint8_t> saved = paletteOf(*bank.getPreset(2));
    // Moss applied, edited in the colour editor and kept under its name with Replace.
    clickButton(root, *schemes, ".preset-buttons.activate");
    schemes = editAColour(root, *editor, *schemes);
    ASSERT_NE(schemes, nullptr);
    clickRow(root, *schemes->getBankList(), 2);
    clickRow(root, *schemes->getPresetList(), 2);
    clickButton(root, *schemes, ".preset-buttons.replace");
    const std::vector<std::uint8_t> edited = paletteOf(*schemes->getUserBanks().getBank(0)->getPreset(2));
    ASSERT_NE(edited, saved) << "the edit was not kept";
    const std::vector<std::uint8_t> live = livePalette(root);
    fileEvent("perform-preset-load");
    const CAudioPresetBank& after = *schemes->getUserBanks().getBank(0);
    std::vector<std::string> expected = kSessionBank;
    expected.insert(expected.begin() + 3, "Moss");
    std::vector<std::string> names;
    for (int index = 0; index < after.getPresetCount(); ++index)
        names.push_back(text(after.getPreset(index)->getName()).substr(8));
    EXPECT_EQ(names, expected);
    ASSERT_EQ(after.getPresetCount(), 6);
    EXPECT_EQ(paletteOf(*after.getPreset(2)), edited) << "the edited scheme was overwritten";
    EXPECT_EQ(paletteOf(*after.getPreset(3)), saved);
    EXPECT_EQ(schemes->getPresetList()->getWrapper()->mSelectedParagraph, 3);
    EXPECT_EQ(livePalette(root), live) << "the load applied the file";
});

// One start of the program in this process, on the settings folder of the test: the steps run
// once its windows are up; what they found is printed and the exit code counts the failures. The
// first line printed is kPeakLine and how far the resident peak rose over the run, in bytes.
constexpr const char* kPeakLine = "Peak growth: ";

zentrova_test::ChildResult startOnce(const std::function<void(CObject&, std::vector<std::string>&)>& steps)
{
    return zentrova_test::runInChild(
               [&] {
                   CFakeNativeWindows windows;
                   gPointerWindows = &windows;
                   std::vector<std::string> failures;
                   static const std::function<void(CObject&, std::vector<std::string>&)>* run = nullptr;
                   static std::vector<std::string>* found = nullptr;
                   run = &steps;
                   found = &failures;
                   int exitCode = 0;
                   const std::int64_t growth = testsupport::peakGrowthOf([&] {
                       exitCode = testsupport::runOnMemoryWindows(windows, [](CCommandLine&) -> CErrorChain* {
                           CObject* root = nullptr;
                           if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
                               return error;
                           (*run)(*root, *found);
                           CObject::destroyObject(root);
                           return nullptr;
                       });
                   });
                   std::printf("%s%lld\n", kPeakLine, static_cast<long long>(growth));
                   for (const std::string& failure : failures)
                       std::printf("%s\n", failure.c_str());
                   // The helpers' own assertions fail in the child's copy of the test.
                   return exitCode != 0 ? 100 : int(failures.size()) + (testing::Test::HasFailure() ? 1 : 0);
               },
               std::chrono::seconds(60));
}

} // namespace

// "Default" takes effect at the next start: a second run on the same settings shows the default as
// the first program by name and colours, keeps the live scheme the user left and marks its program;
// with the stored palette gone, the start names the scheme it shows.
TEST(SchemesAcrossStarts, DefaultIsTheFirstProgramAndTheLiveSchemeStays)
{
    paramtest::TempAppData appData;
    auto check = [](std::vector<std::string>& failures, bool isTrue, const std::string& what) {
        if (!isTrue)
            failures.push_back(what);
    };
    const zentrova_test::ChildResult first = startOnce([&](CObject& root, std::vector<std::string>& failures) {
        CPresetManager* schemes = openSchemes(root);
        check(failures, schemes != nullptr, "no schemes window");
        if (!schemes)
            return;
        clickRow(root, *schemes->getBankList(), 1);
        clickRow(root, *schemes->getPresetList(), 4);
        clickButton(root, *schemes, ".preset-buttons.set-default");
        clickRow(root, *schemes->getBankList(), 0);
        clickRow(root, *schemes->getPresetList(), 2);
        clickButton(root, *schemes, ".preset-buttons.activate");
        check(failures, shownRows(*schemes->getPresetList()) == marked(kSessionBank, 2), "Moss not marked after Apply");
    });
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
    auto secondStart = [&](const std::vector<std::string>& expected, std::size_t current, const char* live) {
        return startOnce([&](CObject& root, std::vector<std::string>& failures) {
            CPresetManager* schemes = openSchemes(root);
            check(failures, schemes != nullptr, "no schemes window");
            if (!schemes)
                return;
            clickRow(root, *schemes->getBankList(), 0);
            const std::vector<std::string> rows = shownRows(*schemes->getPresetList());
            check(failures, rows == marked(expected, current), "Session Bank reads " + testing::PrintToString(rows));
            auto* registry = dynamic_cast<CAudioParamRegistry*>(root.findObject("plugin.param-registry-uicolor"));
            const CAudioPresetBank* factory = registry ? registry->getFactoryBank() : nullptr;
            if (!factory || factory->getPresetCount() != 5)
                return failures.push_back("no factory schemes");
            // The first program shows Plum's colours once applied, the live scheme is the one left.
            const std::vector<std::uint8_t> leftColours = livePalette(root);
            check(failures, storedSchemeName() == live, "the live scheme is named " + storedSchemeName());
            // The settings' scheme selector names the live scheme as well.
            if (CView* settings = openWindow(root, "ui:win-settings")) {
                const CObject* selector = settings->findObject(".color-scheme.selector");
                const std::string title = selector ? text(selector->getAttrString("title")) : "(no selector)";
                check(failures, title == live, "the scheme selector shows " + title);
                CObject::destroyObject(settings);
                renderAll(root);
            }
            clickButton(root, *schemes, ".preset-buttons.activate");
            clickRow(root, *schemes->getPresetList(), 0);
            clickButton(root, *schemes, ".preset-buttons.activate");
            check(failures, livePalette(root) == paletteOf(*factory->getPreset(4)), "the first program is not Plum's colours");
            const char* const names[] = {"Gray", "Slate", "Moss", "Rust", "Plum"};
            for (int index = 0; index < 5; ++index)
                if (names[index] == std::string(live))
                    check(failures, leftColours == paletteOf(*factory->getPreset(index)), "the live colours are not the scheme left");
        });
    };
    std::vector<std::string> plumFirst = kSessionBank;
    plumFirst[0] = "Plum";
    const zentrova_test::ChildResult second = secondStart(plumFirst, 2, "Moss");
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    // The last start left Plum, the first program, under its stored name; without the stored
    // palette the next shows the palette's shipped colours, Gray, and names them so, in the
    // program after the default.
    int removed = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(appData.folder.path()))
        if (file.path().filename() == "AppDataLocal_uicolor-palette")
            removed += std::filesystem::remove(file.path()) ? 1 : 0;
    ASSERT_EQ(removed, 1);
    std::vector<std::string> grayShown = plumFirst;
    grayShown[1] = "Gray";
    const zentrova_test::ChildResult third = secondStart(grayShown, 1, "Gray");
    EXPECT_EQ(third.exitCode, 0) << third.output << third.errors;
}

// A start on settings holding one damaged item that declares 64 MB of zeros in a few kilobytes,
// of each kind a start reads, costs about what a clean start costs: the item is refused before the
// bytes it declares are reserved.
TEST(SchemesAcrossStarts, ADamagedStoredItemCostsNoMoreMemoryThanACleanStart)
{
    paramtest::TempAppData appData;
    const auto peakGrowthOfStart = [] {
        const zentrova_test::ChildResult start = startOnce([](CObject&, std::vector<std::string>&) {});
        EXPECT_EQ(start.exitCode, 0) << start.output << start.errors;
        const std::size_t at = start.output.find(kPeakLine);
        return at == std::string::npos ? std::int64_t(-1) : std::stoll(start.output.substr(at + std::strlen(kPeakLine)));
    };
    const std::int64_t clean = peakGrowthOfStart();
    ASSERT_GT(clean, 0);
    const std::filesystem::path folder = appData.folder.path() / "user/Quenlar/Corvallo/zentrova";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::int32_t recordId;
    } items[] = {{"default-preset", recordIdPreset}, {"uicolor-palette", recordIdAppData}, {"ui-palette-cache", recordIdAppData}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        const std::filesystem::path file = folder / (std::string("AppDataLocal_") + item.name);
        testsupport::writeFileBytes(file, testsupport::zerosRecord(item.recordId, 64 << 20));
        const std::int64_t damaged = peakGrowthOfStart();
        std::filesystem::remove(file);
        EXPECT_LT(damaged - clean, 8 << 20) << "clean start " << clean << " bytes, damaged " << damaged;
    }
}

TEST(PointerOnShippedWindows, DoWhatTheUserMeans)
{
    paramtest::TempAppData appData;
    CFakeNativeWindows windows;
    gPointerWindows = &windows;
    const std::vector<CCreatorEntry> counted{
        {"ui:quick-preset-selector", createObject<CStepsCounted>, CQuickPresetSelector::registerHandlers}};
    ASSERT_EQ(testsupport::runOnMemoryWindows(windows, runPointerCases, counted), 0);
}
