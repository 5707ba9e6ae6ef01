// A text engine under test: a small font made here (advances with fractions, so floored and rounded
// advances differ; a bold style of its own; no glyph for "~"), saved to a temporary file and loaded by
// a font object, inline images of a test set, and an owner that records what it is asked.
#pragma once

#include "support/ObjectTestSupport.h"
#include "support/TempFolder.h"

#include "Core/Streams/CWriteSeqBuffer.h"
#include "Other/Font/CFont.h"
#include "Other/Image/CImageSet.h"
#include "Platform/Clipboard.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Text/CTextWrapper.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace texttest {

using namespace qlx;

constexpr double kAscent = 10.0, kDescent = 3.0, kFontHeight = 8.0;
constexpr double kRegularAdvance = 6.6; // floored 6, rounded 7
constexpr double kBoldAdvance = 8.5;    // floored 8, rounded 9
constexpr double kSuperAdvance = 4.2;   // floored and rounded 4

// A font of the printable ASCII characters but "~", every glyph 4 x 9 pixels of alpha (a variant of
// scale 1: what a font file keeps).
inline void saveFont(const std::string& path, double advance)
{
    CFont font;
    font.setMetrics(kAscent, kDescent, 0.0, kFontHeight);
    const std::vector<std::uint8_t> alpha(4 * 9, 200);
    for (int code = 32; code < 126; ++code)
        font.addImage(code)->addLayer()->encode(0, alpha.data(), 4, 9, 8, 0, -9, 0, 0, 0, advance, 1, 1.0, false, 0, -1);
    CWriteSeqBuffer out(4096);
    EXPECT_EQ(takeErrorText(font.save(out)).toUtf8(), "");
    CInlineBuf<std::uint8_t> bytes;
    out.takeData(bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct SInvalidation {
    double x, y, width, height;
};

class CTestOwner final : public CTextWrapperOwner {
public:
    double getTextDisplayScale() const override { return scale; }
    void onTextSizeChanged() override { ++sizeChanges; }
    void updateHighlightRects() override { ++highlightUpdates; }
    void invalidateTextRect(double x, double y, double width, double height) override
    {
        invalidations.push_back({x, y, width, height});
    }
    void invalidateText() override { ++wholeInvalidations; }
    CImage* findTextImage(const CFlexString& setPath, const CFlexString& imageName) override
    {
        const std::string key = setPath.toUtf8() + "#" + imageName.toUtf8();
        if (key == "is.icons#tall")
            return images.getImage(0);
        if (key == "is.button#HR")
            return images.getImage(1);
        return setPath == "is.icons" ? images.getImage(0) : nullptr; // the set's first image
    }

    double scale = 1.0;
    int sizeChanges = 0, highlightUpdates = 0, wholeInvalidations = 0;
    std::vector<SInvalidation> invalidations;
    CImageSet images;
};

constexpr int kTallImageWidth = 11, kTallImageHeight = 20; // taller than a line
constexpr int kRuleWidth = 50, kRuleHeight = 4;

class TextFixture : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        objecttest::ensureCreator("font", CFontObject::create, CObject::registerHandlers);
        const std::string regular = (folder.path() / "regular.fnt").string();
        const std::string bold = (folder.path() / "bold.fnt").string();
        const std::string super = (folder.path() / "super.fnt").string();
        saveFont(regular, kRegularAdvance);
        saveFont(bold, kBoldAdvance);
        saveFont(super, kSuperAdvance);
        fontObject = dynamic_cast<CFontObject*>(add(shared, "font", "font"));
        for (const auto& [name, file] : {std::pair{"regular", regular}, {"bold", bold}, {"superscript", super}}) {
            CObject* child = add(fontObject, name);
            EXPECT_EQ(objecttest::takeFirstLine(child->setAttrText("is-font-style", "true", true)), "");
            EXPECT_EQ(objecttest::takeFirstLine(child->setAttrText("file", file.c_str(), true)), "");
        }
        ASSERT_EQ(objecttest::takeFirstLine(fontObject->initChilds()), "");
        const std::vector<std::uint8_t> pixels(std::size_t(kTallImageWidth) * kTallImageHeight * 4, 255);
        owner.images.addImage(0)->addLayer()->encode(0, pixels.data(), kTallImageWidth, kTallImageHeight, 32, 0, 0, 0,
                                                     0, 0, 0.0, 4, -1.0, false, 0, -1);
        owner.images.addImage(1)->addLayer()->encode(0, pixels.data(), kRuleWidth, kRuleHeight, 32, 0, 0, 0, 0, 0,
                                                     0.0, 4, -1.0, false, 0, -1);
        wrapper = std::make_unique<CTextWrapper>(owner);
        ASSERT_EQ(objecttest::takeFirstLine(wrapper->setFontObject(fontObject)), "");
        wrapper->setAvailableWidth(200);
        previousClipboard = CServiceSlot<IClipboard>::setCurrent(&clipboard);
    }
    void TearDown() override
    {
        CServiceSlot<IClipboard>::setCurrent(previousClipboard);
        wrapper.reset();
        ObjectFixture::TearDown();
    }

    // The paragraphs' display texts joined by "|".
    std::string texts()
    {
        std::string joined;
        for (int index = 0; index < wrapper->getParagraphCount(); ++index)
            joined += (index ? "|" : "") + wrapper->getParagraph(index).mDisplayText.toUtf8();
        return joined;
    }
    // The characters of a line's items, glyphs as themselves and images as "#".
    static std::string itemText(const CTextLine& line, const CFlexString& text)
    {
        std::string out;
        for (const CTextLineItem& item : line.mItems)
            out += item.isGlyph ? char(text.unitAt(item.charIndex)) : '#';
        return out;
    }
    void press(std::int32_t code, bool isCtrl = false, bool isShift = false)
    {
        bool isEndEdit = false;
        wrapper->handleKey(code, isCtrl, isShift, isEndEdit);
        lastEndEdit = isEndEdit;
    }
    void type(const char* characters)
    {
        for (const char* at = characters; *at; ++at)
            press(std::uint8_t(*at));
    }
    // An editable text of these paragraphs with the cursor at a paragraph's index.
    void edit(std::initializer_list<const char*> paragraphs, int paragraph, int index)
    {
        wrapper->setTextAlignment(CTextWrapper::kAlignLeft);
        wrapper->clearParagraphs();
        for (const char* text : paragraphs)
            wrapper->addParagraph(text);
        wrapper->beginEdit(false, false);
        wrapper->positionAtChar(paragraph, index, wrapper->mCursor, false, true, false);
        wrapper->collapseSelection(false);
    }

    testsupport::TempFolder folder{"text"};
    CFontObject* fontObject = nullptr;
    CTestOwner owner;
    std::unique_ptr<CTextWrapper> wrapper;
    CMemoryClipboard clipboard;
    IClipboard* previousClipboard = nullptr;
    bool lastEndEdit = false;
};

} // namespace texttest
