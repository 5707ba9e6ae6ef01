// A tree for the window benchmarks, from a data set written here and compiled by the build's xmlc
// at run time: the bridge "ui" with the run-time templates of the timers, the global frame rate,
// a palette and the window shared data with its closer and opener, then the benchmark's objects.
// Windows take the timers of the program's renderer template. The groups' system timers are real
// queued timers, or plain objects ("bench:manual-timer") whose "tick" the benchmark sends.
#pragma once

#include "BuildPaths.h"
#include "support/XmlCompiler.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CTimerQueued.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "UI/UICreators.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <fstream>
#include <iterator>
#include <string>

class CBenchWindowTree {
public:
    CBenchWindowTree() = default;
    CBenchWindowTree(const CBenchWindowTree&) = delete;
    CBenchWindowTree& operator=(const CBenchWindowTree&) = delete;
    ~CBenchWindowTree()
    {
        if (mRoot)
            qlx::CObject::destroyObject(mRoot);
    }

    // The classes of the trees, and those of the benchmark (a table ending in a null creator).
    static void registerClasses(const qlx::CCreatorEntry* extra)
    {
        using namespace qlx;
        CCreatorRegistry& registry = CCreatorRegistry::global();
        if (!registry.baseTable().findEventHandler("release-child-bridged"))
            CObject::registerHandlers(registry.baseTable());
        static const CCreatorEntry kFrame[] = {
            {"core:object", CObject::create, CObject::registerHandlers},
            {"core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers},
            {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
            {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers},
            {"", nullptr, nullptr},
        };
        for (const CCreatorEntry* table : {kUiViewCreators, kFrame, extra})
            for (const CCreatorEntry* row = table; row && row->create; ++row)
                if (!registry.find(row->tag))
                    qlx::discardError(registry.registerCreator(row->tag, row->create, row->registerHandlers));
        if (!CObject::getSharedObject()) {
            auto* shared = new CObject;
            CObject::makeRoot(*shared);
            CObject::setSharedObject(shared);
        }
    }

    // The renderer "window" with the program's renderer timers, for the root view's body.
    static std::string rendererXml(const std::string& attributes)
    {
        std::ifstream file(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
        const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t element = xml.find("<template name=\"ui:window-renderer\"");
        const size_t begin = xml.find('>', element);
        const size_t end = xml.find("</template>", begin);
        const std::string timers = end == std::string::npos ? std::string() : xml.substr(begin + 1, end - begin - 1);
        return "<ui:window-renderer name=\"window\" fps=\"{*/ui.global-data.frames-per-second frames-per-second}\" " +
               attributes + ">" + timers + "</ui:window-renderer>";
    }

    // Builds the tree with content inside "ui"; the error text, empty on success.
    std::string load(const std::string& content, bool hasManualTimers)
    {
        const std::string timerTag = hasManualTimers ? "bench:manual-timer" : "core:timer";
        const std::string xml =
            "<root><ui:ui-event-bridge name=\"ui\">"
            "<template name=\"ui:update-timer\" tag=\"ui:update-timer\" order-asc=\"0\"/>"
            "<template name=\"ui:update-timer-group\" tag=\"ui:update-timer-group\" timer-tag=\"" + timerTag + "\"/>"
            "<template name=\"bench:manual-timer\" tag=\"core:object\"/>"
            "<template name=\"core:timer\" tag=\"core:timer\"/>"
            "<template name=\"ui:interval-timer\" tag=\"ui:interval-timer\" interval=\"1.0\" update-timer=\".update-timer\">"
            "<ui:update-timer name=\"update-timer\" order-asc=\"0\" fps=\"40\"/></template>"
            "<core:object name=\"global-data\"><core:object name=\"frames-per-second\" frames-per-second=\"40\"/>"
            "</core:object>"
            "<ui:dynamic-palette name=\"palette\" color-list=\"ui.palette.color-list\">"
            "<ui:value-list-manual name=\"color-list\"/></ui:dynamic-palette>"
            "<ui:window-shared-data name=\"window-shared-data\">"
            "<ui:window-closer name=\"window-closer\"/>"
            "<ui:window-opener name=\"window-opener\" interval-timer-tag=\"ui:interval-timer\" "
            "update-interval=\"0.2\" wait-timeout=\"5\"/></ui:window-shared-data>" +
            content + "</ui:ui-event-bridge></root>";
        if (testsupport::compileXml(xml, mBytes) != 0)
            return "xmlc refused the data set";
        mRoot = new qlx::CObject;
        qlx::CObject::makeRoot(*mRoot, new qlx::CListenerRegistry);
        qlx::CMemoryReaderStatic reader(mBytes.data(), std::int32_t(mBytes.size()));
        qlx::CErrorChain* error = qlx::loadXMLDataFromStream(*mRoot, reader, true);
        return error ? qlx::takeErrorText(error).toUtf8() : std::string();
    }

    template <class T = qlx::CObject>
    T* find(const char* path) const
    {
        return dynamic_cast<T*>(mRoot->findObject(qlx::CFlexString(path)));
    }
    qlx::CWindowSharedData* sharedData() const { return find<qlx::CWindowSharedData>("ui.window-shared-data"); }

private:
    testsupport::CompiledBytes mBytes;
    qlx::CObject* mRoot = nullptr;
};
