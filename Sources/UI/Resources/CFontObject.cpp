/*
 * Loads the fonts of one family into a table with one slot per style, and finds such a family by
 * name for the views. initChilds turns the short name of each style child into a slot through
 * kStyleNames, whose order must match the class's slot constants. findNamed hands out the object
 * itself, from which a view then reads fonts by slot.
 */
#include "UI/Resources/CFontObject.h"

#include "Core/Errors/CErrorChain.h"

namespace qlx {

namespace {

// The style names in slot order.
const char* const kStyleNames[CFontObject::kStyleCount] = {"bold", "bold-italic", "italic", "regular", "superscript"};

int findStyle(const CFlexString& name)
{
    for (int style = 0; style < CFontObject::kStyleCount; ++style)
        if (name == kStyleNames[style])
            return style;
    return -1;
}

} // namespace

CObject* CFontObject::create() { return new CFontObject; }

CErrorChain* CFontObject::findNamed(const CObject& view, const CFlexString& name, const CFontObject*& font,
                                    const CNameMessages& messages, const char* callerFile, int callerLine)
{
    font = nullptr;
    if (name.isEmpty())
        return makeError(nullptr, callerFile, int32_t(callerLine), view.getFullName(), messages.empty);
    // An object of another class fails the cast and is reported like a missing one.
    font = dynamic_cast<const CFontObject*>(view.findObject(name));
    if (!font)
        return makeError(nullptr, callerFile, int32_t(callerLine), view.getFullName(), messages.noFont, name);
    return nullptr;
}

CErrorChain* CFontObject::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mFonts.setCount(kStyleCount);
    for (CObject* child : getChildren()) {
        if (!child->getAttrBool("is-font-style"))
            continue;
        CFlexString styleName;
        child->getShortName(styleName);
        const int style = findStyle(styleName);
        if (style < 0)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CFontObject_initChilds_UnknownFontStyle Unknown font style '%1'.",
                                 styleName);
        CFont* font = new CFont();
        // A second child of the same style replaces the first one's font. The slot owns the new
        // font before the load, so a failed load leaks nothing.
        delete mFonts[style];
        mFonts.slots()[style] = font;
        if (CErrorChain* error = font->load(child->getAttrString("file")))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

} // namespace qlx
