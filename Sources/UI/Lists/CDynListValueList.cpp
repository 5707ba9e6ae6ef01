/*
 * Turns the whole item texts of a value list into titles and item numbers on demand, keeping no
 * copy of them. A change of the value list drops the recorded states and is passed on to this
 * object's own subscribers; the states are recorded again when titles are next asked for. A static
 * helper lets a control take either kind of list by putting a wrapper child around a plain value
 * list, so that the control deals with one interface.
 */
#include "UI/Lists/CDynListValueList.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Lists/CValueList.h"

namespace qlx {

namespace {

// The number an entry's text after its separator gives, or fallback when it is no whole number.
std::int32_t parseItemValue(const CFlexString& text, std::int32_t fallback)
{
    bool isValid = false;
    const std::int32_t value = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid ? value : fallback;
}

} // namespace

void CDynListValueList::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CDynListValueList::onValuesChanged>("values-changed");
}

CErrorChain* CDynListValueList::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mValueList.init(*this, "", "values-changed", nullptr, "value-list");
    mValueList.setRequired(true);
    mValueList.addEventLink("values-changed", "values-changed");
    return nullptr;
}

CErrorChain* CDynListValueList::onValuesChanged()
{
    // The states go before the event: listing again writes only the indexes that still exist, so
    // when a list shrinks from 5 entries to 3, the states of items 3 and 4 would otherwise remain.
    clearAllItemStates();
    if (CErrorChain* error = sendEvent("dynamic-list-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CDynListValueList::getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles)
{
    CValueList* list = mValueList.resolve();
    if (!list)
        return;
    const CFlexString& separator = list->getSeparator();
    const COwnedArray<CFlexString>& entries = list->getValues();
    for (std::int32_t index = 0; index < entries.count(); ++index) {
        const CFlexString& entry = *entries[index];
        // The last separator counts: with ";" the entry "a;b;7" gives the title "a;b" and the
        // number 7. With an empty separator the whole entry is the title.
        const int position = separator.isEmpty() ? -1
                             : separator.isWide() ? entry.findLastTextW(separator.textW(), separator.length())
                                                  : entry.findLastTextA(separator.textA(), separator.length());
        std::int32_t value = index;
        if (position < 0) {
            titles.addCopy(entry);
        } else {
            // The text after the separator is cut off even when it is no whole number: "Low;x" at
            // index 2 is titled "Low" and stands for 2.
            value = parseItemValue(entry.substring(position + separator.length()), index);
            titles.addNew(entry.substring(0, position));
        }
        getItemState(listKey, index).value = value;
    }
}

CErrorChain* CDynListValueList::bindDynList(CObject& control, CTarget<CDynListObject*>& reference,
                                            const char* attributeName, const CFlexString& changeEvent, bool required)
{
    const CFlexString& path = control.getAttrString(attributeName);
    // A path that finds nothing, or another kind of object, gives null here and takes the else
    // branch.
    if (auto* valueList = dynamic_cast<CValueList*>(control.findObject(path))) {
        const CFlexString& templateName = control.getAttrString("dynlist-value-list-tag");
        CAttrMap pending;
        pending.valueFor("value-list").setText(valueList->getFullName());
        CDynListValueList* wrapper = nullptr;
        if (CErrorChain* error = control.createChild(wrapper, templateName, "dynlist-value-list", true, &pending, nullptr))
            return QLX_PASS_OBJ(error, control.getFullName());
        reference.init(control, wrapper->getFullName(), changeEvent, nullptr, "");
    } else {
        reference.init(control, "", changeEvent, nullptr, attributeName);
    }
    reference.setRequired(required);
    // When the list is not required, an unresolved reference is no error and the event link below
    // is still added.
    if (!reference.resolve() && required)
        return QLX_ERROR_OBJ(control.getFullName(),
                             "@qlxstr_CControlArray_init_NoTag Name attribute '%1' refers to invalid dynamic/value list "
                             "'%2' (in '%3').",
                             attributeName, path, control.getFullName());
    if (!changeEvent.isEmpty())
        reference.addEventLink("dynamic-list-updated", changeEvent);
    return nullptr;
}

} // namespace qlx
