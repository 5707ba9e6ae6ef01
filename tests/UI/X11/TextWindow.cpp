// Text views in a window of the program's renderer on the test's own Xvfb, at display scale 2 (the
// embedded fonts' own): a label, a box typed into with XTest and committed with Enter, a list
// clicked with it, and the rate box whose typed rate goes to a shared attribute of a temporary
// local store; an edit box framed as the data set frames it, typed into, and a push button through
// its looks. The window's pixels are compared with a picture made independently (FreeType and
// pixman, TextWindowFixture.h): the frames composited by pixman from the image set's pixels in the
// look's range and colour, the caret flipping the ground at the pen's end, the caption centred.
#include "UI/Controls/CButton.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Resources/CFontObject.h"

#include "FrameReference.h"
#include "TextWindowFixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kTextWindowWidth = 480, kTextWindowHeight = 200; // window pixels at pixel factor 1

// The local store with the output rate the rate boxes edit, and the template of their parameter.
const std::string kRateStore =
    "<template name=\"ui:ui-param\" tag=\"ui:ui-param\"/><core:object name=\"local-data\">"
    "<core:shared-attribute name=\"out-sample-rate\" storage-type=\"local\" attribute=\"value\" def-value=\"44100\"/>"
    "</core:object>";

class TextWindow : public TextWindowFixture {
protected:
    // The window's ground everywhere, then every paragraph of the views on one line.
    CPicture reference(uint32_t ground, std::initializer_list<CTextView*> views, uint32_t colour)
    {
        CReference picture = startReference(kTextWindowWidth, kTextWindowHeight, ground);
        for (CTextView* view : views)
            for (int32_t i = 0; i < view->getWrapper()->getParagraphCount(); ++i) {
                const CTextParagraph& paragraph = view->getWrapper()->getParagraph(i);
                drawText(picture, *view, paragraph.mY, paragraph.mStoredText.toUtf8(), colour);
            }
        return toPicture(picture);
    }

    // The views in a root view of the window's size, shown at display scale 2 and painted; before:
    // what the tree holds beside the root.
    void openWindow(const std::string& before, const std::string& views)
    {
        build(before + "<ui:view name=\"main\" is-root-view=\"true\" width=\""
              + std::to_string(int(kTextWindowWidth / kScale)) + "\" height=\""
              + std::to_string(int(kTextWindowHeight / kScale)) + "\" window-alignment=\"center\">"
              + rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") + views + "</ui:view>");
        mWindow = find<CWindowRenderer>("ui.main.window");
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->mIsWindowOpen);
        ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
        ASSERT_EQ(takeFirstLine(mWindow->updateVisualScale(false)), "");
        ASSERT_TRUE(pumpUntil([&] { return mWindow->mIsPainted; })) << "no paint came";
        settle();
    }

    CWindowRenderer* mWindow = nullptr;
};

TEST_F(TextWindow, TypedTextAndAPickedItemShowAsFreeTypeDrawsThem)
{
    mPaletteColors = testsupport::paletteColor("Ink", "e8c060");
    const std::string text = "font-name=\"shared::font.base\" text-color=\"/Ink\" text-alignment=\"left\" "
                             "placement=\"top\" width=\"220\" height=\"compact\" ";
    ASSERT_NO_FATAL_FAILURE(openWindow(kRateStore,
          "<ui:value-list-manual name=\"rates\"><content name=\"a\" value=\"44100|1\"/><ui:textview-p name=\"p\"/>"
          "<content name=\"b\" value=\"48000|2\"/></ui:value-list-manual>"
          "<ui:textview name=\"label\" " + text + "is-read-only=\"true\" title=\"Rate (Hz):\"/>"
          "<ui:textview name=\"box\" " + text + "is-focusable=\"true\" is-accept-enter=\"true\" accept-chars=\"0123456789\" title=\"441\"/>"
          "<ui:textview name=\"list\" " + text + "is-read-only=\"true\" is-paragraph-hoverable=\"true\" "
          "is-paragraph-selectable=\"true\" text-source=\"ui.main.rates\" text-source-single-value=\"-1\" separator-char=\"|\"/>"
          "<ui:readout-alt name=\"rate\" font-name=\"shared::font.base\" text-color=\"/Ink\" placement=\"top\" width=\"80\" "
          "height=\"20\" is-focusable=\"true\" ui-param-tag=\"ui:ui-param\" shared-attribute=\"ui.local-data.out-sample-rate\" "
          "shared-attribute-name=\"value\" accept-chars=\"0123456789\" default-value=\"44100\" is-select-all-on-focus=\"true\"/>"));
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
    const CPicture shown = readWindow(*mWindow);
    ASSERT_EQ(shown.pixels.size(), size_t(kTextWindowWidth) * kTextWindowHeight);
    const uint32_t ground =
        shown.pixels[size_t(kTextWindowHeight - 1) * kTextWindowWidth + kTextWindowWidth - 1]; // below the views
    EXPECT_EQ(compare(shown, reference(ground, {label, box, list}, paletteRgb("Ink")),
                      {label->mArea->getClipRect(), box->mArea->getClipRect(), list->mArea->getClipRect()},
                      "text-window-texts"),
              0);
}

TEST_F(TextWindow, ATypedEditBoxShowsItsFrameTextAndCaretAsPixmanDrawsThem)
{
    // The data set's edit-box frame and colours.
    addImageSet("editbox");
    mPaletteColors = testsupport::paletteColor("Button", "5a5d62") + testsupport::paletteColor("EditText", "ffffff");
    ASSERT_NO_FATAL_FAILURE(openWindow(kRateStore,
          "<ui:frame-base name=\"editbox\" image-set=\"shared::is.editbox\" color=\"Button\" has-borders=\"true\" "
          "has-center=\"true\" placement=\"top\" width=\"120\" height=\"24\" outer-border=\"L10 T10\">"
          "<ui:readout-alt name=\"readout\" placement=\"full\" width=\"100%\" height=\"100%\" is-focusable=\"true\" "
          "ui-param-tag=\"ui:ui-param\" font-name=\"shared::font.base\" text-color=\"/EditText\" inner-border=\"LR4\" "
          "text-alignment-v=\"center\" is-select-all-on-focus=\"true\" accept-chars=\"0123456789\" "
          "shared-attribute=\"ui.local-data.out-sample-rate\" shared-attribute-name=\"value\"/>"
          "</ui:frame-base>"));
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
    const CPicture shown = readWindow(*mWindow);
    ASSERT_EQ(shown.pixels.size(), size_t(kTextWindowWidth) * kTextWindowHeight);

    // The reference: the frame, then the text on the centre's ground, left in the box's inner
    // border and centred on the font's line height, then the caret: two pixels wide over the line,
    // its left one pixel before the pen's end, flipping what lies under it as the views' marks do
    // (red and green inverted, blue XOR 64).
    CReference picture =
        startReference(kTextWindowWidth, kTextWindowHeight,
                       shown.pixels[size_t(kTextWindowHeight - 1) * kTextWindowWidth + kTextWindowWidth - 1]);
    const CImageSet* set = imageSet("editbox");
    ASSERT_NE(set, nullptr);
    test::drawFrameReference(picture.image, *frame, *set, 0, *find<CDynamicPalette>("ui.palette")->findColor("Button", 0));
    const CFont* font = dynamic_cast<CFontObject*>(shared().findObject("font.base"))->getFont(CFontObject::kRegular);
    ASSERT_NE(font, nullptr);
    const CAreaRect& area = readout->mArea->getTotalRect();
    const double lineHeight = (font->getAscent() + font->getDescent()) * kScale;
    const double top = area.y + (area.height - lineHeight) / 2;
    const double penEnd = drawGlyphs(picture, std::round(area.x + 4 * kScale),
                                     int(std::round(top + font->getAscent() * kScale)), "48000", paletteRgb("EditText"));
    CPicture expected = toPicture(picture);
    const int caretX = int(std::round(penEnd - 1)), caretY = int(std::round(top));
    for (int y = caretY; y < caretY + int(std::round(lineHeight)); ++y)
        for (int x = caretX; x < caretX + int(2 * kScale); ++x)
            expected.pixels[size_t(y) * kTextWindowWidth + x] ^= 0xFFFF40;
    EXPECT_EQ(compare(shown, expected, {frame->mArea->getClipRect()}, "text-window-editbox"), 0);
}

TEST_F(TextWindow, ButtonStatesShowTheirRangeAndColourAsPixmanDrawsThem)
{
    addImageSet("button");
    // A colour of its own for each look, so that a look in the wrong colour shows.
    mPaletteColors = testsupport::paletteColor("Button", "5a5d62") + testsupport::paletteColor("Button_Hover", "6a7080") +
                     testsupport::paletteColor("Button_Pushed", "304060") +
                     testsupport::paletteColor("Button_HoverPushed", "405078") +
                     testsupport::paletteColor("ButtonText", "f0f0e0");
    ASSERT_NO_FATAL_FAILURE(openWindow("",
          "<ui:button-base name=\"button\" image-set=\"shared::is.button\" color=\"Button\" has-borders=\"true\" "
          "has-center=\"true\" has-view-states=\"true\" title=\"Browse\" placement=\"top\" width=\"80\" height=\"24\" "
          "outer-border=\"L10 T10\">"
          "<ui:view-state name=\"state-hover\" state-name=\"hover\" state-attrs=\"color-state\" color-state=\"Hover\"/>"
          "<ui:view-state name=\"state-pushed\" state-name=\"pushed\" state-attrs=\"color-state image-set-range\" "
          "color-state=\"Pushed\" image-set-range=\"Pushed\"/>"
          "<ui:caption name=\"caption\" font-name=\"shared::font.base\" text-color=\"/ButtonText\" title=\"{*/^ title}\" "
          "text-alignment=\"center\" text-alignment-v=\"center\" placement=\"overlay\" width=\"100%\" height=\"100%\" "
          "is-decorative=\"true\"/>"
          "</ui:button-base>"));
    auto* button = find<CButton>("ui.main.button");
    ASSERT_NE(button, nullptr);
    const CImageSet* set = imageSet("button");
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
        const CPicture shown = readWindow(*mWindow);
        ASSERT_EQ(shown.pixels.size(), size_t(kTextWindowWidth) * kTextWindowHeight);
        CReference picture =
            startReference(kTextWindowWidth, kTextWindowHeight,
                           shown.pixels[size_t(kTextWindowHeight - 1) * kTextWindowWidth + kTextWindowWidth - 1]);
        const CColor* colour = find<CDynamicPalette>("ui.palette")->findColor(step.colour, 0);
        ASSERT_NE(colour, nullptr) << step.colour;
        test::drawFrameReference(picture.image, *button, *set, set->findRange(step.range), *colour);
        // The caption: centred on FreeType's own width, on the font's line height.
        const double width = testsupport::glyphLineWidth(face, "Browse");
        const CAreaRect& area = button->mArea->getTotalRect();
        const double lineHeight = (font->getAscent() + font->getDescent()) * kScale;
        drawGlyphs(picture, std::round(area.x + (area.width - width) / 2),
                   int(std::round(area.y + (area.height - lineHeight) / 2 + font->getAscent() * kScale)), "Browse",
                   paletteRgb("ButtonText"));
        const CPicture expected = toPicture(picture);
        EXPECT_EQ(compare(shown, expected, {button->mArea->getClipRect()}, std::string("text-window-button-") + step.step),
                  0)
            << step.step;
    }
}

} // namespace
} // namespace qlx
