/*
 * Loads an image set from the resource that an attribute names, owns it through mImageSet, and
 * looks up single images in it by object path and range name.
 */
#include "UI/Resources/CImageSetObject.h"

#include "Core/CClassEventTable.h"
#include "Core/CErrorChain.h"

namespace qlx {

CObject* CImageSetObject::create() { return new CImageSetObject; }

void CImageSetObject::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CImageSetObject::attrFile>("file");
}

CImageSetObject::~CImageSetObject() { delete mImageSet; }

CErrorChain* CImageSetObject::attrFile(CAttrValue& value)
{
    if (isReadOnly())
        return nullptr;
    const CFlexString& name = value.getText();
    if (name.isEmpty())
        return nullptr;
    // The new set is loaded apart and replaces the old one only on success. Pointers taken from
    // the old set end with it, so whoever holds one must fetch it again.
    CImageSet* imageSet = new CImageSet();
    if (CErrorChain* error = imageSet->load(name)) {
        delete imageSet;
        return QLX_PASS_OBJ(error, getFullName());
    }
    delete mImageSet;
    mImageSet = imageSet;
    return nullptr;
}

CImage* CImageSetObject::findImage(const CFlexString& path, const CFlexString& name, bool fallbackToFirst)
{
    const CObject* shared = CObject::getSharedObject();
    const auto* object = shared ? dynamic_cast<const CImageSetObject*>(shared->findObject(path)) : nullptr;
    const CImageSet* imageSet = object ? object->mImageSet : nullptr;
    if (!imageSet)
        return nullptr;
    if (CImage* image = imageSet->getImage(imageSet->findRange(name)))
        return image;
    // Slot 0 is asked for only when the set has images, so an empty set gives null even with the
    // fallback.
    return fallbackToFirst && imageSet->getImageCount() > 0 ? imageSet->getImage(0) : nullptr;
}

} // namespace qlx
