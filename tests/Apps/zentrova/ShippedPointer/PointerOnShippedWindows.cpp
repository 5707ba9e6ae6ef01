// The interface's windows under the pointer, on native windows kept in memory: mouse events given
// to the windows' renderers in screen pixels, as the window procedure hands them on, and read for
// what a user meets: a slider dragged off itself lets go of the cursor, an opener button goes back
// to rest when the popups opened after it close, a click in a scrolled list picks the row under
// the pointer, the on-screen keyboard types a new name, and the wheel steps the drop-downs when
// the user asks for it.
#include "Audio/ParamTestSupport.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "UI/Controls/CQuickPresetSelector.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include "support/ErrorText.h"
#include "support/EventTestSupport.h"
#include "support/FakeNativeWindows.h"
#include "support/MemoryWindows.h"
#include "support/ProgramTreeChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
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
            if (entry.shows)
                EXPECT_EQ(shown(), first) << "the wheel back does not come back";
            for (const int button : {1, 2})
                EXPECT_TRUE(steps(button, false)) << "extra button " << button;
            if (entry.shows)
                EXPECT_EQ(shown(), first);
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

} // namespace

TEST(PointerOnShippedWindows, DoWhatTheUserMeans)
{
    paramtest::TempAppData appData;
    CFakeNativeWindows windows;
    gPointerWindows = &windows;
    const std::vector<CCreatorEntry> counted{
        {"ui:quick-preset-selector", createObject<CStepsCounted>, CQuickPresetSelector::registerHandlers}};
    ASSERT_EQ(testsupport::runOnMemoryWindows(windows, runPointerCases, counted), 0);
}
