// The window shared data in a tree of its own, built from a data set written by the test: a root
// with a listener registry, the bridge "ui" with the shared data, its closer and opener, the
// run-time templates of the timers and a palette, then the test's own objects. Time comes from a
// fake clock that the test moves; group system timers are plain objects ("test:manual-timer")
// whose "tick" the test sends. Views of the tag "test:probe-view" trace their pointer, focus, key
// and window events; renderers of "test:headless-renderer" open no native window.
#pragma once

#include "BuildPaths.h"
#include "support/CompiledXml.h"
#include "support/ErrorText.h"
#include "support/FakeClock.h"
#include "support/DebugLogRecorder.h"
#include "support/PaletteTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CTimerQueued.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/System/ProcessValues.h"
#include "Platform/MessageLoop.h"
#include "UI/UICreators.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace shareddatatest {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

// A view that appends "<short name>:<event>" to the shared trace for the events the shared data
// runs on views, then does what a view does.
class CProbeView : public CView {
public:
    static inline std::vector<std::string> trace;

    std::string name() const
    {
        CFlexString shortName;
        getShortName(shortName);
        return text(shortName);
    }

    CErrorChain* onPreCloseWindow(CAttrMap& parameters) override
    {
        trace.push_back(name() + ":pre-close-window");
        if (action)
            if (CErrorChain* error = action(*this, "pre-close-window"))
                return error;
        return isDenying ? denyClose(parameters) : CView::onPreCloseWindow(parameters);
    }
    CErrorChain* onMouseEnter() override { return note("mouse-enter", CView::onMouseEnter()); }
    CErrorChain* onMouseExit() override { return note("mouse-exit", CView::onMouseExit()); }
    CErrorChain* onMouseEnterTop() override { return note("mouse-enter-top", CView::onMouseEnterTop()); }
    CErrorChain* onMouseExitTop() override { return note("mouse-exit-top", CView::onMouseExitTop()); }
    CErrorChain* onMouseTopExit() override { return note("mouse-top-exit", CView::onMouseTopExit()); }
    CErrorChain* onBlur() override { return note("blur", CView::onBlur()); }
    CErrorChain* onFocus(CAttrMap& parameters) override
    {
        return note(parameters.valueFor("is-tab").getBool() ? "focus-tab" : "focus", CView::onFocus(parameters));
    }
    // "key-press:<keycode>", with "+ctrl" when Ctrl was held.
    CErrorChain* onKeyPress(CAttrMap& parameters) override
    {
        const std::string key = "key-press:" + std::to_string(parameters.valueFor("keycode").getInt()) +
                                (parameters.valueFor("is-ctrl").getBool() ? "+ctrl" : "");
        return note(key.c_str(), CView::onKeyPress(parameters));
    }

    // Pointer events in the view's pixels: "mouse-press@x,y", with " double" for a double click,
    // " delta=D", " xbutton=N" and, for moves during a press, " button=C" where they come.
    CErrorChain* onMousePress(CAttrMap& parameters) override { return pointer("mouse-press", parameters, CView::onMousePress(parameters)); }
    CErrorChain* onMouseRelease(CAttrMap& parameters) override { return pointer("mouse-release", parameters, CView::onMouseRelease(parameters)); }
    CErrorChain* onMousePressR(CAttrMap& parameters) override { return pointer("mouse-press-r", parameters, CView::onMousePressR(parameters)); }
    CErrorChain* onMouseReleaseR(CAttrMap& parameters) override { return pointer("mouse-release-r", parameters, CView::onMouseReleaseR(parameters)); }
    CErrorChain* onMouseXbuttonPress(CAttrMap& parameters) override { return pointer("mouse-xbutton-press", parameters, CView::onMouseXbuttonPress(parameters)); }
    CErrorChain* onMouseXbuttonRelease(CAttrMap& parameters) override { return pointer("mouse-xbutton-release", parameters, CView::onMouseXbuttonRelease(parameters)); }
    CErrorChain* onMouseMove(CAttrMap& parameters) override { return pointer("mouse-move", parameters, CView::onMouseMove(parameters)); }
    CErrorChain* onMouseWheel(CAttrMap& parameters) override { return pointer("mouse-wheel", parameters, CView::onMouseWheel(parameters)); }
    CErrorChain* onMouseCancel() override { return note("mouse-cancel", CView::onMouseCancel()); }
    CErrorChain* onMouseCancelR() override { return note("mouse-cancel-r", CView::onMouseCancelR()); }

    // Runs after the trace line is written; may fail the event.
    std::function<CErrorChain*(CProbeView& self, const char* event)> action;
    // Answers close queues with "deny-close-window".
    bool isDenying = false;

private:
    CErrorChain* denyClose(CAttrMap& parameters)
    {
        CObject* closer = findObject(parameters.valueFor("window-closer").getText());
        CAttrMap answer;
        answer.valueFor("queue-id").setInt(parameters.valueFor("queue-id").getInt());
        answer.valueFor("window").setText(getFullName());
        return closer ? closer->runEvent("deny-close-window", answer) : nullptr;
    }
    CErrorChain* pointer(const char* event, CAttrMap& parameters, CErrorChain* baseError)
    {
        char line[160];
        std::snprintf(line, sizeof line, "%s@%g,%g", event, parameters.valueFor("x").getDouble(),
                      parameters.valueFor("y").getDouble());
        std::string described = line;
        if (parameters.valueFor("is-double-click").getBool())
            described += " double";
        if (const int32_t delta = parameters.valueFor("delta").getInt())
            described += " delta=" + std::to_string(delta);
        if (const int32_t xbutton = parameters.valueFor("xbutton").getInt())
            described += " xbutton=" + std::to_string(xbutton);
        if (const int32_t button = parameters.valueFor("button").getInt(); button && button != '?')
            described += std::string(" button=") + char(button);
        return note(described.c_str(), baseError);
    }
    CErrorChain* note(const char* event, CErrorChain* baseError)
    {
        trace.push_back(name() + ":" + event);
        if (baseError)
            return baseError;
        return action ? action(*this, event) : nullptr;
    }
};

// A renderer of the program's template that traces its window events: "close-window" asks the
// shared data, "perform-close-window" destroys the window after the running handler.
class CProbeRenderer : public CWindowRenderer {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CWindowRenderer::registerHandlers(table);
        table.addEvent<&CProbeRenderer::onCloseWindow>("close-window");
        table.addEvent<&CProbeRenderer::onPerformCloseWindow>("perform-close-window");
        table.addEvent<&CProbeRenderer::onPopupClose>("popup-close");
        table.addEvent<&CProbeRenderer::onPopupChanged>("popup-changed");
    }

private:
    CWindowSharedData* sharedData() const { return dynamic_cast<CWindowSharedData*>(findObject("ui.window-shared-data")); }
    std::string rootName() const
    {
        CFlexString name;
        if (mRootView)
            mRootView->getShortName(name);
        return text(name);
    }
    CErrorChain* onCloseWindow()
    {
        CProbeView::trace.push_back(rootName() + ":close-window");
        return sharedData()->requestCloseWindow(this);
    }
    CErrorChain* onPerformCloseWindow()
    {
        CProbeView::trace.push_back(rootName() + ":perform-close-window");
        if (mRootView)
            mRootView->releaseBridged();
        return nullptr;
    }
    CErrorChain* onPopupClose()
    {
        CProbeView::trace.push_back(rootName() + ":popup-close");
        return nullptr;
    }
    CErrorChain* onPopupChanged(CAttrMap& parameters)
    {
        CProbeView::trace.push_back(rootName() + ":popup-changed:" + text(parameters.valueFor("popup").getText()));
        return nullptr;
    }
};

// A window that opens no native window: there is no display.
class CHeadlessRenderer : public CProbeRenderer {
public:
    static void registerHandlers(CClassEventTable& table)
    {
        CProbeRenderer::registerHandlers(table);
        table.addEvent<&CHeadlessRenderer::onContentReady>("content-ready");
    }
    CErrorChain* onContentReady() override { return nullptr; }
};

inline void ensureCreators()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    if (!registry.baseTable().findEventHandler("release-child-bridged"))
        CObject::registerHandlers(registry.baseTable());
    const CCreatorEntry extra[] = {
        {"core:object", CObject::create, CObject::registerHandlers},
        {"ui:param-data", CObject::create, CObject::registerHandlers},
        {"core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers},
        {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
        {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers},
        {"test:probe-renderer", createObject<CProbeRenderer>, CProbeRenderer::registerHandlers},
        {"test:headless-renderer", createObject<CHeadlessRenderer>, CHeadlessRenderer::registerHandlers},
        {"test:probe-view", createObject<CProbeView>, CView::registerHandlers},
        {"", nullptr, nullptr},
    };
    for (const CCreatorEntry* table : {kUiViewCreators, extra})
        for (const CCreatorEntry* row = table; row->create; ++row)
            if (!registry.find(row->tag)) {
                EXPECT_EQ(takeFirstLine(registry.registerCreator(row->tag, row->create, row->registerHandlers)), "");
            }
}

// The timers of the program's renderer template, which every renderer of its data set carries.
inline const std::string& rendererTimers()
{
    static const std::string timers = [] {
        std::ifstream file(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
        const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t element = xml.find("<template name=\"ui:window-renderer\"");
        const size_t begin = xml.find('>', element);
        const size_t end = xml.find("</template>", begin);
        EXPECT_NE(end, std::string::npos) << "no renderer template in Gfx/UserInterface.xml";
        return end == std::string::npos ? std::string() : xml.substr(begin + 1, end - begin - 1);
    }();
    return timers;
}

// A renderer "window" with the program's renderer timers; a popup's gets its deactivate timer.
// rendererAttributes: more of the renderer's own.
inline std::string rendererXml(bool isPopup = false, const std::string& tag = "test:probe-renderer",
                               const std::string& rendererAttributes = "")
{
    return "<" + tag + " name=\"window\" fps=\"{*/ui.global-data.frames-per-second frames-per-second}\" " +
           rendererAttributes + ">" +
           rendererTimers() +
           (isPopup ? "<ui:update-timer name=\"deactivate-timer\" fps=\"{*/^ fps}\" order-asc=\"0\"/>" : "") + "</" +
           tag + ">";
}

// A window: a root view with its renderer "window" and the program's renderer timers, as the data
// set places them. path: the root view's path below
// "ui" ("main", "main.panel.popup"); attributes and body: the root view's.
inline std::string windowXml(const std::string& path, const std::string& attributes = "", const std::string& body = "",
                             const std::string& rendererTag = "test:probe-renderer")
{
    const std::string name = path.substr(path.rfind('.') + 1);
    const bool isPopup = attributes.find("is-popup-window=\"true\"") != std::string::npos;
    return "<test:probe-view name=\"" + name + "\" is-root-view=\"true\" " + attributes + ">" +
           rendererXml(isPopup, rendererTag) + body + "</test:probe-view>";
}

class SharedDataFixture : public ::testing::Test {
protected:
    SharedDataFixture() : mClock(startCounter()), mClockScope(mClock) {}

    void SetUp() override
    {
        ensureCreators();
        CProbeView::trace.clear();
        mShared = new CObject;
        CObject::makeRoot(*mShared);
        CObject::setSharedObject(mShared);
    }
    void TearDown() override
    {
        CObject::destroyObject(mRoot);
        mRoot = nullptr;
        pumpMessages();
        CObject::setSharedObject(nullptr);
        CObject::destroyObject(mShared);
        mShared = nullptr;
    }

    // Builds the tree with the test's objects inside "ui"; sharedAttributes go on the shared data.
    // timerTag: the run-time template of the groups' system timers.
    void build(const std::string& content, const std::string& sharedAttributes = "",
               const std::string& timerTag = "test:manual-timer")
    {
        ASSERT_EQ(load(content, "", sharedAttributes, timerTag), "");
        ASSERT_NE(sharedData(), nullptr);
    }
    // The same, with objects outside the bridge too; the first line of the load's error, "" for none.
    std::string load(const std::string& content, const std::string& outside = "", const std::string& sharedAttributes = "",
                     const std::string& timerTag = "test:manual-timer")
    {
        const std::string xml =
            "<root><ui:ui-event-bridge name=\"ui\">"
            "<template name=\"ui:update-timer\" tag=\"ui:update-timer\" order-asc=\"0\"/>"
            "<template name=\"ui:update-timer-group\" tag=\"ui:update-timer-group\" timer-tag=\"" + timerTag + "\"/>"
            "<template name=\"test:manual-timer\" tag=\"core:object\"/>"
            "<template name=\"core:timer\" tag=\"core:timer\"/>"
            "<template name=\"ui:interval-timer\" tag=\"ui:interval-timer\" interval=\"1.0\" update-timer=\".update-timer\">"
            "<ui:update-timer name=\"update-timer\" order-asc=\"0\" fps=\"40\"/></template>"
            "<core:object name=\"global-data\"><core:object name=\"frames-per-second\" frames-per-second=\"40\"/>"
            "</core:object>"
            + testsupport::paletteXml(mPaletteColors) +
            "<ui:window-shared-data name=\"window-shared-data\" " + sharedAttributes + ">"
            "<ui:window-closer name=\"window-closer\"/>"
            "<ui:window-opener name=\"window-opener\" interval-timer-tag=\"ui:interval-timer\" "
            "update-interval=\"0.2\" wait-timeout=\"5\"/></ui:window-shared-data>" +
            content + "</ui:ui-event-bridge>" + outside + "</root>";
        mBytes = testsupport::compileXmlOrFail(xml);
        mRoot = new CObject;
        CObject::makeRoot(*mRoot, new CListenerRegistry);
        CMemoryReaderStatic reader(mBytes.data(), std::int32_t(mBytes.size()));
        const std::string error = takeFirstLine(loadXMLDataFromStream(*mRoot, reader, true));
        if (error.empty() && !mPaletteColors.empty())
            testsupport::applyDefaultPalette(*mRoot);
        return error;
    }

    CWindowSharedData* sharedData() const
    {
        return dynamic_cast<CWindowSharedData*>(mRoot->findObject("ui.window-shared-data"));
    }
    template <class T = CObject>
    T* find(const std::string& path) const
    {
        return dynamic_cast<T*>(mRoot->findObject(CFlexString(path.c_str())));
    }
    CProbeView* view(const std::string& path) const { return find<CProbeView>("ui." + path); }
    CWindowRenderer* window(const std::string& rootName) const { return find<CWindowRenderer>("ui." + rootName + ".window"); }

    std::vector<CWindowRenderer*> renderers() const
    {
        std::vector<CWindowRenderer*> found;
        collect(mRoot, found);
        return found;
    }

    static void pumpMessages()
    {
        CWindowMessage message;
        while (peekMessage(message))
            dispatchMessage(message);
    }
    // Pumps this thread's queue until isDone holds; false after timeoutMs of real time. With
    // mIsClockAdvancedByPumps the fake clock moves on a millisecond a round, so interval timers run.
    bool pumpUntil(const std::function<bool()>& isDone, int timeoutMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!isDone()) {
            pumpMessages();
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (mIsClockAdvancedByPumps)
                mClock.advanceMs(1);
        }
        return true;
    }
    // True when the quit message with that exit code waits; takes what the queue holds.
    static bool takeQuit(int& exitCode)
    {
        CWindowMessage message;
        bool isQuit = false;
        while (peekMessage(message)) {
            if (message.message == WM_QUIT) {
                isQuit = true;
                exitCode = int(message.wParam);
            } else {
                dispatchMessage(message);
            }
        }
        return isQuit;
    }

    CFakeClock mClock;
    bool mIsClockAdvancedByPumps = false;
    CScopedService<ISystemClock> mClockScope;
    testsupport::DebugLogRecorder mLog;
    CObject* mRoot = nullptr;
    // Dynamic colours of "ui.palette" (testsupport::paletteColor), computed from their defaults at load.
    std::string mPaletteColors;

    // The shared object of the test (fonts and image sets go below it).
    CObject& shared() const { return *mShared; }

private:
    static void collect(CObject* object, std::vector<CWindowRenderer*>& found)
    {
        if (auto* window = dynamic_cast<CWindowRenderer*>(object))
            found.push_back(window);
        for (CObject* child : object->getChildren())
            collect(child, found);
    }

    CObject* mShared = nullptr;
    testsupport::CompiledBytes mBytes;
};

} // namespace shareddatatest
