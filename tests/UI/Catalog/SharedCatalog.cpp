// The catalog of the shared tree as the compiled data sets declare it: every image set and font
// the generator makes loads, and every image use of the data sets names a set, a range and images
// of it. The data sets load with the classes the process's creator registry holds, and it keeps
// them: a binary of its own, whose registry gets none of the classes that the other user-interface
// tests enter (their window renderer finds no root view in the data set's windows, whose classes
// are the program's).
#include "support/ObjectTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CAttrValue.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"

#include "Catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace objecttest;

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

class SharedCatalog : public ObjectFixture {};

TEST_F(SharedCatalog, DeclaredByTheCompiledDataSets)
{
    registerResources();
    ensureCreator("font", CFontObject::create, CObject::registerHandlers);
    ensureCreator("imageset", CImageSetObject::create, CImageSetObject::registerHandlers);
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

} // namespace
