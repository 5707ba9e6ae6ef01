/*
 * Fills a map from index to colour name out of the flagged children and answers lookups from it.
 */
#include "UI/Binding/CColorSwatch.h"

namespace qlx {

CErrorChain* CColorSwatch::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    for (const CObject* child : getChildren())
        if (child->getAttrBool("is-color"))
            mColors.findOrInsert(child->getAttrInt("index"))->value = child->getAttrString("color");
    return nullptr;
}

const CFlexString* CColorSwatch::findColorName(std::int32_t index) const
{
    const auto* node = mColors.find(index);
    // Points into the map, which keeps ownership of the name.
    return node ? &node->value : nullptr;
}

} // namespace qlx
