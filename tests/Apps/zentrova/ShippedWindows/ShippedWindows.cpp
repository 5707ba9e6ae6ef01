// The interface's windows as the program's data set makes them, on native windows kept in memory:
// each made from its template under the main window, as the program's buttons open them, and read
// for what a user meets in them: the lists their drop-downs open, the rows and checkboxes they
// hold, the commands and bindings that make their lists scroll, rename and apply.
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Apps/zentrova/Windows/CBatchWindow.h"
#include "Apps/zentrova/InterfaceScale.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/ParamTestSupport.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CompressedRecord.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "Platform/Clipboard.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CCaption.h"
#include "UI/Controls/CGradientBase.h"
#include "UI/Controls/CPluginInfoList.h"
#include "UI/Controls/CQuickPresetSelector.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Controls/CScreenshotSaver.h"
#include "UI/Controls/CSelectorFPS.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"
#include "UI/Presets/CPresetManager.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Text/EKeyCode.h"
#include "UI/Views/CView.h"
#include "UI/Views/CViewStateData.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Dialogs/CFileDialog.h"

#include "support/ErrorText.h"
#include "support/EventTestSupport.h"
#include "support/FakeDialogPrograms.h"
#include "support/MemoryWindows.h"
#include "support/ProgramTreeChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

apptest::CProgramTreeChecks& windowChecks()
{
    static apptest::CProgramTreeChecks checks;
    return checks;
}

bool addCheck(const char* name, const char* templateName, apptest::CProgramTreeChecks::Check check)
{
    return windowChecks().add(name, templateName, std::move(check));
}

CErrorChain* runChecks(CCommandLine&) { return windowChecks().run(); }

using Parameters = std::map<std::string, std::string>;

// What the program's windows and views hand "popup-toggle" for the windows they open, in order.
std::vector<Parameters>& toggles()
{
    static std::vector<Parameters> recorded;
    return recorded;
}

// A window or view of the program whose popups are recorded before they open as the program's do
// (headless: not at all).
template <class Window>
class CTogglesRecorded : public Window {
public:
    CErrorChain* onPopupToggle(CAttrMap& parameters) override
    {
        Parameters kept;
        for (const auto& node : parameters)
            kept[text(node.key)] = text(node.value.getText());
        toggles().push_back(kept);
        return Window::onPopupToggle(parameters);
    }
};

// The paragraphs of the popup list a drop-down opens: the popup made under the drop-down with the
// parameters of its "popup-params", as its press hands them to "popup-toggle".
std::vector<std::string> popupParagraphs(CObject& dropDown)
{
    std::vector<std::string> paragraphs;
    const CObject* params = dropDown.findObject(".popup-params");
    if (!params)
        return paragraphs;
    CAttrMap assignments;
    for (const CObject* param : params->getChildren())
        assignments.valueFor(param->getAttrString("attr")).setText(param->getAttrString("value"));
    CObject* popup = nullptr;
    if (CErrorChain* error =
            dropDown.createChild(popup, params->getAttrString("popup-tag"), "popup", true, &assignments, nullptr)) {
        ADD_FAILURE() << takeFirstLine(error);
        return paragraphs;
    }
    if (const auto* list = dynamic_cast<const CTextView*>(popup->findObject(".frame.list")))
        for (int32_t index = 0; index < list->getWrapper()->getParagraphCount(); ++index)
            paragraphs.push_back(list->getWrapper()->getParagraph(index).mStoredText.toUtf8());
    CObject::destroyObject(popup);
    return paragraphs;
}

const bool kScaleList =
    addCheck("the interface-scale drop-down opens the seven scales", "ui:win-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        CObject* dropDown = window->findObject(".scale.selector.dropdown");
        ASSERT_NE(dropDown, nullptr);
        const std::vector<std::string> expected{"80%", "90%", "100%", "110%", "125%", "150%", "175%"};
        EXPECT_EQ(popupParagraphs(*dropDown), expected);
    });

// A fresh settings folder uses the screen-relative scale; the checkbox beside the scale turns it
// off and on again, and the selector follows.
const bool kScaleToScreen =
    addCheck("Scale to Screen toggles the screen-relative scale", "ui:win-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        CObject* checkbox = window->findObject(".scale.use-screen");
        CObject* selector = window->findObject(".scale.selector");
        ASSERT_TRUE(checkbox && selector);
        EXPECT_EQ(text(window->findObject(".scale.use-screen-label")->getAttrString("title")), "Scale to Screen");
        EXPECT_TRUE(checkbox->getAttrBool("is-active"));
        for (const bool expected : {false, true}) {
            CAttrMap parameters;
            ASSERT_EQ(takeFirstLine(checkbox->runEvent("mouse-release", parameters)), "");
            eventtest::pumpMessages();
            CFlexString stored;
            CAppDataLocal::instance().readString(stored, "ui-scale-usesr", "-");
            EXPECT_EQ(stored.toUtf8(), expected ? "true" : "false");
            EXPECT_EQ(checkbox->getAttrBool("is-active"), expected);
            EXPECT_EQ(selector->getAttrBool("scale-usesr"), expected);
        }
    });

// The check boxes of the windows are copies written out in each window: every one of them that is
// bound to a setting flips it with a click, and its tick follows the setting.
void collectSettingCheckBoxes(CObject& object, std::vector<CButton*>& boxes)
{
    for (CObject* child : object.getChildren()) {
        if (auto* button = dynamic_cast<CButton*>(child);
            button && button->getAttrBool("is-checkbox") && !button->getAttrString("shared-attribute").isEmpty())
            boxes.push_back(button);
        collectSettingCheckBoxes(*child, boxes);
    }
}

const bool kSettingCheckBoxes = [] {
    const struct {
        const char* window;
        std::size_t boxCount;
    } windows[] = {{"ui:batch-window", 2}, {"ui:win-global-settings", 3}, {"ui:win-settings", 1}};
    for (const auto& [name, boxCount] : windows)
        addCheck("a check box's click flips its setting", name, [boxCount = boxCount](CObject&, CObject* window) {
            ASSERT_NE(window, nullptr);
            std::vector<CButton*> boxes;
            collectSettingCheckBoxes(*window, boxes);
            EXPECT_EQ(boxes.size(), boxCount);
            for (CButton* box : boxes) {
                SCOPED_TRACE(text(box->getFullName()));
                const CObject* setting = box->findObject(box->getAttrString("shared-attribute"));
                ASSERT_NE(setting, nullptr);
                const std::string attribute = text(setting->getAttrString("attribute"));
                const bool before = setting->getAttrBool(attribute.c_str());
                EXPECT_EQ(box->isActive(), before);
                for (const bool expected : {!before, before}) {
                    CAttrMap parameters;
                    ASSERT_EQ(takeFirstLine(box->runEvent("mouse-press", parameters)), "");
                    ASSERT_EQ(takeFirstLine(box->runEvent("mouse-release", parameters)), "");
                    eventtest::pumpMessages();
                    EXPECT_EQ(setting->getAttrBool(attribute.c_str()), expected);
                    EXPECT_EQ(box->isActive(), expected);
                }
            }
        });
    return true;
}();

// The frame rate is a row of buttons over the rates, the stored one active; a click on another
// stores its rate.
const bool kFrameRateRow =
    addCheck("the frame rate is a row of buttons", "ui:win-global-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        auto* row = dynamic_cast<CSelectorFPS*>(window->findObject(".frames-per-second.frame-rate"));
        ASSERT_NE(row, nullptr);
        std::string titles;
        for (CButton* button : row->getButtons())
            titles += text(button->getAttrString("title")) + " ";
        EXPECT_EQ(titles, "20 30 40 50 60 72 ");
        EXPECT_EQ(row->getActiveIndex(), 2);
        CAttrMap parameters;
        ASSERT_EQ(takeFirstLine(row->getButtons()[4]->runEvent("mouse-press", parameters)), "");
        ASSERT_EQ(takeFirstLine(row->getButtons()[4]->runEvent("mouse-release", parameters)), "");
        eventtest::pumpMessages();
        CFlexString stored;
        CAppDataGlobal::instance().readString(stored, "frames-per-second", "-");
        EXPECT_EQ(stored.toUtf8(), "60");
        EXPECT_EQ(row->getActiveIndex(), 4);
    });

// After an update check the date stands beside the button, in room enough for it.
const bool kLastCheckDate = addCheck("the last-check date beside its button", "", [](CObject& root, CObject*) {
    CAppDataLocal::instance().writeString("last-check-date", "Dec 16, 2026", nullptr);
    CView* window = nullptr;
    ASSERT_EQ(takeFirstLine(root.findObject("ui.main-window")
                                ->createChild(window, "ui:win-settings", "window", true, nullptr, nullptr)),
              "");
    ASSERT_EQ(takeFirstLine(window->mArea->updateLayout()), "");
    auto* button = dynamic_cast<CView*>(window->findObject(".update-check.check"));
    auto* date = dynamic_cast<CView*>(window->findObject(".update-check.last-check-date"));
    ASSERT_TRUE(button && date);
    EXPECT_EQ(text(date->getAttrString("title")), "(last checked on Dec 16, 2026)");
    const CAreaRect &buttonBox = button->mArea->getTotalRect(), &dateBox = date->mArea->getTotalRect();
    EXPECT_GE(dateBox.x, buttonBox.x + buttonBox.width);
    EXPECT_LE(date->getAttrDouble("compact-width") + date->mArea->getValue(varInnerLeft),
              dateBox.width / date->getVisualScale())
        << "the date is cut";
});

// The colour list holds more colours than the editor's height: it scrolls, its scroller shows, and
// its headings are drawn, fainter than the colours.
const bool kColourList =
    addCheck("the colour list scrolls and shows its headings", "ui:uicolor-editor", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        auto* list = dynamic_cast<CTextView*>(window->findObject(".picker.color-selector.list"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(takeFirstLine(dynamic_cast<CView*>(window)->mArea->updateLayout()), "");
        EXPECT_TRUE(list->getAttrBool("is-scrollable"));
        auto* scroller = dynamic_cast<CView*>(list->findObject(".scroller-v"));
        ASSERT_NE(scroller, nullptr);
        EXPECT_TRUE(scroller->isStateActive("shown")) << "no scroller over the hidden colours";
        const double opacity = list->getAttrDouble("disabled-paragraph-opacity");
        EXPECT_GT(opacity, 0.3) << "the headings draw blank";
        EXPECT_LT(opacity, 1.0);
        EXPECT_NE(list->getWrapper()->getParagraph(0).mStoredText.toUtf8().find("[B]Panels[/B]"), std::string::npos);
    });

// The web-colour box takes the key focus, typing and BackSpace; Enter is its to take (it commits).
const bool kWebColour = addCheck("the web-colour box takes typing", "ui:uicolor-editor", [](CObject&, CObject* window) {
    ASSERT_NE(window, nullptr);
    auto* box =
        dynamic_cast<CTextView*>(window->findObject(".picker.color-editor.color-frame.tone-editor.editbox.readout"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getAttrBool("is-focusable")) << "the window never gives it the key focus";
    EXPECT_TRUE(box->getAttrBool("is-accept-enter"));
    CAttrMap focus;
    focus.valueFor("is-tab").setInt(1);
    ASSERT_EQ(takeFirstLine(box->runEvent("focus", focus)), "");
    for (const int key : std::initializer_list<int>{'f', 'f', '8', '0', '0', '0', keyBackspace, '1'}) {
        CAttrMap press;
        press.valueFor("keycode").setInt(key);
        ASSERT_EQ(takeFirstLine(box->runEvent("key-press", press)), "");
    }
    EXPECT_EQ(box->getWrapper()->getParagraph(0).mStoredText.toUtf8(), "ff8001");
});

// The colour schemes: "New" opens an edit box over the new bank's row at once; both lists ask the
// manager before a click renames a row, are read-only (so that a double click on a scheme applies
// it), and the sort button hides while there is nothing to sort.
const bool kSchemes = addCheck("schemes and banks rename in place", "ui:uicolor-editor", [](CObject&, CObject* editor) {
    ASSERT_NE(editor, nullptr);
    CView* schemes = nullptr;
    ASSERT_EQ(
        takeFirstLine(
            editor->findObject(".window-title")->createChild(schemes, "ui:presets", "schemes", true, nullptr, nullptr)),
        "");
    for (const char* name : {".lists.banks", ".lists.presets"}) {
        SCOPED_TRACE(name);
        const CObject* list = schemes->findObject(name);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->getAttrBool("is-read-only"));
        EXPECT_TRUE(list->getAttrBool("is-editbox-on-click"));
        EXPECT_TRUE(list->hasTemplate(list->getAttrString("editbox-popup-tag")));
        EXPECT_EQ(list->findObject(list->getAttrString("editbox-can-rename-target")), schemes);
        EXPECT_FALSE(list->getAttrString("editbox-can-rename-event").isEmpty());
    }
    const CObject* sort = schemes->findObject(".bank-buttons.sort");
    ASSERT_NE(sort, nullptr);
    EXPECT_TRUE(schemes->getAttrBool("is-sort-button-hidden"));
    EXPECT_TRUE(sort->getAttrBool("is-hidden"));

    ASSERT_EQ(takeFirstLine(schemes->mArea->updateLayout()), "");
    CAttrMap parameters;
    ASSERT_EQ(takeFirstLine(schemes->runEvent("bank-add", parameters)), "");
    eventtest::pumpMessages();
    ASSERT_EQ(takeFirstLine(schemes->mArea->updateLayout()), "");
    const CObject* box = schemes->findObject(".lists.banks.temp-editbox.readout");
    ASSERT_NE(box, nullptr) << "no edit box over the new bank";
    EXPECT_EQ(text(box->getAttrString("title")), "New bank");
});

// A double click on the main window's panel reaches a screenshot saver, whose notification can be
// made where it goes and ends with its timer.
const bool kScreenshotSaver = addCheck("the main window names its screenshot saver", "", [](CObject& root, CObject*) {
    CObject* panel = root.findObject("ui.main-window.c");
    ASSERT_NE(panel, nullptr);
    auto* saver =
        dynamic_cast<CScreenshotSaver*>(panel->findObject(panel->getAttrString("is-screenshot-on-double-click")));
    ASSERT_NE(saver, nullptr);
    CObject* parent = saver->findObject(saver->getAttrString("notification-parent"));
    ASSERT_NE(parent, nullptr);
    CObject* notification = nullptr;
    ASSERT_EQ(takeFirstLine(parent->createChild(notification, saver->getAttrString("notification-tag"), "shown", true,
                                                nullptr, nullptr)),
              "");
    EXPECT_NE(notification->findObject(".timer"), nullptr);
    EXPECT_NE(dynamic_cast<CView*>(notification), nullptr);
});

// The interface window shows the maker's other products with their links.
const bool kProducts =
    addCheck("the interface window shows the products panel", "ui:win-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        auto* products = dynamic_cast<CPluginInfoList*>(window->findObject(".products"));
        ASSERT_NE(products, nullptr);
        EXPECT_EQ(text(products->getAttrString("current-title")), "zentrova");
        EXPECT_EQ(text(products->findObject(".open.url-opener")->getAttrString("url")), "https://zentrova.example/");
    });

// In the colour editor the "Enable" label is the checkbox's mouse area: a click on it ticks the box.
const bool kLabelClicks =
    addCheck("a click on the Enable label ticks its checkbox", "ui:uicolor-editor", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        CObject* checkbox = window->findObject(".picker.color-editor.color-frame.enabled-checkbox.checkbox");
        CObject* area =
            window->findObject(".picker.color-editor.color-frame.enabled-checkbox.checkbox.label.mouse-area");
        ASSERT_TRUE(checkbox && area);
        EXPECT_EQ(area->findObject(area->getAttrString("target-view")), checkbox->findObject(".button"));
        EXPECT_EQ(checkbox->getAttrInt("checked"), 0);
        CAttrMap parameters;
        ASSERT_EQ(takeFirstLine(area->runEvent("mouse-press", parameters)), "");
        ASSERT_EQ(takeFirstLine(area->runEvent("mouse-release", parameters)), "");
        EXPECT_EQ(checkbox->getAttrInt("checked"), 1);
    });

// A text view's frame shows that the view has the key focus: the view sets the frame's "focus"
// state when it gains the focus and unsets it when it loses it (the web-colour box, and the in-place
// edit box a text view makes).
const bool kFocusLook =
    addCheck("edit-box frames follow their text view's focus", "ui:uicolor-editor", [](CObject&, CObject* editor) {
        ASSERT_NE(editor, nullptr);
        CObject* editBox = nullptr;
        CAttrMap assignments;
        assignments.valueFor("placement-match").setText(editor->getFullName());
        ASSERT_EQ(takeFirstLine(editor->createChild(editBox, "ui:editbox-popup", "edit", true, &assignments, nullptr)),
                  "");
        for (CObject* box : {editor->findObject(".picker.color-editor.color-frame.tone-editor.editbox.readout"),
                             editBox->findObject(".readout")}) {
            ASSERT_NE(box, nullptr);
            SCOPED_TRACE(text(box->getFullName()));
            auto* frame = dynamic_cast<CView*>(box->getParent());
            ASSERT_NE(frame, nullptr);
            CAttrMap focus;
            ASSERT_EQ(takeFirstLine(box->runEvent("focus", focus)), "");
            EXPECT_TRUE(frame->isStateActive("focus"));
            CAttrMap blur;
            ASSERT_EQ(takeFirstLine(box->runEvent("blur", blur)), "");
            EXPECT_FALSE(frame->isStateActive("focus"));
        }
    });

// The main window's two panels carry the soft highlight: a multiplier gradient of 1.0, 1.2 and 1.0
// from top to bottom, as strong as the style's overlay gradients.
const bool kHighlight = addCheck("the main window's panels carry the soft highlight", "", [](CObject& root, CObject*) {
    const CObject* style = root.findObject("ui.style");
    ASSERT_NE(style, nullptr);
    for (const char* path :
         {"ui.main-window.c.view1.frame.highlight", "ui.main-window.c.view1.view2.frame1.highlight"}) {
        SCOPED_TRACE(path);
        auto* gradient = dynamic_cast<CGradientBase*>(root.findObject(path));
        ASSERT_NE(gradient, nullptr);
        EXPECT_FALSE(gradient->getAttrBool("is-rgb-mode"));
        EXPECT_EQ(gradient->getAttrDouble("mult-top"), 1.0);
        EXPECT_EQ(gradient->getAttrDouble("mult-center"), 1.2);
        EXPECT_EQ(gradient->getAttrDouble("mult-bottom"), 1.0);
        EXPECT_EQ(gradient->getAttrDouble("draw-opacity"), style->getAttrDouble("overlay-gradient-opacity"));
        EXPECT_TRUE(gradient->getAttrBool("is-decorative"));
    }
});

// Hover and press looks cross-fade over 0.06 s instead of switching in one frame.
const bool kLookMorphs = addCheck("looks cross-fade", "", [](CObject& root, CObject*) {
    auto* button = dynamic_cast<CView*>(root.findObject("ui.main-window.c.buttons.settings"));
    ASSERT_NE(button, nullptr);
    for (const char* state : {"hover", "pushed"}) {
        SCOPED_TRACE(state);
        ASSERT_EQ(takeFirstLine(button->setState(state, false)), "");
        const CViewStateData* data = button->findStateData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->isStateMorphing);
        EXPECT_DOUBLE_EQ(data->morphDuration, 0.06);
        ASSERT_EQ(takeFirstLine(button->unsetState(state, true)), "");
    }
});

// The window's hint line jumps between the window's bottom and the place under its title each time
// the pointer, moved by the window procedure as a user moves it, comes onto it, and so never stays
// under the pointer.
void expectHintLineDodgesThePointer(CView& window)
{
    SCOPED_TRACE(text(window.getFullName()));
    auto* renderer = dynamic_cast<CWindowRenderer*>(window.findObject(window.getAttrString("window")));
    CFlexString hintLinePath(".");
    hintLinePath.append(window.getAttrString("window-status-path"));
    auto* hintLine = dynamic_cast<CView*>(window.findObject(hintLinePath));
    ASSERT_TRUE(renderer && hintLine);
    ASSERT_EQ(takeFirstLine(renderer->runEvent("render-timer")), "");
    const double windowHeight = window.mArea->getTotalRect().height;
    for (const char* expected : {"top", "bottom", "top"}) {
        SCOPED_TRACE(expected);
        const CAreaRect& line = hintLine->mArea->getTotalRect();
        const double toScreen = window.mArea->getScaleRecord()[1];
        // Away: a point of the other half of the window, where the line is not.
        const double pointerY = line.y + line.height / 2;
        const double awayY = pointerY < windowHeight / 2 ? windowHeight * 3 / 4 : windowHeight / 4;
        CAttrMap away, onto;
        away.valueFor("x").setDouble(renderer->mWindowOriginX + (line.x + line.width / 2) * toScreen);
        away.valueFor("y").setDouble(renderer->mWindowOriginY + awayY * toScreen);
        onto.valueFor("x").setDouble(renderer->mWindowOriginX + (line.x + line.width / 2) * toScreen);
        onto.valueFor("y").setDouble(renderer->mWindowOriginY + pointerY * toScreen);
        ASSERT_EQ(takeFirstLine(renderer->runEvent("mouse-move", away)), "");
        ASSERT_EQ(takeFirstLine(renderer->runEvent("mouse-move", onto)), "");
        ASSERT_EQ(takeFirstLine(window.mArea->updateLayout()), "");
        EXPECT_EQ(text(hintLine->getAttrString("placement")), expected);
        const CAreaRect& moved = hintLine->mArea->getTotalRect();
        EXPECT_TRUE(pointerY < moved.y || pointerY >= moved.y + moved.height) << "still under the pointer";
        if (std::string(expected) == "top")
            EXPECT_LT(moved.y, windowHeight / 2);
        else
            EXPECT_GT(moved.y, windowHeight / 2);
    }
}

// The main window ("") and windows it opens.
const bool kHintLines = [] {
    for (const char* templateName : {"", "ui:process-manager-window", "ui:batch-window", "ui:win-settings"})
        addCheck("the hint line dodges the pointer", templateName, [](CObject& root, CObject* window) {
            auto* view = dynamic_cast<CView*>(window ? window : root.findObject("ui.main-window"));
            ASSERT_NE(view, nullptr);
            expectHintLineDodgesThePointer(*view);
        });
    return true;
}();

// A running job's row in the process manager writes its file name 6 units in from the row's left
// edge, at every interface scale.
const bool kProgressRowGap =
    addCheck("a progress row's path keeps its gap", "ui:process-manager-window", [](CObject&, CObject* window) {
        auto* manager = dynamic_cast<CView*>(window);
        ASSERT_NE(manager, nullptr);
        CObject* renderer = manager->findObject(manager->getAttrString("window"));
        CView* row = nullptr;
        ASSERT_EQ(takeFirstLine(manager->findObject(".c.items.items-inner.content")
                                    ->createChild(row, "ui:process-manager-item", "item", true, nullptr, nullptr)),
                  "");
        ASSERT_EQ(takeFirstLine(row->setAttrText("title", "song.wav", true)), "");
        auto* path = dynamic_cast<CReadOutAlt*>(row->findObject(".progressText.label"));
        ASSERT_TRUE(renderer && path);
        for (const double scale : {1.0, 1.75}) {
            SCOPED_TRACE(scale);
            ASSERT_EQ(takeFirstLine(apptest::rescaleWindow(*renderer, scale)), "");
            ASSERT_EQ(takeFirstLine(manager->mArea->updateLayout()), "");
            ASSERT_DOUBLE_EQ(path->getVisualScale(), scale);
            ASSERT_TRUE(path->prepareDraw());
            ASSERT_FALSE(path->getPlacements().isEmpty());
            EXPECT_NEAR(path->getPlacements()[0].x - row->mArea->getTotalRect().x, 6 * scale, 1.0);
        }
        apptest::setInterfaceScale(1.0);
    });

// What the error window says without a dialog program: the programs looked for, and where the path
// has a field of its own, that it can be typed there.
constexpr char kNoProgramMessage[] = "No file dialog can be shown: neither zenity nor kdialog was found on PATH. "
                                     "Install one of them";
const std::string kTypeIntoTheField = kNoProgramMessage + std::string(", or type the path into the field instead.");
const std::string kInstallOnly = kNoProgramMessage + std::string(".");

// Without a dialog program the events that open a file dialog open the error window instead, made
// from its template; no dialog is started.
void expectTheMissingDialogExplained(CObject& window, const char* viewPath, std::initializer_list<const char*> events,
                                     const std::string& expectedMessage)
{
    SCOPED_TRACE(viewPath);
    ASSERT_EQ(takeFirstLine(CFileDialog::init("zentrova shipped windows ")), ""); // as the program starts
    test::CFakeDialogPrograms programs;
    programs.program = EDialogProgram::none;
    CScopedService<IDialogPrograms> scoped{programs};
    CObject* view = window.findObject(viewPath);
    ASSERT_NE(view, nullptr);
    toggles().clear();
    for (const char* event : events) {
        CAttrMap parameters;
        ASSERT_EQ(takeFirstLine(view->runEvent(event, parameters)), "") << event;
    }
    eventtest::pumpMessages();
    EXPECT_TRUE(programs.commands.empty());
    EXPECT_EQ(CFileDialog::getPendingCount(), 0);
    ASSERT_EQ(toggles().size(), 1u) << "no error window";
    Parameters& shown = toggles()[0];
    EXPECT_EQ(shown["popup-tag"], "ui:win-error-message");
    EXPECT_EQ(shown["title"], "No file dialog program");
    EXPECT_EQ(shown["title-message"], expectedMessage);
    // The window as its template makes it shows the title and the message.
    CAttrMap attributes;
    for (const char* name : {"title", "title-message", "is-copy-to-clipboard-hidden"})
        attributes.valueFor(name).setLiteral(CFlexString(shown[name].c_str()));
    CObject* error = nullptr;
    ASSERT_EQ(takeFirstLine(window.createChild(error, shown["popup-tag"].c_str(), "error", true, &attributes, nullptr)), "");
    EXPECT_EQ(text(error->findObject(".title")->getAttrString("title")), shown["title"]);
    const auto* message = dynamic_cast<const CTextView*>(error->findObject(".message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getWrapper()->getParagraph(0).mStoredText.toUtf8().rfind("No file dialog can be shown", 0), 0u);
    CObject::destroyObject(error);
}

const std::initializer_list<const char*> kClick{"mouse-press", "mouse-release"};

const bool kMainBrowse = addCheck("the main window's Browse without a dialog program", "", [](CObject& root, CObject*) {
    CObject* main = root.findObject("ui.main-window");
    ASSERT_NE(main, nullptr);
    for (const char* browse : {".c.view1.frame.input-file.browse", ".c.view1.frame.output-file.browse"})
        expectTheMissingDialogExplained(*main, browse, kClick, kTypeIntoTheField);
});

const bool kBatchBrowse =
    addCheck("the batch window's Browse without a dialog program", "ui:batch-window", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        expectTheMissingDialogExplained(*window, ".folder.browse", kClick, kTypeIntoTheField);
    });

// The colour schemes' Load and Save buttons of banks and schemes have no path field beside them.
const bool kSchemeFiles =
    addCheck("the colour schemes' file buttons without a dialog program", "ui:uicolor-editor", [](CObject&, CObject* editor) {
        ASSERT_NE(editor, nullptr);
        CView* schemes = nullptr;
        ASSERT_EQ(takeFirstLine(editor->findObject(".window-title")
                                    ->createChild(schemes, "ui:presets", "schemes", true, nullptr, nullptr)),
                  "");
        for (const char* button : {".bank-buttons.load", ".bank-buttons.save", ".preset-buttons.load", ".preset-buttons.save"})
            expectTheMissingDialogExplained(*schemes, button, kClick, kInstallOnly);
    });

// The settings window's colour-scheme selector loads and saves single scheme files.
const bool kSelectorFiles =
    addCheck("the colour-scheme selector's files without a dialog program", "ui:win-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        for (const char* event : {"load-preset", "save-preset"})
            expectTheMissingDialogExplained(*window, ".color-scheme.selector", {event}, kInstallOnly);
    });

// The parameter link's answers delivered: the base's replies and the events they post.
void deliverLink(CObject& root)
{
    auto* client = dynamic_cast<CParamInterfaceClient*>(root.findObject("ui.interface-client"));
    ASSERT_NE(client, nullptr);
    for (int round = 0; round < 3; ++round) {
        eventtest::pumpMessages();
        ASSERT_EQ(takeFirstLine(client->getConnector()->pollBaseData()), "");
    }
}

// The colour schemes as the colour editor's "Schemes" opens them, the registry's lists arrived.
CPresetManager* openSchemes(CObject& root)
{
    CObject* editor = nullptr;
    CView* schemes = nullptr;
    CErrorChain* error =
        root.findObject("ui.main-window")->createChild(editor, "ui:uicolor-editor", "editor", true, nullptr, nullptr);
    if (!error)
        error = editor->findObject(".window-title")->createChild(schemes, "ui:presets", "schemes", true, nullptr, nullptr);
    EXPECT_EQ(takeFirstLine(error), "");
    if (schemes)
        deliverLink(root);
    return dynamic_cast<CPresetManager*>(schemes);
}

// The rows a list shows; none while it shows its no-items title.
std::vector<std::string> shownRows(const CTextView& list)
{
    std::vector<std::string> rows;
    for (int32_t index = 0; !list.isNoItems() && index < list.getWrapper()->getParagraphCount(); ++index)
        rows.push_back(list.getWrapper()->getParagraph(index).mStoredText.toUtf8());
    return rows;
}

// A click on a bank row, then on a scheme row of it (-1: none), as the lists report them.
void selectRows(CPresetManager& schemes, int32_t bankRow, int32_t presetRow)
{
    for (auto [list, row] : {std::pair{schemes.getBankList(), bankRow}, std::pair{schemes.getPresetList(), presetRow}}) {
        list->getWrapper()->selectParagraph(row);
        ASSERT_EQ(takeFirstLine(schemes.runEvent("preset-update")), "");
    }
}

bool isButtonDisabled(CPresetManager& schemes, const char* path)
{
    const auto* button = dynamic_cast<const CView*>(schemes.findObject(path));
    EXPECT_NE(button, nullptr) << path;
    return !button || button->isDisabledInTree();
}

std::string storedSchemeName()
{
    CFlexString name;
    CAppDataLocal::instance().readString(name, "uicolor-name", "");
    return name.toUtf8();
}

// A file event as the dialog raises it for a file of the folder.
void runFileEvent(CObject& target, const char* event, const testsupport::TempFolder& folder, const char* fileName)
{
    CAttrMap parameters;
    parameters.valueFor("filename").setText(fileName);
    parameters.valueFor("path").setText((folder.path().string() + "/").c_str());
    ASSERT_EQ(takeFirstLine(target.runEvent(event, parameters)), "") << event;
}

const std::vector<std::string> kShippedSchemes{"Gray", "Slate", "Moss", "Rust", "Plum"};

// "Session Bank" holds the registry's programs, "Factory ROM" the shipped schemes. Apply, Save and the bank's Save act on them.
const bool kSchemesRegistryRows = addCheck("the schemes' registry rows act", "", [](CObject& root, CObject*) {
    CPresetManager* schemes = openSchemes(root);
    ASSERT_NE(schemes, nullptr);
    toggles().clear();
    EXPECT_EQ(shownRows(*schemes->getBankList()).size() >= 3, true);
    // The programs start as copies of the shipped schemes; the current one is named after the live
    // scheme.
    selectRows(*schemes, 0, 0);
    std::vector<std::string> programs = kShippedSchemes;
    programs[0] = storedSchemeName();
    EXPECT_EQ(shownRows(*schemes->getPresetList()), programs);
    EXPECT_EQ(schemes->getPresetList()->getWrapper()->mActiveParagraph, 0);
    selectRows(*schemes, 1, 2);
    EXPECT_EQ(shownRows(*schemes->getPresetList()), kShippedSchemes);
    for (const char* button : {".preset-buttons.activate", ".preset-buttons.save", ".preset-buttons.set-default"})
        EXPECT_FALSE(isButtonDisabled(*schemes, button)) << button;
    ASSERT_EQ(takeFirstLine(schemes->runEvent("preset-activate")), "");
    deliverLink(root);
    EXPECT_EQ(storedSchemeName(), "Moss");

    selectRows(*schemes, 0, 0);
    programs[0] = "Moss";
    EXPECT_EQ(shownRows(*schemes->getPresetList()), programs);
    EXPECT_FALSE(isButtonDisabled(*schemes, ".preset-buttons.load")) << "the current program takes a file";
    testsupport::TempFolder folder{"schemes"};
    runFileEvent(*schemes, "perform-bank-save", folder, "session.cbf");
    runFileEvent(*schemes, "perform-preset-save", folder, "session.cpf");
    deliverLink(root);
    CAudioPresetBank bank;
    ASSERT_EQ(takeFirstLine(bank.loadFile((folder.path() / "session.cbf").c_str())), "");
    ASSERT_EQ(bank.getPresetCount(), 5);
    EXPECT_EQ(text(bank.getPreset(0)->getName()), "uicolor:Moss");
    CAudioPreset preset;
    ASSERT_EQ(takeFirstLine(preset.loadFile((folder.path() / "session.cpf").c_str())), "");
    EXPECT_EQ(text(preset.getName()), "uicolor:Moss");
    EXPECT_NE(preset.getEntries().find("palette"), nullptr);
    EXPECT_TRUE(toggles().empty()) << "an error window";
});

// "Default" stores the scheme where the registry reads it at the next start: its first program
// holds that scheme's colours, while the live scheme stays the user's.
const bool kSchemesDefault = addCheck("the schemes' Default is read at the next start", "", [](CObject& root, CObject*) {
    CPresetManager* schemes = openSchemes(root);
    ASSERT_NE(schemes, nullptr);
    selectRows(*schemes, 1, 2);
    ASSERT_EQ(takeFirstLine(schemes->runEvent("preset-activate")), "");
    selectRows(*schemes, 1, 1);
    ASSERT_EQ(takeFirstLine(schemes->runEvent("preset-set-default")), "");
    deliverLink(root);
    CInlineBuf<std::uint8_t> global;
    CAppDataGlobal::instance().read("default-preset", global, recordIdPreset, true);
    EXPECT_EQ(global.size(), 0) << "written where nothing reads it";
    CInlineBuf<std::uint8_t> palette;
    CAppDataLocal::instance().read("uicolor-palette", palette, recordIdAppData, true);

    CObject* restarted = nullptr;
    ASSERT_EQ(takeFirstLine(getApplication()->initRootObject(restarted, "UserInterface.xml")), "");
    auto* registry = dynamic_cast<CAudioParamRegistry*>(restarted->findObject("plugin.param-registry-uicolor"));
    ASSERT_NE(registry, nullptr);
    const CAudioPresetBank* factory = registry->getFactoryBank();
    ASSERT_TRUE(factory && factory->getPresetCount() == 5);
    const auto* slate = factory->getPreset(1)->getEntries().find("palette");
    const auto* first = registry->getProgramBank()->getPreset(0)->getEntries().find("palette");
    ASSERT_TRUE(slate && first) << "no default scheme read";
    EXPECT_TRUE(first->value.size() == slate->value.size() &&
                std::equal(first->value.begin(), first->value.end(), slate->value.begin()));
    // The user's scheme survives the start.
    EXPECT_EQ(storedSchemeName(), "Moss");
    CInlineBuf<std::uint8_t> after;
    CAppDataLocal::instance().read("uicolor-palette", after, recordIdAppData, true);
    EXPECT_TRUE(after.size() == palette.size() && std::equal(after.begin(), after.end(), palette.begin()));
    CObject::destroyObject(restarted);
});

// A failure opens the error window, which says why; nothing of it stays up. A scheme file joins the
// bank after the selected scheme, beside one of the same name, and is not applied; a scheme the
// registry refuses says so.
const bool kSchemesFailures = addCheck("the schemes' failures and scheme files", "", [](CObject& root, CObject*) {
    CPresetBankList foreign;
    ASSERT_EQ(takeFirstLine(foreign.load(CAppDataGlobal::instance(), "uicolor-presets", true)), "");
    foreign.getBank(0)->appendPreset()->setName("other:Foreign");
    foreign.store(CAppDataGlobal::instance(), "uicolor-presets", nullptr);
    CPresetManager* schemes = openSchemes(root);
    ASSERT_NE(schemes, nullptr);
    testsupport::TempFolder folder{"schemes"};
    std::ofstream(folder.path() / "damaged.cpf") << "not a scheme";
    selectRows(*schemes, 2, 3);
    const CAudioPreset* rust = schemes->getUserBanks().getBank(0)->getPreset(3);
    ASSERT_EQ(text(rust->getName()), "uicolor:Rust");
    ASSERT_EQ(takeFirstLine(writePresetFile((folder.path() / "rust.cpf").c_str(), *rust)), "");
    selectRows(*schemes, 2, 0);

    toggles().clear();
    runFileEvent(*schemes, "perform-preset-load", folder, "damaged.cpf");
    ASSERT_EQ(toggles().size(), 1u) << "no error window";
    EXPECT_EQ(toggles()[0]["popup-tag"], "ui:win-error-message");
    EXPECT_EQ(toggles()[0]["title"], "Scheme not loaded");
    EXPECT_EQ(schemes->findObject(".message"), nullptr) << "a message that stays up";

    const std::string live = storedSchemeName();
    runFileEvent(*schemes, "perform-preset-load", folder, "rust.cpf");
    deliverLink(root);
    std::vector<std::string> expected = kShippedSchemes;
    expected.insert(expected.begin() + 1, "Rust");
    expected.push_back("Foreign");
    EXPECT_EQ(shownRows(*schemes->getPresetList()), expected) << "not added after the selected scheme";
    EXPECT_EQ(schemes->getPresetList()->getWrapper()->mSelectedParagraph, 1);
    EXPECT_EQ(storedSchemeName(), live) << "a loaded scheme was applied";
    EXPECT_EQ(toggles().size(), 1u);

    selectRows(*schemes, 2, 6);
    ASSERT_EQ(takeFirstLine(schemes->runEvent("preset-activate")), "");
    ASSERT_EQ(toggles().size(), 2u) << "a refused scheme says nothing";
    EXPECT_EQ(toggles()[1]["title"], "Scheme not applied");
    EXPECT_EQ(storedSchemeName(), live);
});

// The selector's file commands have buttons of their own beside it; a scheme file it loads goes to
// the colour registry, becomes the live scheme and names its current program, and the live scheme
// saves as one; a load that fails says so.
const bool kSelectorFileButtons =
    addCheck("the colour-scheme selector's file buttons", "ui:win-settings", [](CObject& root, CObject* window) {
        ASSERT_NE(window, nullptr);
        for (const char* button : {".color-scheme-file.load", ".color-scheme-file.save"})
            expectTheMissingDialogExplained(*window, button, kClick, kInstallOnly);
        CObject* selector = window->findObject(".color-scheme.selector");
        auto* registry = dynamic_cast<CAudioParamRegistry*>(root.findObject("plugin.param-registry-uicolor"));
        ASSERT_TRUE(selector && registry && registry->getFactoryBank());
        deliverLink(root);
        testsupport::TempFolder folder{"selector"};
        const CAudioPreset* plum = registry->getFactoryBank()->getPreset(4);
        ASSERT_NE(plum, nullptr);
        ASSERT_EQ(takeFirstLine(writePresetFile((folder.path() / "plum.cpf").c_str(), *plum)), "");
        runFileEvent(*selector, "perform-load-preset", folder, "plum.cpf");
        deliverLink(root);
        EXPECT_EQ(storedSchemeName(), "Plum");
        EXPECT_EQ(text(registry->getProgramBank()->getPreset(registry->getCurrentProgram())->getName()), "uicolor:Plum");
        runFileEvent(*selector, "perform-save-preset", folder, "saved.cpf");
        deliverLink(root);
        CAudioPreset saved;
        ASSERT_EQ(takeFirstLine(saved.loadFile((folder.path() / "saved.cpf").c_str())), "");
        EXPECT_EQ(text(saved.getName()), "uicolor:Plum");

        // A file it cannot read, or a scheme the registry refuses, opens the error window.
        CAudioPreset foreign;
        foreign.setName("other:Red");
        ASSERT_EQ(takeFirstLine(writePresetFile((folder.path() / "foreign.cpf").c_str(), foreign)), "");
        std::ofstream(folder.path() / "damaged.cpf") << "not a scheme";
        toggles().clear();
        runFileEvent(*selector, "perform-load-preset", folder, "damaged.cpf");
        runFileEvent(*selector, "perform-load-preset", folder, "foreign.cpf");
        ASSERT_EQ(toggles().size(), 2u) << "a failed load says nothing";
        EXPECT_EQ(toggles()[0]["popup-tag"], "ui:win-error-message");
        EXPECT_EQ(toggles()[0]["title"], "Scheme not loaded");
        EXPECT_EQ(toggles()[1]["title"], "Scheme not applied");
        EXPECT_EQ(storedSchemeName(), "Plum");
    });

// The view of the tree whose attribute has that value, depth first.
CObject* findByAttribute(CObject& object, const char* attribute, const char* value)
{
    if (text(object.getAttrString(attribute)) == value)
        return &object;
    for (CObject* child : object.getChildren())
        if (CObject* found = findByAttribute(*child, attribute, value))
            return found;
    return nullptr;
}

// "Set sample Hz" shows the setting as stored, the "-1" of a bad frequency text included.
const bool kOutSampleRate = addCheck("Set sample Hz shows what is stored", "", [](CObject& root, CObject*) {
    auto* box = dynamic_cast<CReadOutAlt*>(
        findByAttribute(*root.findObject("ui.main-window"), "shared-attribute", "ui.local-data.out-sample-rate"));
    ASSERT_NE(box, nullptr);
    for (const char* stored : {"-1", "48000"}) {
        CAppDataLocal::instance().writeString("out-sample-rate", stored, nullptr);
        eventtest::pumpMessages();
        EXPECT_EQ(text(box->getEditText()), stored);
    }
});

// "caf\xe9.wav": a name whose fourth byte, a Latin-1 é, is not UTF-8, as file names come from the
// system.
const CFlexString kLatin1Name = CFlexString::fromUtf8("caf\xe9.wav", -1);

// A job's question names the file with the byte shown as U+FFFD instead of leaving it out; the
// input field keeps the name exact and copies it as valid text.
const bool kNonUtf8Names = addCheck("a name that is not UTF-8 shows and copies U+FFFD", "", [](CObject& root, CObject*) {
    CObject* main = root.findObject("ui.main-window");
    CView* question = nullptr;
    CAttrMap assignments;
    assignments.valueFor("title").setLiteral(kLatin1Name);
    ASSERT_EQ(takeFirstLine(main->createChild(question, "ui:process-manager-question", "question", true, &assignments, nullptr)), "");
    ASSERT_EQ(takeFirstLine(question->mArea->updateLayout()), "");
    auto* title = dynamic_cast<CCaption*>(question->findObject(".title"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->prepareDraw());
    EXPECT_EQ(title->getRuns().count(), 8) << "the byte is left out";
    CObject::destroyObject(question);

    auto* input = dynamic_cast<CReadOutAlt*>(root.findObject("ui.main-window.c.view1.frame.input-file.editbox.readout"));
    ASSERT_NE(input, nullptr);
    CAppDataLocal::instance().writeString("input-file", kLatin1Name, nullptr);
    eventtest::pumpMessages();
    EXPECT_EQ(input->getEditText().toUtf8(), "caf\xe9.wav") << "the path is not kept exact";
    CMemoryClipboard clipboard;
    CScopedService<IClipboard> scoped(clipboard);
    ASSERT_EQ(takeFirstLine(input->runEvent("copy")), "");
    EXPECT_EQ(clipboard.getText(0), u"caf\uFFFD.wav");
});

TEST(ShippedWindows, ShowWhatTheirPartsDescribe)
{
    paramtest::TempAppData appData;
    const std::vector<CCreatorEntry> recorded{
        {"ui:win-app", createObject<CTogglesRecorded<CAppMainWindow>>, CAppMainWindow::registerHandlers},
        {"ui:batch-window", createObject<CTogglesRecorded<CBatchWindow>>, CBatchWindow::registerHandlers},
        {"ui:preset-manager", createObject<CTogglesRecorded<CPresetManager>>, CPresetManager::registerHandlers},
        {"ui:quick-preset-selector", createObject<CTogglesRecorded<CQuickPresetSelector>>,
         CQuickPresetSelector::registerHandlers}};
    CFakeNativeWindows windows;
    ASSERT_EQ(testsupport::runOnMemoryWindows(windows, runChecks, recorded), 0);
}

} // namespace
