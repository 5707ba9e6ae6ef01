// Text views in a window of the program's renderer on the test's own Xvfb, at display scale 2 (the
// embedded fonts' own): a label, a box typed into with XTest and committed with Enter, a list
// clicked with it, and the rate box whose typed rate goes to a shared attribute of a temporary
// local store. The window is read back with XGetImage and compared with a picture made
// independently: FreeType renders each glyph of the same DejaVu face at the same size, at the pen
// positions its own advances give (floored, the paragraph's last rounded), and pixman blends them
// (OVER, in the text colour) on the window's ground. An edit box framed as the data set frames it,
// typed into, is compared with its frame composited by pixman from the image set's pixels, the
// typed text and the caret (the ground inverted) at the pen's end; a push button through its states
// likewise, its frame from the state's range in the state's colour, its caption centred. Both
// pictures are saved as PNG files.
#include "Core/App/CAppData.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Streams/ResourceMap.h"
#include "Platform/DisplayConnection.h"
#include "Platform/MessageLoop.h"
#include "Platform/NativeWindow.h"
#include "UI/Drawing/PixelKernelsScalar.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Text/CTextView.h"
#include "UI/Windows/CWindowClass.h"
#include "XvfbServer.h"

#include "../Windows/SharedDataFixture.h"
#include "FrameReference.h"
#include "GlyphRendering.h"
#include "support/GlyphReference.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <pixman.h>

#include "XTestInput.h"

#include <chrono>
#include <cstring>
#include <cmath>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kWidth = 480, kHeight = 200; // window pixels at pixel factor 1
constexpr double kScale = 2.0;

class TextWindow : public SharedDataFixture, protected test::CXTestInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), "") << "the X11 tests need Xvfb";
        ASSERT_FALSE(CDisplayConnection::open(server.displayName().c_str()).isFailure());
        peer = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(peer, nullptr);
        SharedDataFixture::SetUp();
        ASSERT_EQ(takeFirstLine(CWindowClass::instance().init("Text window test ")), "");
        if (!CCreatorRegistry::global().find("core:shared-attribute")) {
            ASSERT_EQ(takeFirstLine(CCreatorRegistry::global().registerCreator(
                          "core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers)),
                      "");
        }
        for (CAppData* store : stores())
            store->setBaseFolders("", (folder.path() / "user/").c_str());
        // The data set's base font, from the embedded resource.
        registerResources();
        CObject* fonts = nullptr;
        CObject* base = nullptr;
        CObject* regular = nullptr;
        ASSERT_EQ(takeFirstLine(shared().addChild(fonts, "core:object", "font", false)), "");
        ASSERT_EQ(takeFirstLine(fonts->addChild(base, "font", "base", false)), "");
        ASSERT_EQ(takeFirstLine(base->addChild(regular, "core:object", "regular", false)), "");
        ASSERT_EQ(takeFirstLine(regular->setAttrText("is-font-style", "true", true)), "");
        ASSERT_EQ(takeFirstLine(regular->setAttrText("file", "../../../Gfx/Fonts/base.fnt", true)), "");
        ASSERT_EQ(takeFirstLine(base->initChilds()), "");
        ASSERT_FALSE(FT_Init_FreeType(&library));
        ASSERT_FALSE(FT_New_Face(library, ZENTROVA_DEJAVU_DIR "/DejaVuSans.ttf", 0, &face));
        ASSERT_FALSE(FT_Set_Char_Size(face, 0, gfxgen::glyphCharSize(14.4), 72, 72)); // "base"
    }
    void TearDown() override
    {
        SharedDataFixture::TearDown();
        for (CAppData* store : stores())
            store->setBaseFolders("", "");
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
        if (peer)
            XCloseDisplay(peer);
        CDisplayConnection::close();
        server.stop();
    }

    void settle(int ms = 300) { pumpUntil([] { return false; }, ms); }

    std::vector<uint32_t> readWindow()
    {
        return readPixels(Window(getWindowNativeId(WindowHandle(mWindow->mWindowHandle))), kWidth, kHeight);
    }
    // A screen point inside the view at (dx, dy) window pixels from its top-left.
    void pointAt(CView& view, double dx, double dy)
    {
        int x = 0, y = 0;
        Window child;
        const uint64_t id = getWindowNativeId(WindowHandle(mWindow->mWindowHandle));
        const CAreaRect& rect = view.mArea->getClipRect();
        XTranslateCoordinates(peer, Window(id), DefaultRootWindow(peer), int(rect.x + dx), int(rect.y + dy), &x, &y,
                              &child);
        movePointer(x, y);
        settle(100);
    }
    void type(KeySym keysym)
    {
        key(keysym, true);
        key(keysym, false);
        settle(60);
    }

    // One line of text as FreeType draws it: pen from the view's left edge, the baseline at the
    // line's top plus ceil(ascent + descent) - ceil(descent).
    void drawReference(pixman_image_t* picture, CTextView& view, double lineTop, const std::string& text, uint32_t colour)
    {
        CTextWrapper& wrapper = *view.getWrapper();
        const CAreaRect& rect = view.mArea->getTotalRect();
        const double baseline = std::round(rect.y) + lineTop + std::ceil(wrapper.getAscent() + wrapper.getDescent()) -
                                std::ceil(wrapper.getDescent());
        drawGlyphs(picture, std::round(rect.x), int(baseline), text, colour);
    }
    double drawGlyphs(pixman_image_t* picture, double pen, int baseline, const std::string& text, uint32_t colour)
    {
        const double end = testsupport::drawGlyphLine(picture, face, pen, baseline, text, colour);
        EXPECT_GE(end, 0) << "FreeType has every glyph of " << text;
        return end;
    }

    // Pixels of the views' rectangles that differ by more than 2 in a channel, after both pictures
    // were saved under name.
    int compare(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& reference,
                std::initializer_list<CView*> views, const std::string& name)
    {
        EXPECT_TRUE(testsupport::writePng(std::string(ZENTROVA_BINARY_DIR) + "/text-window-" + name + ".png", kWidth,
                                          kHeight, shown));
        EXPECT_TRUE(testsupport::writePng(std::string(ZENTROVA_BINARY_DIR) + "/text-window-" + name + "-reference.png",
                                          kWidth, kHeight, reference));
        int differing = 0;
        for (CView* view : views) {
            const CAreaRect& rect = view->mArea->getClipRect();
            for (int y = int(rect.y); y < int(rect.y + rect.height) && y < kHeight; ++y)
                for (int x = int(rect.x); x < int(rect.x + rect.width) && x < kWidth; ++x) {
                    const uint32_t a = shown[size_t(y) * kWidth + x], b = reference[size_t(y) * kWidth + x];
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2) {
                            if (++differing <= 5)
                                ADD_FAILURE() << name << " at " << x << "," << y << std::hex << ": shown " << a
                                              << ", reference " << b;
                            break;
                        }
                }
        }
        return differing;
    }
    // The reference: the window's ground everywhere, then every paragraph of the views on one line.
    std::vector<uint32_t> reference(uint32_t ground, std::initializer_list<CTextView*> views, uint32_t colour)
    {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF000000 | ground);
        pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
        for (CTextView* view : views)
            for (int32_t i = 0; i < view->getWrapper()->getParagraphCount(); ++i) {
                const CTextParagraph& paragraph = view->getWrapper()->getParagraph(i);
                drawReference(picture, *view, paragraph.mY, paragraph.mStoredText.toUtf8(), colour);
            }
        pixman_image_unref(picture);
        for (uint32_t& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }

    // The palette colour's own value (its table's top entry), 0xRRGGBB.
    uint32_t paletteValue(const char* name)
    {
        const CColor* colour = find<CDynamicPalette>("ui.palette")->findColor(name, 0);
        EXPECT_NE(colour, nullptr) << name;
        if (!colour)
            return 0;
        const uint8_t* entry = colour->getTable() + pixels::scalar::kWhiteEntry; // blue, green, red, alpha
        return uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }

    static std::vector<CAppData*> stores()
    {
        return {&CAppDataGlobal::instance(), &CAppDataGroup::instance(), &CAppDataLocal::instance()};
    }

    test::CXvfbServer server;
    testsupport::TempFolder folder{"text-window"}; // the stores of the shared attributes
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    CWindowRenderer* mWindow = nullptr;
};

TEST_F(TextWindow, TypedTextAndAPickedItemShowAsFreeTypeDrawsThem)
{
    mPaletteColors = testsupport::paletteColor("Ink", "e8c060");
    const std::string text = "font-name=\"shared::font.base\" text-color=\"/Ink\" text-alignment=\"left\" "
                             "placement=\"top\" width=\"220\" height=\"compact\" ";
    build("<template name=\"ui:ui-param\" tag=\"ui:ui-param\"/><core:object name=\"local-data\">"
          "<core:shared-attribute name=\"out-sample-rate\" storage-type=\"local\" attribute=\"value\" def-value=\"44100\"/>"
          "</core:object>"
          "<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(int(kWidth / kScale)) +
          "\" height=\"" + std::to_string(int(kHeight / kScale)) +
          "\" window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<ui:value-list-manual name=\"rates\"><content name=\"a\" value=\"44100|1\"/><ui:textview-p name=\"p\"/>"
          "<content name=\"b\" value=\"48000|2\"/></ui:value-list-manual>"
          "<ui:textview name=\"label\" " + text + "is-read-only=\"true\" title=\"Rate (Hz):\"/>"
          "<ui:textview name=\"box\" " + text + "is-focusable=\"true\" is-accept-enter=\"true\" accept-chars=\"0123456789\" title=\"441\"/>"
          "<ui:textview name=\"list\" " + text + "is-read-only=\"true\" is-paragraph-hoverable=\"true\" "
          "is-paragraph-selectable=\"true\" text-source=\"ui.main.rates\" text-source-single-value=\"-1\" separator-char=\"|\"/>"
          "<ui:readout-alt name=\"rate\" font-name=\"shared::font.base\" text-color=\"/Ink\" placement=\"top\" width=\"80\" "
          "height=\"20\" is-focusable=\"true\" ui-param-tag=\"ui:ui-param\" shared-attribute=\"ui.local-data.out-sample-rate\" "
          "shared-attribute-name=\"value\" accept-chars=\"0123456789\" default-value=\"44100\" is-select-all-on-focus=\"true\"/>"
          "</ui:view>");
    mWindow = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(mWindow, nullptr);
    ASSERT_TRUE(mWindow->mIsWindowOpen);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
    ASSERT_EQ(takeFirstLine(mWindow->updateVisualScale(false)), "");
    ASSERT_TRUE(pumpUntil([&] { return mWindow->mIsPainted; })) << "no paint came";
    settle();
    auto* label = find<CTextView>("ui.main.label");
    auto* box = find<CTextView>("ui.main.box");
    auto* list = find<CTextView>("ui.main.list");
    ASSERT_TRUE(label && box && list);
    ASSERT_DOUBLE_EQ(box->getVisualScale(), kScale);

    // Click behind the box's text, type two digits and a letter it refuses, Enter commits.
    pointAt(*box, 400, 10);
    click(Button1);
    ASSERT_TRUE(pumpUntil([&] { return box->isFocused(); }));
    for (KeySym keysym : {XK_0, XK_x, XK_0, XK_Return})
        type(keysym);
    EXPECT_TRUE(pumpUntil([&] { return !box->isFocused(); }));
    EXPECT_EQ(box->getWrapper()->getParagraph(0).mStoredText.toUtf8(), "44100");
    // The second item of the list.
    const CTextParagraph& second = list->getWrapper()->getParagraph(1);
    pointAt(*list, 20, second.mY + second.mHeight / 2);
    click(Button1);
    EXPECT_TRUE(pumpUntil([&] { return list->getWrapper()->mSelectedParagraph == 1; }));
    // The rate box on the shared attribute: the click selects all, the typed rate replaces it and
    // Enter stores it.
    auto* rate = find<CReadOutAlt>("ui.main.rate");
    auto* stored = find<CSharedAttribute>("ui.local-data.out-sample-rate");
    ASSERT_TRUE(rate && stored);
    pointAt(*rate, 10, 10);
    click(Button1);
    ASSERT_TRUE(pumpUntil([&] { return rate->isEditing(); }));
    for (KeySym keysym : {XK_4, XK_8, XK_0, XK_0, XK_0, XK_Return})
        type(keysym);
    EXPECT_TRUE(pumpUntil([&] { return stored->getAttrString("value") == "48000"; }))
        << stored->getAttrString("value").toUtf8();
    EXPECT_EQ(rate->getEditText().toUtf8(), "48000");

    // A render pass of what changed, painted.
    ASSERT_EQ(takeFirstLine(mWindow->renderWindow(true)), "");
    settle();
    std::vector<uint32_t> shown = readWindow();
    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
    const uint32_t ground = shown[size_t(kHeight - 1) * kWidth + kWidth - 1]; // below the views
    EXPECT_EQ(compare(shown, reference(ground, {label, box, list}, paletteValue("Ink")), {label, box, list}, "texts"), 0);
}

TEST_F(TextWindow, ATypedEditBoxShowsItsFrameTextAndCaretAsPixmanDrawsThem)
{
    // The data set's edit-box frame and colours.
    CObject* sets = nullptr;
    CObject* editbox = nullptr;
    ASSERT_EQ(takeFirstLine(shared().addChild(sets, "core:object", "is", false)), "");
    ASSERT_EQ(takeFirstLine(sets->addChild(editbox, "imageset", "editbox", false)), "");
    ASSERT_EQ(takeFirstLine(editbox->setAttrText("file", "../../../Gfx/Imagesets/editbox.is", true)), "");
    mPaletteColors = testsupport::paletteColor("Button", "5a5d62") + testsupport::paletteColor("EditText", "ffffff");
    build("<template name=\"ui:ui-param\" tag=\"ui:ui-param\"/><core:object name=\"local-data\">"
          "<core:shared-attribute name=\"out-sample-rate\" storage-type=\"local\" attribute=\"value\" def-value=\"44100\"/>"
          "</core:object>"
          "<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(int(kWidth / kScale)) +
          "\" height=\"" + std::to_string(int(kHeight / kScale)) + "\" window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<ui:frame-base name=\"editbox\" image-set=\"shared::is.editbox\" color=\"Button\" has-borders=\"true\" "
          "has-center=\"true\" placement=\"top\" width=\"120\" height=\"24\" outer-border=\"L10 T10\">"
          "<ui:readout-alt name=\"readout\" placement=\"full\" width=\"100%\" height=\"100%\" is-focusable=\"true\" "
          "ui-param-tag=\"ui:ui-param\" font-name=\"shared::font.base\" text-color=\"/EditText\" inner-border=\"LR4\" "
          "text-alignment-v=\"center\" is-select-all-on-focus=\"true\" accept-chars=\"0123456789\" "
          "shared-attribute=\"ui.local-data.out-sample-rate\" shared-attribute-name=\"value\"/>"
          "</ui:frame-base></ui:view>");
    mWindow = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(mWindow, nullptr);
    ASSERT_TRUE(mWindow->mIsWindowOpen);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
    ASSERT_EQ(takeFirstLine(mWindow->updateVisualScale(false)), "");
    ASSERT_TRUE(pumpUntil([&] { return mWindow->mIsPainted; })) << "no paint came";
    settle();
    auto* frame = find<CFrame>("ui.main.editbox");
    auto* readout = find<CReadOutAlt>("ui.main.editbox.readout");
    ASSERT_TRUE(frame && readout);

    // A click selects the whole value, the typed digits replace it; the box stays in editing.
    pointAt(*readout, 20, 20);
    click(Button1);
    ASSERT_TRUE(pumpUntil([&] { return readout->isEditing(); }));
    for (KeySym keysym : {XK_4, XK_8, XK_0, XK_0, XK_0})
        type(keysym);
    ASSERT_EQ(readout->getEditText().toUtf8(), "48000");
    ASSERT_EQ(takeFirstLine(mWindow->renderWindow(true)), "");
    settle();
    std::vector<uint32_t> shown = readWindow();
    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);

    // The reference: the frame, then the text on the centre's ground, left in the box's inner
    // border and centred on the font's line height, then the caret: two pixels wide over the line,
    // its left one pixel before the pen's end, flipping what lies under it as the views' marks do
    // (red and green inverted, blue XOR 64).
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF000000 | shown[size_t(kHeight - 1) * kWidth + kWidth - 1]);
    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    const CImageSet* set = dynamic_cast<CImageSetObject*>(editbox)->getImageSet();
    ASSERT_NE(set, nullptr);
    test::drawFrameReference(picture, *frame, *set, 0, *find<CDynamicPalette>("ui.palette")->findColor("Button", 0));
    const CFont* font = dynamic_cast<CFontObject*>(shared().findObject("font.base"))->getFont(CFontObject::kRegular);
    ASSERT_NE(font, nullptr);
    const CAreaRect& area = readout->mArea->getTotalRect();
    const double lineHeight = (font->getAscent() + font->getDescent()) * kScale;
    const double top = area.y + (area.height - lineHeight) / 2;
    const double penEnd = drawGlyphs(picture, std::round(area.x + 4 * kScale),
                                     int(std::round(top + font->getAscent() * kScale)), "48000", paletteValue("EditText"));
    pixman_image_unref(picture);
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    const int caretX = int(std::round(penEnd - 1)), caretY = int(std::round(top));
    for (int y = caretY; y < caretY + int(std::round(lineHeight)); ++y)
        for (int x = caretX; x < caretX + int(2 * kScale); ++x)
            pixels[size_t(y) * kWidth + x] ^= 0xFFFF40;
    EXPECT_EQ(compare(shown, pixels, {frame}, "editbox"), 0);
}

} // namespace
} // namespace qlx

namespace qlx {
namespace {

TEST_F(TextWindow, ButtonStatesShowTheirRangeAndColourAsPixmanDrawsThem)
{
    CObject* sets = nullptr;
    CObject* buttonSet = nullptr;
    ASSERT_EQ(takeFirstLine(shared().addChild(sets, "core:object", "is", false)), "");
    ASSERT_EQ(takeFirstLine(sets->addChild(buttonSet, "imageset", "button", false)), "");
    ASSERT_EQ(takeFirstLine(buttonSet->setAttrText("file", "../../../Gfx/Imagesets/button.is", true)), "");
    // A colour of its own for each look, so that a look in the wrong colour shows.
    mPaletteColors = testsupport::paletteColor("Button", "5a5d62") + testsupport::paletteColor("Button_Hover", "6a7080") +
                     testsupport::paletteColor("Button_Pushed", "304060") +
                     testsupport::paletteColor("Button_HoverPushed", "405078") +
                     testsupport::paletteColor("ButtonText", "f0f0e0");
    build("<ui:view name=\"main\" is-root-view=\"true\" width=\"" + std::to_string(int(kWidth / kScale)) +
          "\" height=\"" + std::to_string(int(kHeight / kScale)) + "\" window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<ui:button-base name=\"button\" image-set=\"shared::is.button\" color=\"Button\" has-borders=\"true\" "
          "has-center=\"true\" has-view-states=\"true\" title=\"Browse\" placement=\"top\" width=\"80\" height=\"24\" "
          "outer-border=\"L10 T10\">"
          "<ui:view-state name=\"state-hover\" state-name=\"hover\" state-attrs=\"color-state\" color-state=\"Hover\"/>"
          "<ui:view-state name=\"state-pushed\" state-name=\"pushed\" state-attrs=\"color-state image-set-range\" "
          "color-state=\"Pushed\" image-set-range=\"Pushed\"/>"
          "<ui:caption name=\"caption\" font-name=\"shared::font.base\" text-color=\"/ButtonText\" title=\"{*/^ title}\" "
          "text-alignment=\"center\" text-alignment-v=\"center\" placement=\"overlay\" width=\"100%\" height=\"100%\" "
          "is-decorative=\"true\"/>"
          "</ui:button-base></ui:view>");
    mWindow = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(mWindow, nullptr);
    ASSERT_TRUE(mWindow->mIsWindowOpen);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
    ASSERT_EQ(takeFirstLine(mWindow->updateVisualScale(false)), "");
    ASSERT_TRUE(pumpUntil([&] { return mWindow->mIsPainted; })) << "no paint came";
    settle();
    auto* button = find<CButton>("ui.main.button");
    ASSERT_NE(button, nullptr);
    const CImageSet* set = dynamic_cast<CImageSetObject*>(buttonSet)->getImageSet();
    ASSERT_NE(set, nullptr);
    const CFont* font = dynamic_cast<CFontObject*>(shared().findObject("font.base"))->getFont(CFontObject::kRegular);
    ASSERT_NE(font, nullptr);

    // The pointer away, over the button, the button held, held outside, back and released.
    const struct {
        const char* step;
        double dx, dy; // pointer from the button's top-left, window pixels
        int press;     // 1 press, -1 release, 0 neither
        const char* range;
        const char* colour;
    } steps[] = {{"away", 300, 150, 0, "", "Button"},
                 {"hover", 40, 20, 0, "", "Button_Hover"},
                 {"pushed", 40, 20, 1, "Pushed", "Button_HoverPushed"},
                 {"left-while-held", 300, 150, 0, "", "Button"},
                 {"back-while-held", 40, 20, 0, "Pushed", "Button_HoverPushed"},
                 {"released", 40, 20, -1, "", "Button_Hover"}};
    for (const auto& step : steps) {
        pointAt(*button, step.dx, step.dy);
        if (step.press)
            test::CXTestInput::button(Button1, step.press > 0);
        settle(150);
        ASSERT_EQ(takeFirstLine(mWindow->renderWindow(true)), "");
        settle(150);
        std::vector<uint32_t> shown = readWindow();
        ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight,
                                     0xFF000000 | shown[size_t(kHeight - 1) * kWidth + kWidth - 1]);
        pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
        const CColor* colour = find<CDynamicPalette>("ui.palette")->findColor(step.colour, 0);
        ASSERT_NE(colour, nullptr) << step.colour;
        test::drawFrameReference(picture, *button, *set, set->findRange(step.range), *colour);
        // The caption: centred on FreeType's own width, on the font's line height.
        const double width = testsupport::glyphLineWidth(face, "Browse");
        const CAreaRect& area = button->mArea->getTotalRect();
        const double lineHeight = (font->getAscent() + font->getDescent()) * kScale;
        drawGlyphs(picture, std::round(area.x + (area.width - width) / 2),
                   int(std::round(area.y + (area.height - lineHeight) / 2 + font->getAscent() * kScale)), "Browse",
                   paletteValue("ButtonText"));
        pixman_image_unref(picture);
        for (uint32_t& pixel : pixels)
            pixel &= 0xFFFFFF;
        EXPECT_EQ(compare(shown, pixels, {button}, std::string("button-") + step.step), 0) << step.step;
    }
}

} // namespace
} // namespace qlx
