// Text views in a window of the program's renderer on the test's own Xvfb, at display scale 2 (the
// embedded fonts' own): a label, a box typed into with XTest and committed with Enter, a list
// clicked with it, and the rate box whose typed rate goes to a shared attribute of a temporary
// local store. The window's pixels are compared with a picture made independently (FreeType and
// pixman, TextWindowFixture.h).
#include "UI/Controls/CReadOutAlt.h"

#include "TextWindowFixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace qlx {
namespace {

using namespace shareddatatest;

constexpr int kWidth = 480, kHeight = 200; // window pixels at pixel factor 1

class TextWindow : public TextWindowFixture {
protected:
    // The window's ground everywhere, then every paragraph of the views on one line.
    CPicture reference(uint32_t ground, std::initializer_list<CTextView*> views, uint32_t colour)
    {
        CReference picture = startReference(kWidth, kHeight, ground);
        for (CTextView* view : views)
            for (int32_t i = 0; i < view->getWrapper()->getParagraphCount(); ++i) {
                const CTextParagraph& paragraph = view->getWrapper()->getParagraph(i);
                drawText(picture, *view, paragraph.mY, paragraph.mStoredText.toUtf8(), colour);
            }
        return toPicture(picture);
    }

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
    const CPicture shown = readWindow(*mWindow);
    ASSERT_EQ(shown.pixels.size(), size_t(kWidth) * kHeight);
    const uint32_t ground = shown.pixels[size_t(kHeight - 1) * kWidth + kWidth - 1]; // below the views
    EXPECT_EQ(compare(shown, reference(ground, {label, box, list}, paletteRgb("Ink")),
                      {label->mArea->getClipRect(), box->mArea->getClipRect(), list->mArea->getClipRect()},
                      "text-window-texts"),
              0);
}

} // namespace
} // namespace qlx
