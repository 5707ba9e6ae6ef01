/*
 * Gathers item texts into a new array, cuts the titles from them and replaces the stored pair only
 * if something differs, so subscribers are not told of a rebuild without effect. The first build
 * comes with the initialisation of the children; later ones follow a new capacity or the update
 * event. A subclass changes what is listed by overriding the fill step. A direct assignment of
 * items bypasses all of this and always sends the change event.
 */
#include "UI/Lists/CValueList.h"

#include "Core/Objects/CClassEventTable.h"

namespace qlx {

namespace {

// The part before the last separator; the whole item without one.
CFlexString cutTitle(const CFlexString& item, const CFlexString& separator)
{
    // With ";" the item "a;b;3" gives the title "a;b". The caller handles an empty separator, so
    // none reaches this search.
    const int position = separator.isWide() ? item.findLastTextW(separator.textW(), separator.length())
                                            : item.findLastTextA(separator.textA(), separator.length());
    return position < 0 ? item : item.substring(0, position);
}

bool sameItems(const COwnedArray<CFlexString>& a, const COwnedArray<CFlexString>& b)
{
    if (a.count() != b.count())
        return false;
    for (int index = 0; index < a.count(); ++index)
        if (*a[index] != *b[index])
            return false;
    return true;
}

// The target is emptied first, so source must be a different array or its items are lost.
void copyItems(COwnedArray<CFlexString>& target, const COwnedArray<CFlexString>& source)
{
    target.clear();
    for (const CFlexString* item : source)
        target.addCopy(*item);
}

} // namespace

void CValueList::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CValueList::attrMaxCapacity>("max-capacity");
    table.addEvent<&CValueList::onUpdateValues>("update-values");
}

CErrorChain* CValueList::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mAddEmptyValue = getAttrBool("add-empty-value");
    mAddManualItems = getAttrBool("is-add-manual-items");
    mSeparator = getAttrString("separator-char");
    return nullptr;
}

CErrorChain* CValueList::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateValues())
        return QLX_PASS_OBJ(error, getFullName());
    // Sent even when the list is empty; in that case the first build finds no difference and sends
    // no "values-changed".
    if (CErrorChain* error = sendEvent("value-list-ready"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueList::attrMaxCapacity(CAttrValue& value)
{
    if (value.getInt() == mMaxCapacity)
        return nullptr;
    mMaxCapacity = value.getInt();
    // Before the children are initialised the capacity is only stored; initChilds then builds the
    // list with it.
    if (getLoadState() < kStateChildrenInitialised)
        return nullptr;
    if (CErrorChain* error = updateValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueList::onUpdateValues()
{
    if (CErrorChain* error = updateValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueList::fillValues(COwnedArray<CFlexString>& items)
{
    collectContentTexts(*this, items);
    return nullptr;
}

CErrorChain* CValueList::updateValues()
{
    COwnedArray<CFlexString> items;
    if (mAddEmptyValue)
        items.addCopy("---");
    if (mAddManualItems)
        collectContentTexts(*this, items);
    // Items added so far are fixed and do not count towards the capacity: with 1 fixed item and a
    // capacity of 8, up to 9 items stay. A capacity of 0 or less sets no limit.
    const std::int32_t fixedCount = items.count();
    // Everything is built in local arrays, so a failing fill leaves the former titles, values and
    // fixed count in place.
    if (CErrorChain* error = fillValues(items))
        return QLX_PASS_OBJ(error, getFullName());
    mFixedItemCount = fixedCount;
    if (mMaxCapacity > 0 && items.count() > mMaxCapacity + fixedCount)
        items.setCount(mMaxCapacity + fixedCount);
    COwnedArray<CFlexString> titles;
    for (const CFlexString* item : items)
        titles.addCopy(mSeparator.isEmpty() ? *item : cutTitle(*item, mSeparator));
    // Values are compared too, since a change behind the separator, such as "Low;1" to "Low;2",
    // leaves the titles equal.
    if (sameItems(titles, mTitles) && sameItems(items, mValues))
        return nullptr;
    mTitles = std::move(titles);
    mValues = std::move(items);
    if (CErrorChain* error = sendEvent("values-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Titles take the whole items, with no cut at the separator, and neither capacity nor fixed count
// is applied. The argument must not be this list's own array, which is emptied while copying;
// callers that edit the list pass a changed copy.
CErrorChain* CValueList::setItems(const COwnedArray<CFlexString>& items)
{
    copyItems(mTitles, items);
    copyItems(mValues, items);
    if (CErrorChain* error = sendEvent("values-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CValueList::collectContentTexts(const CObject& object, COwnedArray<CFlexString>& items)
{
    // Collects adjoining pieces until a paragraph or the end closes the item: "A", a line break
    // and "B" make the one item "A[BR]B". Children with other tags are passed over together with
    // their contents.
    CFlexString text;
    for (const CObject* child : object.getChildren()) {
        const CFlexString& tag = child->getTag();
        if (tag == "content") {
            text.append(child->getAttrString("value"));
        } else if (tag == "ui:textview-br") {
            text.appendChars("[BR]");
        } else if (tag == "ui:textview-p") {
            // The paragraph's own text ends the item begun before it. Its children are then
            // collected by a call with a text of its own, so they form separate items after this
            // one; empty texts add none.
            text.append(child->getAttrString("content"));
            if (!text.isEmpty()) {
                items.addCopy(text);
                text = "";
            }
            collectContentTexts(*child, items);
        }
    }
    if (!text.isEmpty())
        items.addCopy(text);
}

} // namespace qlx
