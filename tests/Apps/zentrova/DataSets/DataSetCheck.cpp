// The program's compiled data sets as a whole, without a display: the shared and user-interface trees load
// with the program's classes, every run-time template of it makes its object under the main
// window, and every reference its source names resolves from the object it lands on: the paths of
// "path-*" and "run-event-target" attributes, the templates of "*-tag" attributes and the sources
// of bound references "{*/object attribute}"; every view's colours are in its palette; every edit box
// lies in the edit-box frame that draws its border and ground. Every window has its renderer, which
// follows the root view's "is-blocked"; every drop-down lists items; every list that renames in
// place names its edit box. Each window opens with the program's window renderer on windows kept
// in memory, is laid out and drawn into its window at the scales 1 and 1.75 as the interface-scale
// setting gives them, and no line of an error chain reaches the debug log.
#include "Apps/zentrova/InterfaceScale.h"
#include "Audio/ParamTestSupport.h"
#include "BuildPaths.h"
#include "Core/App/Application.h"
#include "Core/App/CAppData.h"
#include "Core/App/CApplication.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/DataFaultLog.h"
#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Other/Image/CImageSet.h"
#include "UI/Controls/CCaption.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CDynList.h"
#include "UI/Lists/CValueList.h"
#include "UI/Presets/CPresetManager.h"
#include "UI/Text/CTextView.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"

#include "support/DebugLogRecorder.h"
#include "support/ErrorText.h"
#include "support/MemoryWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

// One element of a data set's source.
struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;

    std::string attribute(const std::string& name) const
    {
        for (const auto& [key, value] : attributes)
            if (key == name)
                return value;
        return "";
    }
};

// The elements of the file (the document element's children), comments left out.
std::unique_ptr<Element> readSource(const std::string& path)
{
    std::ifstream file(path);
    std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    xml = std::regex_replace(xml, std::regex("<!--[\\s\\S]*?-->|<\\?[^>]*\\?>"), "");
    auto document = std::make_unique<Element>();
    std::vector<Element*> open{document.get()};
    const std::regex tag(R"(<(/?)([\w:.-]+)((?:\s+[\w:.-]+="[^"]*")*)\s*(/?)>)");
    const std::regex attribute(R"re(([\w:.-]+)="([^"]*)")re");
    for (std::sregex_iterator match(xml.begin(), xml.end(), tag), end; match != end; ++match) {
        if (!(*match)[1].str().empty()) {
            open.pop_back();
            continue;
        }
        auto element = std::make_unique<Element>();
        element->tag = (*match)[2].str();
        const std::string list = (*match)[3].str();
        for (std::sregex_iterator a(list.begin(), list.end(), attribute); a != end; ++a)
            element->attributes.emplace_back((*a)[1].str(), (*a)[2].str());
        Element* made = element.get();
        open.back()->children.push_back(std::move(element));
        if ((*match)[4].str().empty())
            open.push_back(made);
    }
    return document;
}

// What does not resolve, one line each.
class CReferenceCheck {
public:
    std::vector<std::string> faults;

    // The element and its named descendants against the object made from it.
    void check(const Element& element, const CObject& object, const std::string& where)
    {
        for (const auto& [name, source] : element.attributes)
            checkAttribute(name, source, object, where);
        for (const auto& child : element.children) {
            const std::string name = child->attribute("name");
            if (child->tag == "template" || name.empty())
                continue;
            const CObject* made = object.findChild(CFlexString(name.c_str()));
            if (!made) {
                faults.push_back(where + "." + name + ": not made");
                continue;
            }
            check(*child, *made, where + "." + name);
        }
    }

private:
    void checkAttribute(const std::string& name, const std::string& source, const CObject& object,
                        const std::string& where)
    {
        const std::string value = text(object.getAttrString(name.c_str()));
        const bool isPath = name.rfind("path-", 0) == 0;
        if (isPath && !value.empty() && !object.findObject(CFlexString(value.c_str())))
            faults.push_back(where + " " + name + "=\"" + value + "\": no such object");
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-tag") == 0 && !value.empty() &&
            !object.hasTemplate(CFlexString(value.c_str())))
            faults.push_back(where + " " + name + "=\"" + value + "\": no such template");
        // A command's targets are found from the view that runs it.
        if (name == "run-event-target" && object.getParent()) {
            std::istringstream paths(value);
            for (std::string path; paths >> path;)
                if (!object.getParent()->findObject(CFlexString(path.c_str())))
                    faults.push_back(where + " run-event-target \"" + path + "\": no such object");
        }
        const std::regex bound(R"(\{\*/([^ {}]+) ([^ {}]+)\})");
        for (std::sregex_iterator match(source.begin(), source.end(), bound), end; match != end; ++match)
            if (!boundSource(object, (*match)[1].str()))
                faults.push_back(where + " " + name + "=\"" + source + "\": no object \"" + (*match)[1].str() + "\"");
    }
    // The path after "{*/" from the object.
    static const CObject* boundSource(const CObject& object, const std::string& path)
    {
        return object.findObject(CFlexString(path.c_str()));
    }
};

// The templates of the element and of its named descendants.
void collectTemplates(const Element& element, std::vector<const Element*>& templates)
{
    for (const auto& child : element.children) {
        if (child->tag == "template")
            templates.push_back(child.get());
        else if (!child->attribute("name").empty())
            collectTemplates(*child, templates);
    }
}

// The templates defined in the element's named descendants (not in the element's own templates),
// each with the object made from the descendant that holds it.
void collectNestedTemplates(const Element& element, CObject& made, std::vector<std::pair<const Element*, CObject*>>& out)
{
    for (const auto& child : element.children) {
        const std::string name = child->attribute("name");
        if (child->tag == "template" || name.empty())
            continue;
        CObject* holder = made.findChild(CFlexString(name.c_str()));
        if (!holder)
            continue;
        for (const auto& grandchild : child->children)
            if (grandchild->tag == "template")
                out.emplace_back(grandchild.get(), holder);
        collectNestedTemplates(*child, *holder, out);
    }
}

// Every view's colours resolved in its window's palette, as its first drawing would: a name the
// palette lacks writes "Color not found" to the log.
void resolveColours(CObject& object)
{
    if (auto* view = dynamic_cast<CView*>(&object); view && view->mColorSlots)
        view->mColorSlots->update();
    for (CObject* child : object.getChildren())
        resolveColours(*child);
}

// The edit boxes below object that are not in an edit-box frame: on the panel's ground alone their
// text shows faintly and nothing marks where to type.
void findUnframedEditBoxes(const CObject& object, std::vector<std::string>& faults)
{
    for (const CObject* child : object.getChildren()) {
        // A read-out that takes no focus only shows a text (a job's path): no edit box.
        if ((dynamic_cast<const CReadOut*>(child) || dynamic_cast<const CReadOutAlt*>(child)) &&
            child->getAttrBool("is-focusable"))
            if (!dynamic_cast<const CFrame*>(&object) || text(object.getAttrString("image-set")) != "shared::is.editbox")
                faults.push_back(text(child->getFullName()) + ": an edit box outside an edit-box frame");
        findUnframedEditBoxes(*child, faults);
    }
}

// The application and message windows, which have a status frame for hints whether or not one of
// their views has a hint yet.
const std::string kWindowsWithStatus[] = {"main-window",   "ui:batch-window", "ui:process-manager-window",
                                          "ui:win-message", "ui:win-confirmation", "ui:win-error-message"};

// A view of the window (not of a template inside it) has a hint.
bool holdsHint(const Element& element)
{
    return std::any_of(element.children.begin(), element.children.end(), [](const auto& child) {
        return child->tag != "template" && (!child->attribute("hint").empty() || holdsHint(*child));
    });
}

// The element at the path of names ("a.b") below element, or null.
const Element* findNamed(const Element& element, const std::string& path)
{
    const std::size_t dot = path.find('.');
    const std::string first = path.substr(0, dot);
    for (const auto& child : element.children)
        if (child->tag != "template" && child->attribute("name") == first)
            return dot == std::string::npos ? child.get() : findNamed(*child, path.substr(dot + 1));
    return nullptr;
}

// The window's title caption passes a press up to the window, as every view that holds it does: a
// drag of the title moves the window.
bool hasDraggingTitle(const Element& window)
{
    for (const auto& child : window.children) {
        if (child->tag == "template" || child->attribute("is-click-through") != "true")
            continue;
        if ((child->tag == "ui:caption" && child->attribute("name") == "title") || hasDraggingTitle(*child))
            return true;
    }
    return false;
}

// Every window of the source, a template or the main window: its renderer is there and binds the
// root view's "is-blocked", which the root view starts false, so that modal blocking reaches the
// renderer that takes the pointer.
void findWindowFaults(const Element& element, std::vector<std::string>& faults)
{
    for (const auto& child : element.children) {
        if (child->attribute("is-root-view") == "true") {
            const std::string where = "window " + child->attribute("name");
            const auto renderer = std::find_if(child->children.begin(), child->children.end(),
                                               [](const auto& part) { return part->tag == "ui:window-renderer"; });
            if (renderer == child->children.end())
                faults.push_back(where + ": no renderer");
            else if ((*renderer)->attribute("is-blocked") != "{*/^ is-blocked}")
                faults.push_back(where + ": its renderer does not follow is-blocked");
            if (child->attribute("is-blocked") != "false")
                faults.push_back(where + ": is-blocked is not false");
            const std::string status = child->attribute("window-status-path");
            const bool isStatusNeeded = holdsHint(*child) ||
                std::count(std::begin(kWindowsWithStatus), std::end(kWindowsWithStatus), child->attribute("name"));
            if (!status.empty() && !findNamed(*child, status))
                faults.push_back(where + ": no status frame \"" + status + "\"");
            else if (isStatusNeeded && status.empty())
                faults.push_back(where + ": a hint would overwrite its title: no status frame");
            if (child->attribute("is-window-draggable") == "true" && !hasDraggingTitle(*child))
                faults.push_back(where + ": a press on its title does not reach the window to drag it");
            const std::string closeControl = child->attribute("window-close-path");
            if (!closeControl.empty() && !findNamed(*child, closeControl))
                faults.push_back(where + ": no close control \"" + closeControl + "\"");
        }
        findWindowFaults(*child, faults);
    }
}

// The drop-downs below object whose list has no item (a press opens an empty list), and the lists
// that rename an item in place without an edit box to do it with.
void findListFaults(const CObject& object, std::vector<std::string>& faults)
{
    for (const CObject* child : object.getChildren()) {
        const std::string name = text(child->getFullName());
        if (const std::string list = text(child->getAttrString("item-list")); !list.empty()) {
            CObject* found = child->findObject(CFlexString(list.c_str()));
            int itemCount = -1;
            if (const auto* values = dynamic_cast<const CValueList*>(found)) {
                itemCount = values->getTitles().count();
            } else if (auto* dynamic = dynamic_cast<CDynListObject*>(found)) {
                COwnedArray<CFlexString> titles;
                dynamic->getItemTitles(0, titles);
                itemCount = titles.count();
            }
            if (itemCount < 0)
                faults.push_back(name + ": no item list \"" + list + "\"");
            else if (itemCount == 0)
                faults.push_back(name + ": its item list is empty");
        }
        if (dynamic_cast<const CTextView*>(child)) {
            bool isRenaming = dynamic_cast<const CPresetManager*>(child->getParent()) != nullptr;
            for (const CObject* holder = child->getParent(); holder && !isRenaming; holder = holder->getParent())
                isRenaming = dynamic_cast<const CPresetManager*>(holder) != nullptr;
            for (const char* attribute : {"is-editbox-on-dblclick", "is-editbox-on-singleclick", "is-editbox-on-click"})
                isRenaming = isRenaming || child->getAttrBool(attribute);
            const CFlexString& tag = child->getAttrString("editbox-popup-tag");
            if (isRenaming && (tag.isEmpty() || !child->hasTemplate(tag)))
                faults.push_back(name + ": no edit box to rename with (editbox-popup-tag \"" + text(tag) + "\")");
        }
        findListFaults(*child, faults);
    }
}

// The captions below object whose text is wider than they are: cut at their right edge (a caption
// that keeps the end of a long text says so with is-elided-at-start).
void findCutCaptions(const CObject& object, std::vector<std::string>& faults)
{
    for (const CObject* child : object.getChildren()) {
        if (auto* caption = dynamic_cast<CCaption*>(const_cast<CObject*>(child));
            caption && caption->mArea && caption->mArea->isEffectiveVisible() && !caption->getAttrBool("is-elided-at-start")) {
            double width = 0, height = 0;
            caption->measureText(width, height);
            if (width > caption->mArea->getTotalRect().width + 0.5)
                faults.push_back(text(caption->getFullName()) + ": \"" + text(caption->getText()) + "\" is cut");
        }
        findCutCaptions(*child, faults);
    }
}

// The windows the check opens, for the test's run.
CFakeNativeWindows* gWindows = nullptr;

// The window's renderer opened its native window, laid it out and drew it there at each scale its
// users may set: the errors of the passes, one line each. The window is drawn as it opens, before
// the events it posted itself run (the process manager, given no files, closes at its first).
void renderAtScales(CView& root, const std::string& where, std::vector<std::string>& faults)
{
    auto* renderer = dynamic_cast<CWindowRenderer*>(root.findObject(root.getAttrString("window")));
    if (!renderer)
        return; // a window without its renderer is named by findWindowFaults
    auto keep = [&](const std::string& at, CErrorChain* error) {
        if (error)
            faults.push_back(at + ": " + takeFirstLine(error));
    };
    int32_t lastWidth = 0;
    for (const double scale : {1.0, 1.75}) {
        const std::string at = where + " at scale " + std::to_string(scale).substr(0, 4);
        if (lastWidth) {
            keep(at, apptest::rescaleWindow(*renderer, scale));
            keep(at, renderer->runEvent("render-timer"));
        }
        const WindowHandle handle = WindowHandle(renderer->mWindowHandle);
        sendMessage(handle, WM_PAINT, 0, 0);
        const CFakeNativeWindows::CWindow* window = gWindows->find(handle);
        if (!renderer->mIsWindowOpen || !window || !window->isVisible) {
            faults.push_back(at + ": no window shown");
            break;
        }
        if (!renderer->mIsPainted || std::all_of(window->pixels.begin(), window->pixels.end(),
                                                 [](uint32_t pixel) { return (pixel & 0xFFFFFF) == 0; }))
            faults.push_back(at + ": nothing drawn into its window");
        if (window->rect.width <= lastWidth)
            faults.push_back(at + ": the window is " + std::to_string(window->rect.width) + " wide, as at scale 1");
        lastWidth = window->rect.width;
        findCutCaptions(root, faults);
    }
    apptest::setInterfaceScale(1.0);
    if (!testsupport::dispatchWaitingMessages())
        faults.push_back(where + ": the program was asked to quit");
}

// Texts of the main window as the user reads them: the rate fields' captions, and the messages
// that name those fields by them.
const struct {
    const char* path;
    const char* attribute;
    const char* text;
} kMainWindowTexts[] = {
    {".c.view1.view2.frame1.view3.label", "title", "Resample to Hz:"},
    {".c.view1.view2.frame1.view4.label", "title", "Set sample Hz:"},
    {".view-command-error-bad-out-sample-rate.run-event-params.title-message", "value",
     "The value under [B]Set sample Hz[/B] must be a positive integer number!"},
    {".view-command-error-bad-resample-freq.run-event-params.title-message", "value",
     "The value under [B]Resample to Hz[/B] must be a positive number!"},
    {".view-command-error-sample-rate-out-of-range.run-event-params.title-message", "value",
     "The value under [B]Set sample Hz[/B] cannot be more than 1024 times greater or lesser than the original sample "
     "rate!"},
};

void findTextFaults(const CObject& mainWindow, std::vector<std::string>& faults)
{
    for (const auto& expected : kMainWindowTexts) {
        const CObject* object = mainWindow.findObject(expected.path);
        const std::string shown = object ? text(object->getAttrString(expected.attribute)) : "(no such object)";
        if (shown != expected.text)
            faults.push_back(std::string("ui.main-window") + expected.path + " " + expected.attribute + ": \"" + shown + "\"");
    }
}

std::vector<std::string> gFaults;

// The lines of the log that tell of a fault, with where they were written from: something missing or
// unreadable, or an error chain, named by its message and first location line.
std::vector<std::string> logFaults(const std::vector<std::string>& lines, const std::string& where)
{
    std::vector<std::string> faults;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        const bool opensChain = isLocationLine(line) && (index == 0 || !isLocationLine(lines[index - 1]));
        if (datafault::isFaultLine(line) || opensChain)
            faults.push_back((where.empty() ? "" : where + " ") + "log: " +
                             (opensChain && index > 0 ? lines[index - 1] + " / " : "") + line);
    }
    return faults;
}

// Each view state that sets an image range names one of its view's image set (a state that asks
// for a range its set lacks draws the set's first image, and the log says "Range not found").
void findStateRanges(const CObject& object)
{
    if (const auto* view = dynamic_cast<const CView*>(&object); view && view->mImageSet)
        for (const CObject* child : object.getChildren())
            if (text(child->getAttrString("state-attrs")).find("image-set-range") != std::string::npos)
                view->mImageSet->findRange(child->getAttrString("image-set-range"));
    for (const CObject* child : object.getChildren())
        findStateRanges(*child);
}

// A window sized compact fits what it holds: every visible child is placed (one whose placement was
// never set takes no part and leaves the window a bare strip), and none reaches below its inner
// bottom border. Windows filled at run time may be empty here.
std::string compactWindowFault(const CView& view)
{
    const CViewArea& area = *view.mArea;
    double bottom = area.getValue(varInnerTop);
    for (int index = 0; index < area.getChildCount(); ++index) {
        const CViewArea& child = *area.getChild(index);
        const EPlacementKind kind = child.getPlacementKind();
        if (!child.isEffectiveVisible())
            continue;
        if (kind == placementNone)
            return "a child of the compact window has no placement";
        if (kind <= placementRight)
            bottom = std::max(bottom, child.getValue(varY) + child.getValue(varHeight) + child.getValue(varOuterBottom));
    }
    if (const double inside = area.getValue(varHeight) - area.getValue(varInnerBottom); bottom > inside)
        return "compact window " + std::to_string(area.getValue(varHeight)) + " high, content to " + std::to_string(bottom);
    return "";
}

CErrorChain* checkTree(CCommandLine&)
{
    testsupport::DebugLogRecorder log;
    std::vector<std::string> faults;
    auto drainLog = [&](const std::string& where) {
        const std::vector<std::string> found = logFaults(log.take(), where);
        faults.insert(faults.end(), found.begin(), found.end());
    };
    CObject* root = nullptr;
    if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
        return error;
    CReferenceCheck check;
    const auto shared = readSource(buildpaths::sourcePath("/Gfx/SharedData.xml"));
    check.check(*shared->children.at(0), *CObject::getSharedObject(), "shared:");
    const auto source = readSource(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    const Element& document = *source->children.at(0);
    check.check(document, *root, "");
    findWindowFaults(document, check.faults);
    resolveColours(*root);
    findUnframedEditBoxes(*root, check.faults);
    findListFaults(*root, check.faults);
    findStateRanges(*root);
    if (const CObject* main = root->findObject("ui.main-window"))
        findTextFaults(*main, check.faults);
    if (auto* mainView = dynamic_cast<CView*>(root->findObject("ui.main-window")))
        renderAtScales(*mainView, "ui.main-window", check.faults);
    std::vector<const Element*> templates;
    collectTemplates(*shared->children.at(0), templates);
    collectTemplates(document, templates);
    // Templates are made where the program makes them: inside a window, below its root view; a UI
    // parameter inside a control it binds (the main window's Perform button). The edit box lies over
    // the view that makes it. The window renderer, which every window repeats and none makes alone,
    // stands in for the main window's until it goes.
    CObject* mainWindow = root->findObject("ui.main-window");
    EXPECT_NE(mainWindow, nullptr);
    CObject* control = mainWindow ? mainWindow->findObject(".c.buttons.perform") : nullptr;
    EXPECT_NE(control, nullptr);
    // A template defined in another's body is made where it is defined, in an object made from
    // the outer one, and checked like the others.
    std::vector<std::pair<const Element*, CObject*>> pending;
    for (const Element* element : templates) {
        const std::string name = element->attribute("name");
        pending.emplace_back(element, name == "ui:ui-param" && control ? control : mainWindow ? mainWindow : root);
    }
    const CFlexString mainRenderer = mainWindow ? mainWindow->getAttrString("window") : CFlexString();
    std::vector<CObject*> outer;
    while (!pending.empty()) {
        const auto [element, parent] = pending.front();
        pending.erase(pending.begin());
        const std::string name = element->attribute("name");
        CAttrMap assignments;
        if (name == "ui:editbox-popup")
            for (const char* match : {"placement-match", "readout-placement-match"})
                assignments.valueFor(match).setText(parent->getFullName());
        CObject* made = nullptr;
        if (CErrorChain* error = parent->createChild(made, CFlexString(name.c_str()), "check", true, &assignments, nullptr)) {
            check.faults.push_back("template " + name + ": " + takeFirstLine(error));
            continue;
        }
        check.check(*element, *made, "template " + name);
        if (const auto* view = dynamic_cast<const CView*>(made); view && !view->mArea->getParent() &&
                                                                  element->attribute("height") == "compact") {
            if (CErrorChain* error = view->mArea->updateLayout())
                check.faults.push_back("template " + name + ": " + takeFirstLine(error));
            if (const std::string fault = compactWindowFault(*view); !fault.empty())
                check.faults.push_back("template " + name + ": " + fault);
        }
        resolveColours(*made);
        findUnframedEditBoxes(*made, check.faults);
        findListFaults(*made, check.faults);
        findStateRanges(*made);
        const CFlexString madeName = made->getFullName();
        if (auto* view = dynamic_cast<CView*>(made); view && !view->mArea->getParent())
            renderAtScales(*view, "template " + name, check.faults);
        drainLog("template " + name);
        if (!root->findObject(madeName))
            continue; // it closed itself
        const std::size_t before = pending.size();
        collectNestedTemplates(*element, *made, pending);
        if (pending.size() > before)
            outer.push_back(made);
        else
            CObject::destroyObject(made);
        if (name == "ui:window-renderer")
            if (CErrorChain* error = mainWindow->setAttrText("window", mainRenderer, true))
                check.faults.push_back("ui.main-window: " + takeFirstLine(error));
    }
    for (CObject* made : outer)
        CObject::destroyObject(made);
    drainLog("");
    CObject::destroyObject(root);
    gFaults = std::move(check.faults);
    gFaults.insert(gFaults.end(), faults.begin(), faults.end());
    return nullptr;
}

TEST(DataSetCheck, EveryTemplateIsMadeAndEveryReferenceResolves)
{
    paramtest::TempAppData appData;
    CFakeNativeWindows windows;
    gWindows = &windows;
    ASSERT_EQ(testsupport::runOnMemoryWindows(windows, checkTree), 0);
    gWindows = nullptr;
    std::string report;
    for (const std::string& fault : gFaults)
        report += fault + "\n";
    EXPECT_EQ(report, "");
}

// Every form of a line that tells of a fault fails the check, wherever in the line's text its detail
// stands; the program's other lines pass.
TEST(DataSetCheck, EveryFormOfAFaultLineFails)
{
    for (const char* form : datafault::kForms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(logFaults({std::string(form) + " <Pushed> // ui.main-window.c"}, "").size(), 1u);
    }
    EXPECT_EQ(logFaults({"Initializing application...", "Dynamic palette init time 1: 0.0010 s @ 0.0200 s"}, ""),
              std::vector<std::string>{});
}

} // namespace
