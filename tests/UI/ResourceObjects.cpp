// The font and image-set objects of the object tree: loading their resources, keeping what they
// had on a failure, finding images by range name.
#include "support/ObjectTestSupport.h"

#include "Core/Streams/ResourceMap.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"

#include <gtest/gtest.h>

using namespace objecttest;

namespace {

// Builds font and image-set objects under the fixture's shared object, points them at resource
// files through text attributes and checks which resources they end up holding. SetUp registers
// the resources and both creators first, so that makeFont and makeImageSet can add these types by
// name. Attribute calls and initChilds return an error text whose first line is empty on success;
// the tests compare that line or search the whole text of a failure.
constexpr char kBaseFont[] = "../../../Gfx/Fonts/base.fnt";
constexpr char kBoldFont[] = "../../../Gfx/Fonts/base_b.fnt";
constexpr char kFrameSet[] = "../../../Gfx/Imagesets/frame.is";
constexpr char kButtonSet[] = "../../../Gfx/Imagesets/button.is";

class ResourceObjects : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        registerResources();
        ensureCreator("font", CFontObject::create, CObject::registerHandlers);
        ensureCreator("imageset", CImageSetObject::create, CImageSetObject::registerHandlers);
    }

    // A font object under the shared object with style children {name, file}, initialised.
    CFontObject* makeFont(const std::vector<std::pair<const char*, const char*>>& styles, std::string* error)
    {
        CFontObject* font = dynamic_cast<CFontObject*>(add(shared, "font", "font"));
        // Children are added in the order of the list and carry the style as their name; the error
        // case relies on that order.
        for (const auto& [name, file] : styles) {
            CObject* child = add(font, name);
            EXPECT_EQ(takeFirstLine(child->setAttrText("is-font-style", "true", true)), "");
            EXPECT_EQ(takeFirstLine(child->setAttrText("file", file, true)), "");
        }
        *error = takeFirstLine(font->initChilds());
        return font;
    }

    // Gives null when the added object is not a CImageSetObject. The file is left to the test, so
    // the state before loading can be checked.
    CImageSetObject* makeImageSet(const char* name)
    {
        return dynamic_cast<CImageSetObject*>(add(shared, name, "imageset"));
    }
};

TEST_F(ResourceObjects, FontStylesGoToTheirSlots)
{
    std::string error;
    CFontObject* font = makeFont({{"regular", kBaseFont}, {"plain", kBaseFont}, {"bold-italic", kBoldFont}}, &error);
    // "plain" is no style: the loop ends there, after the styles before it.
    EXPECT_EQ(error, "Unknown font style 'plain'.");
    ASSERT_EQ(font->getFonts().count(), CFontObject::kStyleCount);
    ASSERT_NE(font->getFont(CFontObject::kRegular), nullptr);
    EXPECT_EQ(font->getFont(CFontObject::kRegular)->getAscent(), 14.5);
    // kBoldFont does load, as the second font shows; the slot is empty here because "bold-italic"
    // comes after the unknown "plain".
    EXPECT_EQ(font->getFont(CFontObject::kBoldItalic), nullptr);

    // The reversed order shows that the name picks the slot, not the position in the list.
    CFontObject* second = makeFont({{"bold-italic", kBoldFont}, {"regular", kBaseFont}}, &error);
    EXPECT_EQ(error, "");
    EXPECT_NE(second->getFont(CFontObject::kBoldItalic), nullptr);
    for (int style : {CFontObject::kBold, CFontObject::kItalic, CFontObject::kSuperscript})
        EXPECT_EQ(second->getFont(style), nullptr) << style;

    // A child without "is-font-style" is ignored; a failed load names the object.
    CFontObject* third = makeFont({{"regular", "no/such.fnt"}}, &error);
    EXPECT_NE(error, "");
    // makeFont keeps only the first error line, so initChilds runs again, fails again and gives
    // the whole text to search.
    const std::vector<std::string> lines = takeLines(third->initChilds());
    bool namesObject = false;
    // Both parts must stand in the same line; one such line is enough.
    for (const std::string& line : lines)
        namesObject |= line.find("UI/Resources/CFontObject") != std::string::npos && line.find(" // ") != std::string::npos;
    EXPECT_TRUE(namesObject);
}

TEST_F(ResourceObjects, ImageSetFileLoadsAndKeepsTheOldSetOnFailure)
{
    CImageSetObject* object = makeImageSet("frames");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getImageSet(), nullptr);
    EXPECT_EQ(takeFirstLine(object->setAttrText("file", kFrameSet, true)), "");
    const CImageSet* loaded = object->getImageSet();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getImageCount(), 9);

    // An empty file name is no error and leaves the loaded set in place, with its pointer
    // unchanged.
    EXPECT_EQ(takeFirstLine(object->setAttrText("file", "", true)), "");
    EXPECT_EQ(object->getImageSet(), loaded);
    const std::vector<std::string> lines = takeLines(object->setAttrText("file", "no/such.is", true));
    ASSERT_FALSE(lines.empty());
    bool hasLocation = false;
    for (const std::string& line : lines)
        hasLocation |= line.find("UI/Resources/CImageSetObject") != std::string::npos;
    EXPECT_TRUE(hasLocation);
    EXPECT_EQ(object->getImageSet(), loaded);
}

TEST_F(ResourceObjects, FindImageByPathAndRange)
{
    CImageSetObject* frames = makeImageSet("frames");
    CImageSetObject* buttons = makeImageSet("buttons");
    ASSERT_EQ(takeFirstLine(frames->setAttrText("file", kFrameSet, true)), "");
    ASSERT_EQ(takeFirstLine(buttons->setAttrText("file", kButtonSet, true)), "");
    add(shared, "plain");

    // Recording starts after the sets are loaded, so only the lookups' own lines count.
    LogRecorder log;
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "Pushed", false), buttons->getImageSet()->getImage(11));
    // An empty range name gives image 1 here and logs nothing, unlike an unknown name, which falls
    // to slot 0.
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "", false), buttons->getImageSet()->getImage(1));
    EXPECT_TRUE(log.lines.empty());
    // An unknown name looks in slot 0: the frame set's first image, none in the button set.
    EXPECT_EQ(CImageSetObject::findImage("shared::frames", "Nothing", true), frames->getImageSet()->getImage(0));
    EXPECT_EQ(CImageSetObject::findImage("shared::frames", "Nothing", false), frames->getImageSet()->getImage(0));
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "Nothing", true), nullptr);
    // One line for each of the three unknown lookups, whichever flag was passed.
    EXPECT_EQ(log.lines, std::vector<std::string>(3, "Range not found <Nothing>"));
    // An object that is not an image set and a path with no object both give null.
    EXPECT_EQ(CImageSetObject::findImage("shared::plain", "", true), nullptr);
    EXPECT_EQ(CImageSetObject::findImage("shared::missing", "", true), nullptr);
}

} // namespace
