// CImageSetObject ("imageset"): one image set of the shared tree, loaded from the resource its
// "file" attribute names. Views keep plain pointers to the set; owns it. Built on the
// user-interface thread; the set is then read by any thread.
#pragma once

#include "Core/CObject.h"
#include "Other/Image/CImageSet.h"

namespace qlx {

class CImageSetObject : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    // "file": loads the set of that resource name and keeps it in place of the previous one; an
    // empty name or a read-only object changes nothing; a failed load keeps the previous set.
    [[nodiscard]] virtual CErrorChain* attrFile(CAttrValue& value);

    // The image of a named range of the image-set object at a path below the shared object: null
    // without such an object or set; for an unknown name the image in slot 0 when fallbackToFirst.
    static CImage* findImage(const CFlexString& path, const CFlexString& name, bool fallbackToFirst);

    CImageSet* getImageSet() const { return mImageSet; }
    ~CImageSetObject() override;

private:
    CImageSet* mImageSet = nullptr; // owned, null until a load succeeds
};

} // namespace qlx
