// The read-outs in a window: the window shared data, a palette with "Ink", the local data with the
// shared attribute "ui.local-data.out-sample-rate" (default 44100) in a temporary store, the
// templates "ui:ui-param" and "tab-list" (a tab group's list), and the root view "main" under a
// window renderer "win" that is registered but has no native window; its "cursor-timer" is a plain
// object whose "tick" the test sends. The clipboard is in memory.
#pragma once

#include "ControlTestSupport.h"
#include "support/NotificationTestSupport.h"
#include "support/PaletteTestSupport.h"
#include "support/TestRenderPass.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Platform/CServiceSlot.h"
#include "Platform/Clipboard.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

#include <memory>

namespace controltest {

using testsupport::CTestRenderPass;

class ReadOutFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>,
                                  CSharedAttribute::registerHandlers);
        for (CAppData* store : stores())
            store->setBaseFolders("", (mFolder.path() / "user/").c_str());
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
        for (CAppData* store : stores())
            store->setBaseFolders("", "");
    }
    static std::vector<CAppData*> stores()
    {
        return {&CAppDataGlobal::instance(), &CAppDataGroup::instance(), &CAppDataLocal::instance()};
    }

    // The window with these views in "main", laid out and drawn once; null on a load error. The
    // templates replace those of the UI parameter and the tab-group list.
    static constexpr const char* kTemplates =
        R"(<template name="ui:ui-param" tag="ui:ui-param"/><template name="tab-list" tag="ui:value-list-manual"/>)";
    CView* loadWindow(const std::string& views, const std::string& templates = kTemplates)
    {
        const std::string xml =
            R"(<root><core:object name="ui"><ui:window-shared-data name="window-shared-data"/>)"
            + testsupport::paletteXml(R"(<ui:dynamic-color name="Ink" palette="ui.palette" gradient-size="1")"
                                      R"( tone="d02010" contrast="0.5" opacity="1"/>)") +
            R"(<ui:global-settings name="global-settings"/><core:object name="local-data"><core:shared-attribute name="out-sample-rate" storage-type="local")"
            R"( attribute="value" def-value="44100"/></core:object></core:object>)"
            + templates +
            R"(<ui:view name="main" is-root-view="true" window="win" width="400" height="100">)" + views +
            "</ui:view></root>";
        if (!loadXml(xml))
            return nullptr;
        mRoot = dynamic_cast<CView*>(lastTree()->findObject("main"));
        auto* renderer = static_cast<CWindowRenderer*>(add(lastTree(), "win", "ui:window-renderer"));
        mTimer = add(renderer, "cursor-timer");
        EXPECT_EQ(objecttest::takeFirstLine(sharedData()->registerWindow(renderer)), "");
        mPass = std::make_unique<CTestRenderPass>(*mRoot, 400, 100);
        mPass->run();
        return mRoot;
    }
    CWindowSharedData* sharedData() { return find<CWindowSharedData>(mRoot, "ui.window-shared-data"); }
    template <class T>
    T* view(const char* name)
    {
        return find<T>(mRoot, (std::string("main.") + name).c_str());
    }

    CView* mRoot = nullptr;
    CObject* mTimer = nullptr;
    std::unique_ptr<CTestRenderPass> mPass;
    CMemoryClipboard mClipboard;
    CScopedService<IClipboard> mClipboardService{mClipboard};
};

} // namespace controltest
