// The window shared data in a tree of its own, built from a data set written by the test: a root
// with a listener registry, the bridge "ui" with the shared data, its closer and opener, the
// run-time templates of the timers and a palette, then the test's own objects. Time comes from a
// fake clock that the test moves; group system timers are plain objects ("test:manual-timer")
// whose "tick" the test sends. Views of the tag "test:probe-view" trace their pointer, focus and
// window events.
#pragma once

#include "support/CompiledXml.h"
#include "support/ErrorText.h"
#include "support/FakeClock.h"
#include "../../Core/DebugLogRecorder.h"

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

#include <string>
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

    // Runs before the trace line is written; may fail the event.
    std::function<CErrorChain*(CProbeView& self, const char* event)> action;

private:
    CErrorChain* note(const char* event, CErrorChain* baseError)
    {
        trace.push_back(name() + ":" + event);
        if (baseError)
            return baseError;
        return action ? action(*this, event) : nullptr;
    }
};

inline void ensureCreators()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    if (!registry.baseTable().findEventHandler("release-child-bridged"))
        CObject::registerHandlers(registry.baseTable());
    const CCreatorEntry extra[] = {
        {"core:object", CObject::create, CObject::registerHandlers},
        {"core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers},
        {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
        {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers},
        {"test:probe-view", createObject<CProbeView>, CView::registerHandlers},
        {"", nullptr, nullptr},
    };
    for (const CCreatorEntry* table : {kUiViewCreators, extra})
        for (const CCreatorEntry* row = table; row->create; ++row)
            if (!registry.find(row->tag)) {
                EXPECT_EQ(takeFirstLine(registry.registerCreator(row->tag, row->create, row->registerHandlers)), "");
            }
}

// A window: a root view with its renderer "window", as the data set places them. path: the root
// view's path below "ui" ("main", "main.panel.popup"); attributes and body: the root view's.
inline std::string windowXml(const std::string& path, const std::string& attributes = "", const std::string& body = "")
{
    const std::string name = path.substr(path.rfind('.') + 1);
    return "<test:probe-view name=\"" + name + "\" is-root-view=\"true\" window=\"ui." + path + ".window\" " +
           attributes + "><ui:window-renderer name=\"window\"/>" + body + "</test:probe-view>";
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
        const std::string xml =
            "<root><ui:ui-event-bridge name=\"ui\">"
            "<template name=\"ui:update-timer\" tag=\"ui:update-timer\" order-asc=\"0\"/>"
            "<template name=\"ui:update-timer-group\" tag=\"ui:update-timer-group\" timer-tag=\"" + timerTag + "\"/>"
            "<template name=\"test:manual-timer\" tag=\"core:object\"/>"
            "<template name=\"core:timer\" tag=\"core:timer\"/>"
            "<template name=\"ui:interval-timer\" tag=\"ui:interval-timer\" interval=\"1.0\" update-timer=\".update-timer\">"
            "<ui:update-timer name=\"update-timer\" order-asc=\"0\" fps=\"40\"/></template>"
            "<ui:dynamic-palette name=\"palette\"/>"
            "<ui:window-shared-data name=\"window-shared-data\" " + sharedAttributes + "/>" +
            content + "</ui:ui-event-bridge></root>";
        mBytes = testsupport::compileXmlOrFail(xml);
        mRoot = new CObject;
        CObject::makeRoot(*mRoot, new CListenerRegistry);
        CMemoryReaderStatic reader(mBytes.data(), std::int32_t(mBytes.size()));
        ASSERT_EQ(takeFirstLine(loadXMLDataFromStream(*mRoot, reader, true)), "");
        ASSERT_NE(sharedData(), nullptr);
        // Renderers find their root view as the window work does: their parent.
        for (CWindowRenderer* window : renderers())
            window->mRootView = dynamic_cast<CView*>(window->getParent());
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
    CScopedService<ISystemClock> mClockScope;
    testsupport::DebugLogRecorder mLog;
    CObject* mRoot = nullptr;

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
