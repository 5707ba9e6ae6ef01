/*
 * Turns the attributes of a parameter definition into its description, once, during init. The
 * steps build on each other: format and flags come first, then the converters, then the ranges
 * that are read through those converters, and the default values last, as their parser is given
 * the description filled so far. Most bad attributes stop init with an error, but unusable switch
 * values merely leave the parameter without switches.
 */
#include "Audio/CAudioParamDef.h"

#include "Core/Text/NumberText.h"

namespace qlx {

CErrorChain* CAudioParamDef::init()
{
    // The base class is initialized before any attribute is parsed. Errors from either step get
    // the full name of this object attached, which tells which definition failed.
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = fillInfo())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAudioParamDef::fillInfo()
{
    CAudioParamInfo& info = mInfo;
    const std::int32_t elementSize = getAttrInt("element-size");
    if (elementSize < 1)
        return QLX_ERROR("@qlxstr_CAudioParamDef_init_InvalidElementSize Invalid element size %1 specified.",
                         getAttrString("element-size"));
    const CFlexString& dataType = getAttrString("data-type");
    // Any other text, a misspelt one included, selects numbers without an error.
    info.dataType = dataType == "string" ? CAudioParamFormat::kTypeString
                    : dataType == "raw"  ? CAudioParamFormat::kTypeRaw
                                         : CAudioParamFormat::kTypeNumber;
    // A string or raw value is a single item id, so it cannot be split into several elements.
    if (info.dataType != CAudioParamFormat::kTypeNumber && elementSize > 1)
        return QLX_ERROR("@qlxstr_CAudioParamDef_init_ElementSizeStr Invalid element size %1 for non-float data specified.",
                         elementSize);
    info.elementSize = elementSize;
    info.isSingleGroup = getAttrBool("is-single-group");
    info.isSingleElement = getAttrBool("is-single-element");
    info.isPersistent = getAttrBool("is-persistent");
    // Persistent wins over storable, and either one forces global. With both "is-persistent" and
    // "is-storable" set, isStorable ends up false and isGlobal true.
    info.isStorable = !info.isPersistent && getAttrBool("is-storable");
    info.isGlobal = info.isStorable || info.isPersistent || getAttrBool("is-global");
    info.visualName = getAttrString("visual-name");
    info.name = getFullName();
    info.registryName = getAttrString("param-registry");
    info.converterNames.addCopy(getAttrString("converter"));
    // The first converter attribute has no number: an element size of 3 reads "converter",
    // "converter2" and "converter3". An empty name is still added here and then fails in
    // parseConverterNames.
    for (std::int32_t element = 2; element <= elementSize; ++element) {
        CFlexString attribute("converter");
        attribute.append(formatInt(element));
        info.converterNames.addCopy(getAttrString(attribute));
    }
    // The shared tree is published only once it is built, so its own definitions find their
    // converters from the root of the tree being built.
    CObject* shared = getSharedObject();
    if (CErrorChain* error = info.parseConverterNames(shared ? shared : getRoot()))
        return QLX_PASS(error);
    if (CErrorChain* error = info.parseMinMaxValues(getAttrString("min-values"), getAttrString("max-values")))
        return QLX_PASS(error);
    if (CErrorChain* error = info.parseStateNames(getAttrString("state-names")))
        return QLX_PASS(error);
    parseSwitches();
    if (CErrorChain* error = CAudioParamStorage::parseDefValues(info.defaults, getAttrString("def-values"), info))
        return QLX_PASS(error);
    // At least one group is required here, and CAudioParamInfo::load refuses a description without
    // one as well.
    if (info.defaults.getGroupCount() == 0)
        return QLX_ERROR("@qlxstr_CAudioParamDef_init_NoDefValues No default values specified.");
    return nullptr;
}

void CAudioParamDef::parseSwitches()
{
    const CFlexString& valuesText = getAttrString("switch-values");
    if (valuesText.isEmpty())
        return;
    COwnedArray<CFlexString> parts;
    valuesText.split(',', parts, true, true);
    for (const CFlexString* part : parts) {
        bool isValid = false;
        const double value = part->isWide() ? parseDoubleW(part->textW(), &isValid) : parseDoubleA(part->textA(), &isValid);
        if (!isValid) {
            // One unreadable number drops the whole list, so the names cannot shift against the
            // values: "0,x,2" gives no switches at all.
            mInfo.switchValues.clear();
            return;
        }
        mInfo.switchValues.append(value);
    }
    if (mInfo.switchValues.isEmpty())
        return;
    getAttrString("switch-names").split(',', mInfo.switchNames, true, true);
    // Pads with empty names so that each value has one: values "0,1,2" with names "Off,On" leave
    // the third name empty.
    while (mInfo.switchNames.count() < mInfo.switchValues.count())
        mInfo.switchNames.addNew();
}

} // namespace qlx
