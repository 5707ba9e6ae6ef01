// The data set's popup list in windows of the program's renderer on the test's own Xvfb, at display
// scale 2: a press on a drop-down opens it in a window of its own below the drop-down and as wide
// as it, nothing selected; the pointer hovers an item, and a click on it goes to the drop-down and
// closes the list. The list window's pixels (the hover fill, a selection's fill and text, the other
// items' texts) are compared with pictures made by FreeType and pixman (TextWindowFixture.h).
#include "TextWindowFixture.h"

#include "UI/Lists/CDynList.h"
#include "support/DataSetTemplate.h"

namespace qlx {
namespace {

using namespace shareddatatest;

// Four rates.
class CRateList : public CDynListObject {
public:
    std::int32_t getListKey(std::int32_t parentListKey, std::int32_t) override { return parentListKey == -1 ? 0 : -1; }
    void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) override
    {
        if (listKey == 0)
            for (const char* title : {"8000", "44100", "48000", "96000"})
                titles.addNew(title);
    }
};

// A drop-down that keeps the results its popup list delivers: "index text".
class CResultView : public CView {
public:
    static inline std::vector<std::string> results;
    CErrorChain* onPopupResult(CAttrMap& parameters) override
    {
        results.push_back(std::to_string(parameters.valueFor("index").getInt()) + " " +
                          parameters.valueFor("text").getText().toUtf8());
        return CView::onPopupResult(parameters);
    }
};

class PopupListWindow : public TextWindowFixture {
protected:
    void SetUp() override
    {
        TextWindowFixture::SetUp();
        CResultView::results.clear();
        const CCreatorEntry creators[] = {{"test:rate-list", createObject<CRateList>, CObject::registerHandlers},
                                          {"test:result-view", createObject<CResultView>, CView::registerHandlers}};
        for (const CCreatorEntry& entry : creators)
            if (!CCreatorRegistry::global().find(entry.tag)) {
                ASSERT_EQ(takeFirstLine(
                              CCreatorRegistry::global().registerCreator(entry.tag, entry.create, entry.registerHandlers)),
                          "");
            }
        addImageSet("popup");
        // The data set's tones of the colours the list draws with.
        const char* const tones[][2] = {{"Panel", "4a4d52"},
                                        {"ListText", "d0d2d5"},
                                        {"ListHover", "5a5e64"},
                                        {"ListSelect", "6b7f99"},
                                        {"ListSelectText", "ffffff"}};
        for (const auto& [name, tone] : tones)
            mPaletteColors += testsupport::paletteColor(name, tone);
    }
    // The window of the popup list and its list once it is painted; null when none came.
    CTextView* awaitList()
    {
        CWindowRenderer* popup = nullptr;
        if (!pumpUntil([&] { return (popup = sharedData()->getPopupWindow()) && popup->mIsPainted; }))
            return nullptr;
        mPopup = popup;
        return dynamic_cast<CTextView*>(popup->mRootView->findObject(".frame.list"));
    }

    // The list window's pixels after a full render pass.
    CPicture shot()
    {
        EXPECT_EQ(takeFirstLine(mPopup->renderWindow(true)), "");
        settle();
        return readWindow(*mPopup);
    }
    // Pixels that differ from a reference of the list's state: the ground, the selection's fill and
    // text, the hover fill and the other items' texts. Compared: the first three items, the first
    // short of the frame's rounded corners.
    int compareItems(CTextView& list, const CPicture& shown, const std::string& name)
    {
        CTextWrapper& wrapper = *list.getWrapper();
        const CAreaRect& area = list.mArea->getClipRect();
        // The ground: the list's right end at the last item, where no text reaches.
        const CTextParagraph& last = wrapper.getParagraph(3);
        const uint32_t ground =
            shown.pixels[size_t(area.y + last.mY + last.mHeight / 2) * shown.width + size_t(area.x + area.width - 14)];
        CReference reference = startReference(shown.width, shown.height, ground);
        const auto fill = [&](int32_t index, const char* colour) {
            if (index < 0)
                return;
            const CTextParagraph& paragraph = wrapper.getParagraph(index);
            fillReference(reference, {area.x, area.y + paragraph.mY, area.width, paragraph.mHeight}, paletteRgb(colour));
        };
        fill(wrapper.mSelectedParagraph, "ListSelect");
        if (wrapper.mHoverParagraph != wrapper.mSelectedParagraph)
            fill(wrapper.mHoverParagraph, "ListHover");
        for (int32_t i = 0; i < wrapper.getParagraphCount(); ++i) {
            const CTextParagraph& paragraph = wrapper.getParagraph(i);
            drawText(reference, list, paragraph.mY, paragraph.mStoredText.toUtf8(),
                     paletteRgb(i == wrapper.mSelectedParagraph ? "ListSelectText" : "ListText"));
        }
        const CTextParagraph& first = wrapper.getParagraph(0);
        const CTextParagraph& second = wrapper.getParagraph(1);
        const CTextParagraph& third = wrapper.getParagraph(2);
        constexpr double kCorner = 12; // window pixels of the frame's corner inside the list
        return compare(shown, toPicture(reference),
                       {{area.x + kCorner, area.y + first.mY, area.width - 2 * kCorner, first.mHeight},
                        {area.x, area.y + second.mY, area.width, second.mHeight + third.mHeight}},
                       name);
    }

    CWindowRenderer* mPopup = nullptr;
};

TEST_F(PopupListWindow, ADropDownOpensItsListBelowItAndAPickedItemComesBack)
{
    build("<test:rate-list name=\"rates\"/>" +
          testsupport::dataSetTemplate("ui:window-app-popup-list", true) +
          "<ui:view name=\"main\" is-root-view=\"true\" width=\"200\" height=\"60\" inner-border=\"20\" "
          "window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<test:result-view name=\"drop-down\" placement=\"top\" width=\"110\" height=\"20\">"
          "<core:object name=\"popup-params\" popup-tag=\"ui:window-app-popup-list\">"
          "<ui:param-data name=\"is-same-width\" attr=\"is-same-width\" value=\"1\"/>"
          "<ui:param-data name=\"popup-text-source\" attr=\"popup-text-source\" value=\"ui.rates\"/></core:object>"
          "<ui:view-command name=\"open\" on-event=\"mouse-press\" run-event=\"popup-toggle\" run-event-target=\".\" "
          "run-event-params=\"^.popup-params\"/></test:result-view></ui:view>");
    CWindowRenderer* main = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", kScale, true)), "");
    ASSERT_EQ(takeFirstLine(main->updateVisualScale(false)), "");
    ASSERT_TRUE(pumpUntil([&] { return main->mIsPainted; })) << "no paint came";
    settle();
    auto* dropDown = find<CView>("ui.main.drop-down");
    ASSERT_NE(dropDown, nullptr);

    pointAt(*dropDown, 10, 10);
    click(Button1);
    CTextView* list = awaitList();
    ASSERT_NE(list, nullptr) << "no popup list came";
    // The press gave the drop-down the key focus; the list's opening took it away.
    EXPECT_EQ(sharedData()->getKeyFocusView(), nullptr);
    // Its own window, at the drop-down's bottom-left corner and as wide as the drop-down.
    ASSERT_EQ(takeFirstLine(main->updateWindowPosition(false)), "");
    ASSERT_EQ(takeFirstLine(mPopup->updateWindowPosition(false)), "");
    const CAreaRect& opener = dropDown->mArea->getClipRect();
    EXPECT_EQ(mPopup->getAttrDouble("actual-x"), main->getAttrDouble("actual-x") + opener.x);
    EXPECT_EQ(mPopup->getAttrDouble("actual-y"), main->getAttrDouble("actual-y") + opener.y + opener.height);
    ASSERT_EQ(list->getWrapper()->getParagraphCount(), 4);

    // The pointer over the third item: its hover fill beside the selection's fill and text.
    const CTextParagraph& hovered = list->getWrapper()->getParagraph(2);
    pointAt(*list, 30, hovered.mY + hovered.mHeight / 2);
    ASSERT_TRUE(pumpUntil([&] { return list->getWrapper()->mHoverParagraph == 2; }));
    const CPicture shown = shot();
    EXPECT_EQ(shown.width, int(opener.width));
    EXPECT_EQ(compareItems(*list, shown, "popup-list-window"), 0);
    // The list lies inside the frame's border, which runs down both sides beside the fills.
    const CAreaRect& area = list->mArea->getClipRect();
    EXPECT_GT(area.x, 2);
    EXPECT_LT(area.x + area.width, shown.width - 2);
    for (const int32_t index : {1, 2}) {
        const CTextParagraph& paragraph = list->getWrapper()->getParagraph(index);
        const size_t row = size_t(area.y + paragraph.mY + paragraph.mHeight / 2) * shown.width;
        EXPECT_NE(shown.pixels[row + 2], shown.pixels[row + size_t(area.x) + 1]) << "left border of item " << index;
        EXPECT_NE(shown.pixels[row + shown.width - 3], shown.pixels[row + size_t(area.x + area.width) - 2])
            << "right border of item " << index;
    }

    // The second item selected beside the hovered one (set here: a pick closes the list at once):
    // its fill and text.
    ASSERT_TRUE(list->getWrapper()->selectParagraph(1));
    EXPECT_EQ(compareItems(*list, shot(), "popup-list-window-selected"), 0);

    // A click on the hovered item: the drop-down has it, and the list has gone.
    click(Button1);
    EXPECT_TRUE(pumpUntil([&] { return !sharedData()->getPopupWindow(); }));
    EXPECT_EQ(CResultView::results, std::vector<std::string>{"2 48000"});
}

// A popup is a window of its own, not a part of its opener's: one wider than the window it opens
// from keeps its size and is centred at that window.
TEST_F(PopupListWindow, APopupWiderThanItsParentWindowKeepsItsSize)
{
    build("<template name=\"test:wide-popup\" tag=\"ui:view\" is-root-view=\"true\" is-popup-window=\"true\" "
          "is-modal-window=\"true\" is-window-centered-at-parent=\"true\" window-alignment=\"center\" "
          "width=\"300\" height=\"40\">" +
          rendererXml(true, "ui:window-renderer") +
          "</template><ui:view name=\"main\" is-root-view=\"true\" width=\"200\" height=\"60\" "
          "window-alignment=\"center\">" +
          rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"") +
          "<ui:view name=\"opener\" placement=\"top\" width=\"50\" height=\"20\"/></ui:view>");
    CWindowRenderer* main = find<CWindowRenderer>("ui.main.window");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(takeFirstLine(mRoot->setAttrDouble("VisualScale", 1.0, true)), "");
    ASSERT_EQ(takeFirstLine(main->updateVisualScale(false)), "");
    ASSERT_TRUE(pumpUntil([&] { return main->mIsPainted; })) << "no paint came";
    CAttrMap toggle;
    toggle.valueFor("popup-tag").setText("test:wide-popup");
    ASSERT_EQ(takeFirstLine(find<CView>("ui.main.opener")->runEvent("popup-toggle", toggle)), "");
    CWindowRenderer* popup = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (popup = sharedData()->getPopupWindow()) && popup->mIsPainted; }));
    settle();
    const auto geometry = [&](CWindowRenderer& window) {
        const Window id = Window(getWindowNativeId(WindowHandle(window.mWindowHandle)));
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer, id, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(peer, id, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        return std::vector<int>{x, y, attributes.width, attributes.height};
    };
    const std::vector<int> parent = geometry(*main);
    ASSERT_EQ(parent[2], 200);
    EXPECT_EQ(geometry(*popup), (std::vector<int>{parent[0] - 50, parent[1] + 10, 300, 40}));
    const CPicture shown = readWindow(*popup);
    EXPECT_EQ(shown.width, 300);
}

} // namespace
} // namespace qlx
