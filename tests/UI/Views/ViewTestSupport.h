// Views from data sets compiled by xmlc: the window objects a view needs ("ui.window-shared-data",
// the palette "ui.palette" with the colours given, an object "win" standing in for the window: a
// plain one unless the test names another tag in mWindowTag) and a root view "main" of the window
// holding the views given.
#pragma once

#include "support/ErrorText.h"
#include "support/ObjectTestSupport.h"
#include "support/CompiledXml.h"
#include "support/PaletteTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "UI/UICreators.h"
#include "UI/Views/CView.h"

#include <string>
#include <vector>

namespace viewtest {

using namespace qlx;

// A palette of one colour: the views' ground "Panel" in mid grey.
constexpr const char* kGreyPanelColors =
    R"(<ui:dynamic-color name="Panel" palette="ui.palette" gradient-size="1" tone="808080" contrast="0.5" opacity="1"/>)";

class ViewFixture : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        for (const CCreatorEntry* row = kUiViewCreators; row->tag[0]; ++row)
            objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
    }
    void TearDown() override
    {
        destroyTrees();
        ObjectFixture::TearDown();
    }
    // Destroys the trees loaded so far, as the program's exit does.
    void destroyTrees()
    {
        for (CObject* tree : mTrees)
            CObject::destroyObject(tree);
        mTrees.clear();
    }

    // A tree with the window objects, the palette colours (XML of dynamic colours)
    // and the root view's attributes and children; the root view, or null with the error's first line.
    CView* load(const std::string& colors, const std::string& rootAttributes, const std::string& views,
                std::string* error = nullptr, const std::string& rootTag = "ui:view")
    {
        const std::string xml = R"(<root><core:object name="ui">)" + mUiObjects +
                                R"(<ui:window-shared-data name="window-shared-data"/>)" + testsupport::paletteXml(colors) +
                                R"(</core:object><)" + mWindowTag + R"( name="win"/>)" +
                                "<" + rootTag + R"( name="main" is-root-view="true" window="win" )" +
                                rootAttributes + ">" + views + "</" + rootTag + "></root>";
        return dynamic_cast<CView*>(loadXml(xml, error) ? mTrees.back()->findObject("main") : nullptr);
    }

    // A tree of the whole document; false with the error's first line (or a failed test) on error.
    bool loadXml(const std::string& xml, std::string* error = nullptr)
    {
        mBytes.push_back(testsupport::compileXmlOrFail(xml));
        // The root serves its thread's events, so that "render" reaches the views that follow it.
        CObject* tree = new CStdEventBridge;
        CObject::makeRoot(*tree, new CListenerRegistry);
        mTrees.push_back(tree);
        CMemoryReaderStatic reader(mBytes.back().data(), std::int32_t(mBytes.back().size()));
        const std::string message = testsupport::takeFirstLine(loadXMLDataFromStream(*tree, reader, true));
        if (error)
            *error = message;
        else
            EXPECT_EQ(message, "");
        if (message.empty() && mIsPaletteApplied)
            testsupport::applyDefaultPalette(*tree);
        return message.empty();
    }

    // The tree the last load made.
    CObject* lastTree() const { return mTrees.back(); }

    template <class T>
    static T* find(CView* root, const char* path)
    {
        return dynamic_cast<T*>(root->findObject(path));
    }

    // Whether loadXml computes the colours of "ui.palette" from their defaults.
    bool mIsPaletteApplied = true;
    // XML of objects and templates that load puts into "ui" before the shared data.
    std::string mUiObjects;
    // For mUiObjects: update-timer groups whose timers tick only when the test says.
    static constexpr const char* kManualTimerGroup =
        R"(<template name="ui:update-timer-group" tag="ui:update-timer-group" timer-tag="test:manual-timer"/>)"
        R"(<template name="test:manual-timer" tag="core:object"/>)";
    // The tag of the object "win" that stands in for the window.
    std::string mWindowTag = "core:object";

private:
    std::vector<std::vector<std::uint8_t>> mBytes; // in place: they outlive the trees
    std::vector<CObject*> mTrees;
};

} // namespace viewtest
