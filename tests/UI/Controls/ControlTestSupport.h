// Text controls from data sets: the view fixture with a small font made here (the text engine
// tests' glyphs: advance 6.6, ascent 10, descent 3) as "shared::font", an image set "shared::is"
// holding one 11 x 20 image named "tall", and a stand-in window "win" that moves the key focus.
#pragma once

#include "../Text/TextTestSupport.h"
#include "../Views/ViewTestSupport.h"
#include "support/DataSetTemplate.h"
#include "support/TestRenderPass.h"

#include "UI/Resources/CImageSetObject.h"
#include "UI/Text/CTextView.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

namespace controltest {

using namespace qlx;

// Records the events of other objects it listens to (listen): "name" or "name(key=value,...)" with
// the parameters "text", "index", "list-id", "picked-key", "paragraph-index", "is-cancelled" and
// "combine-changes" that the event carries.
class CEventRecorder : public CObject {
public:
    static constexpr const char* kEvents[] = {"title-changed", "text-changed", "selected-paragraph-changed",
                                              "editbox-text-changed", "popup-result", "paragraph-text-changed",
                                              "text-source-updated", "editbox-shown", "editbox-hidden",
                                              "paragraph-dbl-clicked", "state-changed",
                                              // what button commands run on a recorder
                                              "mouse-press", "mouse-release", "mouse-cancel", "mouse-press-r",
                                              "mouse-release-r", "mouse-cancel-r", "mouse-enter", "mouse-exit",
                                              "mouse-xbutton-release", "mouse-enter-top", "mouse-exit-top",
                                              "mouse-top-exit", "mouse-move", "mouse-wheel", "mouse-xbutton-press"};
    static CObject* create() { return new CEventRecorder; }
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        addAll(table, std::make_index_sequence<std::size(kEvents)>());
    }
    // Subscribes to the event of the sender; the event must be one of kEvents.
    void listen(CObject& sender, const char* event) { listenObject(sender.getFullName(), event, event); }
    std::vector<std::string> take() { return std::exchange(mHeard, {}); }

private:
    template <std::size_t... N>
    static void addAll(CClassEventTable& table, std::index_sequence<N...>)
    {
        (table.addEvent<&CEventRecorder::heard<N>>(kEvents[N]), ...);
    }
    template <std::size_t N>
    CErrorChain* heard(CAttrMap& parameters)
    {
        std::string line = kEvents[N], keys;
        for (const char* key :
             {"text", "index", "list-id", "picked-key", "paragraph-index", "is-cancelled", "combine-changes"})
            if (const CAttrValue* value = parameters.findValue(key))
                keys += (keys.empty() ? "" : ",") + std::string(key) + "=" + value->getText().toUtf8();
        mHeard.push_back(keys.empty() ? line : line + "(" + keys + ")");
        return nullptr;
    }
    std::vector<std::string> mHeard;
};

// Stands in for the window renderer of the root view: "change-key-focus" moves the key focus
// ("blur" to the old view, "focus" with "is-tab" to the new one; an empty or unknown name leaves
// none), "focus-lost" takes it away; each call is traced as "change-key-focus(name,is-tab)",
// "focus-lost" or "reset-auto-click".
class CTestWindow : public CObject {
public:
    static CObject* create() { return new CTestWindow; }
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        table.addEvent<&CTestWindow::onChangeKeyFocus>("change-key-focus");
        table.addEvent<&CTestWindow::onFocusLost>("focus-lost");
        table.addEvent<&CTestWindow::onResetAutoClick>("reset-auto-click");
    }
    CView* getFocus() const { return mFocus.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(mFocus)); }
    std::vector<std::string> take() { return std::exchange(mTrace, {}); }

private:
    CErrorChain* onChangeKeyFocus(CAttrMap& parameters)
    {
        const CFlexString& name = parameters.valueFor("key-focus-view").getText();
        const bool isTab = parameters.valueFor("is-tab").getBool();
        mTrace.push_back("change-key-focus(" + name.toUtf8() + "," + (isTab ? "1" : "0") + ")");
        return moveFocus(name.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(name)), isTab);
    }
    CErrorChain* onFocusLost()
    {
        mTrace.push_back("focus-lost");
        return moveFocus(nullptr, false);
    }
    CErrorChain* onResetAutoClick()
    {
        mTrace.push_back("reset-auto-click");
        return nullptr;
    }
    CErrorChain* moveFocus(CView* view, bool isTab)
    {
        CView* old = getFocus();
        if (old == view)
            return nullptr;
        mFocus = view ? view->getFullName() : CFlexString();
        if (old)
            if (CErrorChain* error = old->runEvent("blur"))
                return error;
        if (!view)
            return nullptr;
        CAttrMap focus;
        focus.valueFor("is-tab").setInt(isTab ? 1 : 0);
        return view->runEvent("focus", focus);
    }
    CFlexString mFocus;
    std::vector<std::string> mTrace;
};

constexpr int kImageWidth = 11, kImageHeight = 20;

using testsupport::dataSetTemplate;
using testsupport::withoutRenderer;

class ControlFixture : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        objecttest::ensureCreator("test:recorder", CEventRecorder::create, CEventRecorder::registerHandlers);
        objecttest::ensureCreator("test:window", CTestWindow::create, CTestWindow::registerHandlers);
        const std::string regular = (mFolder.path() / "regular.fnt").string();
        texttest::saveFont(regular, texttest::kRegularAdvance);
        CObject* font = add(shared, "font", "font");
        CObject* style = add(font, "regular");
        EXPECT_EQ(objecttest::takeFirstLine(style->setAttrText("is-font-style", "true", true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(style->setAttrText("file", regular.c_str(), true)), "");
        ASSERT_EQ(objecttest::takeFirstLine(font->initChilds()), "");

        addImageSet("is", "tall", {{kImageWidth, kImageHeight}});
    }

    // An image set "shared::<name>" (or the child name of parent) of images of these sizes, one
    // layer each in colour slot 0, all of them in the range given; stored as colour pixels (4 bytes)
    // or as tones that take the colour of their slot (2 bytes). Pixels are opaque white unless pixel
    // gives them (0xAARRGGBB at x, y).
    void addImageSet(const char* name, const char* range, std::initializer_list<std::pair<int, int>> sizes,
                     int storedBytesPerPixel = 4, const std::function<std::uint32_t(int, int)>& pixel = {},
                     CObject* parent = nullptr)
    {
        CImageSet images;
        int index = 0;
        for (const auto& [width, height] : sizes) {
            std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
            if (pixel)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        for (int byte = 0; byte < 4; ++byte) // blue, green, red, alpha
                            pixels[(std::size_t(y) * width + x) * 4 + byte] = std::uint8_t(pixel(x, y) >> (8 * byte));
            images.addImage(index++)->addLayer()->encode(0, pixels.data(), width, height, 32, 0, 0, 0, 0, 0, 0.0,
                                                         storedBytesPerPixel, 1.0, false, 0,
                                                         -1); // a variant of scale 1: what a file keeps
        }
        images.setRange(range, 0, index - 1);
        addImageSet(name, images, parent);
    }

    // The set saved to a file and loaded by an image-set object "shared::<name>" (or the child name of parent).
    void addImageSet(const char* name, CImageSet& images, CObject* parent = nullptr)
    {
        CWriteSeqBuffer out(4096);
        ASSERT_EQ(objecttest::takeFirstLine(images.save(out)), "");
        CInlineBuf<std::uint8_t> bytes;
        out.takeData(bytes);
        const std::string path = (mFolder.path() / (std::string(name) + ".is")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        CObject* set = add(parent ? parent : shared, name, "imageset");
        ASSERT_EQ(objecttest::takeFirstLine(set->setAttrText("file", path.c_str(), true)), "");
    }

    // An image of one coverage layer (colour slot 0, tone 255) whose pixel at (x, y) is
    // coverage(x, y), 0..255; a variant of scale 1.
    template <class F>
    static void addCoverageImage(CImageSet& images, int slot, int width, int height, F coverage)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = std::uint8_t(coverage(x, y));
        images.addImage(slot)->addLayer()->encode(0, pixels.data(), width, height, 8, 0, 0, 0, 0, 0, 0.0, 1, 1.0,
                                                  false, 0, 255);
    }

    // A recorder under the root view of the tree, listening to these events of the sender.
    CEventRecorder* record(CView* root, CObject& sender, std::initializer_list<const char*> events)
    {
        auto* recorder = dynamic_cast<CEventRecorder*>(add(root, ("recorder" + std::to_string(++mRecorders)).c_str(), "test:recorder"));
        for (const char* event : events)
            recorder->listen(sender, event);
        return recorder;
    }

    testsupport::TempFolder mFolder{"controls"};
    int mRecorders = 0;
};

using Trace = std::vector<std::string>;

// Views of a window whose stand-in moves the key focus, with a cursor timer under it, laid out and
// drawn by a test render pass; keys go to the focus view as the renderer sends them.
class InputFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        mWindowTag = "test:window";
    }
    void TearDown() override
    {
        mPass.reset();
        ControlFixture::TearDown();
    }
    // The views under the root view (a cursor timer under the window), laid out once.
    bool loadViews(const std::string& views)
    {
        mRoot = load("", R"(width="400" height="300")", views);
        if (!mRoot)
            return false;
        mWindow = dynamic_cast<CTestWindow*>(mRoot->findObject("win"));
        CObject* timer = nullptr;
        EXPECT_EQ(objecttest::takeFirstLine(mWindow->addChild(timer, "core:object", "cursor-timer", false)), "");
        mPass = std::make_unique<testsupport::CTestRenderPass>(*mRoot, 400, 300);
        mPass->run();
        return true;
    }
    CTextView* view(const char* name) { return find<CTextView>(mRoot, (std::string("main.") + name).c_str()); }
    CErrorChain* focus(CTextView& target, bool isTab = false)
    {
        CAttrMap parameters;
        parameters.valueFor("key-focus-view").setText(target.getFullName());
        parameters.valueFor("is-tab").setInt(isTab ? 1 : 0);
        return mWindow->runEvent("change-key-focus", parameters);
    }
    // Keys go where the window has the focus, as the renderer sends them.
    void key(int code, bool isCtrl = false, bool isShift = false)
    {
        CView* target = mWindow->getFocus();
        ASSERT_NE(target, nullptr);
        CAttrMap parameters;
        parameters.valueFor("keycode").setInt(code);
        parameters.valueFor("is-ctrl").setInt(isCtrl ? 1 : 0);
        parameters.valueFor("is-shift").setInt(isShift ? 1 : 0);
        EXPECT_EQ(objecttest::takeFirstLine(target->runEvent("key-press", parameters)), "");
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            key(*c);
    }
    static std::string text(CTextView& target, int paragraph = 0)
    {
        return target.getWrapper()->getParagraph(paragraph).mStoredText.toUtf8();
    }
    // A mouse event at the middle of the paragraph's first line.
    CErrorChain* mouse(CTextView& target, const char* event, int paragraph, bool isDouble = false)
    {
        const CTextParagraph& p = target.getWrapper()->getParagraph(paragraph);
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(3);
        parameters.valueFor("y").setDouble(paragraph < 0 ? 250 : p.mY + p.mHeight / 2);
        parameters.valueFor("is-double-click").setInt(isDouble ? 1 : 0);
        mLastMouse = parameters;
        return target.runEvent(event, mLastMouse);
    }

    CView* mRoot = nullptr;
    CTestWindow* mWindow = nullptr;
    CAttrMap mLastMouse;
    std::unique_ptr<testsupport::CTestRenderPass> mPass;
};

// A value list "main.list" of the titles, one paragraph child each.
inline std::string valueList(std::initializer_list<const char*> titles)
{
    std::string xml = R"(<ui:value-list-manual name="list">)";
    int index = 0;
    for (const char* title : titles)
        xml += R"(<ui:textview-p name="i)" + std::to_string(index++) + R"(" content=")" + std::string(title) + R"("/>)";
    return xml + "</ui:value-list-manual>";
}

} // namespace controltest
