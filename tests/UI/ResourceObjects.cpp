// The font and image-set objects of the object tree: loading their resources, keeping what they
// had on a failure, finding images by range name; and the catalog of the shared tree as the
// compiled data sets declare it.
#include "support/ObjectTestSupport.h"

#include "Core/Objects/CAttrValue.h"
#include "Core/Streams/ResourceMap.h"
#include "Core/DataSets/XMLDataLoader.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"

#include "Catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace objecttest;

namespace {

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
        for (const auto& [name, file] : styles) {
            CObject* child = add(font, name);
            EXPECT_EQ(takeFirstLine(child->setAttrText("is-font-style", "true", true)), "");
            EXPECT_EQ(takeFirstLine(child->setAttrText("file", file, true)), "");
        }
        *error = takeFirstLine(font->initChilds());
        return font;
    }

    CImageSetObject* makeImageSet(const char* name)
    {
        return dynamic_cast<CImageSetObject*>(add(shared, name, "imageset"));
    }
};

} // namespace

TEST_F(ResourceObjects, FontStylesGoToTheirSlots)
{
    std::string error;
    CFontObject* font = makeFont({{"regular", kBaseFont}, {"plain", kBaseFont}, {"bold-italic", kBoldFont}}, &error);
    // "plain" is no style: the loop ends there, after the styles before it.
    EXPECT_EQ(error, "Unknown font style 'plain'.");
    ASSERT_EQ(font->getFonts().count(), CFontObject::kStyleCount);
    ASSERT_NE(font->getFont(CFontObject::kRegular), nullptr);
    EXPECT_EQ(font->getFont(CFontObject::kRegular)->getAscent(), 14.5);
    EXPECT_EQ(font->getFont(CFontObject::kBoldItalic), nullptr);

    CFontObject* second = makeFont({{"bold-italic", kBoldFont}, {"regular", kBaseFont}}, &error);
    EXPECT_EQ(error, "");
    EXPECT_NE(second->getFont(CFontObject::kBoldItalic), nullptr);
    for (int style : {CFontObject::kBold, CFontObject::kItalic, CFontObject::kSuperscript})
        EXPECT_EQ(second->getFont(style), nullptr) << style;

    // A child without "is-font-style" is ignored; a failed load names the object.
    CFontObject* third = makeFont({{"regular", "no/such.fnt"}}, &error);
    EXPECT_NE(error, "");
    const std::vector<std::string> lines = takeLines(third->initChilds());
    bool namesObject = false;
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

    LogRecorder log;
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "Pushed", false), buttons->getImageSet()->getImage(11));
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "", false), buttons->getImageSet()->getImage(1));
    EXPECT_TRUE(log.lines.empty());
    // An unknown name looks in slot 0: the frame set's first image, none in the button set.
    EXPECT_EQ(CImageSetObject::findImage("shared::frames", "Nothing", true), frames->getImageSet()->getImage(0));
    EXPECT_EQ(CImageSetObject::findImage("shared::frames", "Nothing", false), frames->getImageSet()->getImage(0));
    EXPECT_EQ(CImageSetObject::findImage("shared::buttons", "Nothing", true), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>(3, "Range not found <Nothing>"));
    EXPECT_EQ(CImageSetObject::findImage("shared::plain", "", true), nullptr);
    EXPECT_EQ(CImageSetObject::findImage("shared::missing", "", true), nullptr);
}

namespace {

// The images a class reads of its image-set range, by creator tag; other tags read image 0.
int imagesReadBy(const CFlexString& tag)
{
    static const std::map<std::string, int> counts = {
        {"ui:frame-base", 8}, {"ui:shadow", 8}, {"ui:window-drag", 8}, {"ui:status-line-controller", 8},
        {"ui:button-base", 8}, {"ui:simple-slider", 6}, {"ui:scroller-bar", 5}, {"ui:picture", 1},
    };
    const auto found = counts.find(tag.toUtf8());
    return found == counts.end() ? 1 : found->second;
}

const gfxgen::SImageSetDef* catalogSet(const std::string& path)
{
    for (const auto& set : gfxgen::kImageSets)
        if (path == std::string("shared::is.") + set.objectName || path == std::string("is.") + set.objectName)
            return &set;
    return nullptr;
}

const gfxgen::SRangeDef* catalogRange(const gfxgen::SImageSetDef& set, const std::string& name)
{
    for (int index = 0; index < set.rangeCount; ++index)
        if (name == set.ranges[index].name)
            return &set.ranges[index];
    return nullptr;
}

// Every use of an image set in a tree: "image-set" with "image-set-range" on an object (or on
// one of its states) and "[IMG=is.<set>#<range>:...]" tags in any text.
void walkImageUses(const CObject& object, const CFlexString& classTag,
                   const std::function<void(const std::string&, const std::string&, int, const std::string&)>& use)
{
    const std::string where = object.getFullName().toUtf8();
    const CFlexString* set = nullptr;
    const CFlexString* range = nullptr;
    for (const auto& attribute : object.getAttributes()) {
        const std::string name = attribute.key.toUtf8();
        const std::string value = attribute.value.getText().toUtf8();
        if (name == "image-set")
            set = &attribute.value.getText();
        else if (name == "image-set-range")
            range = &attribute.value.getText();
        for (std::size_t at = value.find("[IMG="); at != std::string::npos; at = value.find("[IMG=", at + 1)) {
            const std::size_t hash = value.find('#', at), colon = value.find_first_of(":]", hash);
            ASSERT_NE(hash, std::string::npos) << where;
            use(value.substr(at + 5, hash - at - 5), value.substr(hash + 1, colon - hash - 1), 1, where);
        }
    }
    if (set)
        use(set->toUtf8(), range ? range->toUtf8() : "", imagesReadBy(classTag), where);
    // A state child reads through the view that owns it.
    for (const CObject* child : object.getChildren())
        walkImageUses(*child, child->getTag() == "ui:view-state" ? classTag : child->getTag(), use);
}

} // namespace

TEST_F(ResourceObjects, SharedTreeDeclaresTheCatalog)
{
    ensureCreator("core:object", CObject::create, CObject::registerHandlers);
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    ASSERT_EQ(takeFirstLine(loadXMLData(*tree, "SharedData.xml", true)), "");
    CObject::setSharedObject(tree);

    for (const gfxgen::SImageSetDef& definition : gfxgen::kImageSets) {
        const std::string path = std::string("shared::is.") + definition.objectName;
        const auto* object = dynamic_cast<const CImageSetObject*>(tree->findObject(path.c_str()));
        ASSERT_NE(object, nullptr) << path;
        ASSERT_NE(object->getImageSet(), nullptr) << path;
        for (int index = 0; index < definition.rangeCount; ++index)
            EXPECT_NE(object->getImageSet()->getImage(object->getImageSet()->findRange(definition.ranges[index].name)),
                      nullptr)
                << path << " " << definition.ranges[index].name;
    }
    int fontFiles = 0;
    const CObject* fonts = tree->findObject("shared::font");
    ASSERT_NE(fonts, nullptr);
    for (const CObject* family : fonts->getChildren()) {
        const auto* font = dynamic_cast<const CFontObject*>(family);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->getFont(CFontObject::kRegular), nullptr) << family->getFullName().toUtf8();
        for (const CFont* style : font->getFonts())
            fontFiles += style != nullptr;
    }
    EXPECT_GE(fontFiles, 7);

    // Every image use in the compiled data sets names a set of the catalog, a range of it and
    // images inside the range.
    CObject* ui = new CObject;
    CObject::makeRoot(*ui);
    std::string error = takeFirstLine(loadXMLData(*ui, "UserInterface.xml", true));
    EXPECT_EQ(error, "");
    int uses = 0;
    for (const CObject* data : {static_cast<const CObject*>(tree), static_cast<const CObject*>(ui)})
        walkImageUses(*data, data->getTag(), [&](const std::string& setPath, const std::string& rangeName, int images,
                                                  const std::string& where) {
            ++uses;
            const gfxgen::SImageSetDef* set = catalogSet(setPath);
            ASSERT_NE(set, nullptr) << where << " names the set " << setPath;
            const gfxgen::SRangeDef* range = catalogRange(*set, rangeName);
            ASSERT_NE(range, nullptr) << where << " names the range '" << rangeName << "' of " << setPath;
            EXPECT_LE(range->first + images - 1, range->last) << where << " reads " << images << " images";
        });
    SUCCEED() << uses << " image uses";
    CObject::destroyObject(ui);
    CObject::setSharedObject(shared);
    CObject::destroyObject(tree);
}
