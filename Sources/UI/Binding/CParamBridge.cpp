/*
 * Keeps a local mirror of one parameter and routes edits to its owner. Setting the parameter name
 * subscribes, after which the owner's description and then its values arrive through the two
 * listener methods; until a description exists, readers return neutral results and writers do
 * nothing. The writers complete a whole element and end in sendValues, which clamps it, sends it
 * under the current undo id and can feed the same update back through updateParam, so local and
 * remote changes raise the same event. A gesture opens an undo record before its edits and submits
 * it afterwards, with -1 meaning that no listener or record is held.
 */
#include "UI/Binding/CParamBridge.h"

#include "Audio/CAudioParamConverter.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "Other/ParamInterface/CParamInterface.h"
#include "Other/ParamInterface/CParamMessage.h"

#include <algorithm>

namespace qlx {

namespace {

// The largest element size the bridge carries in one value set.
constexpr std::int32_t kMaxValues = CUIParamValues::kCount;

// Serves the void methods, which cannot hand an error on to their caller.
void logBridgeError(CErrorChain* error)
{
    logError(error);
    discardError(error);
}

// Tells rejected text apart from a real 0, which a plain integer conversion would not.
std::int32_t parseWholeIntOr(const CFlexString& text, std::int32_t fallback)
{
    bool isValid = false;
    const std::int32_t value = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    return isValid ? value : fallback;
}

} // namespace

CParamBridge::~CParamBridge()
{
    // The description outlives release(), which only gives up the listener and the undo record, so
    // it is freed here.
    deleteDescription();
}

void CParamBridge::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CParamBridge::attrParam>("param");
    table.addEvent<&CParamBridge::onReset>("reset");
}

CErrorChain* CParamBridge::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    mInterfaceClient.setRequired(true);
    return nullptr;
}

void CParamBridge::release()
{
    // Both ids belong to the client, so they are given back only if it still resolves. They become
    // -1 either way, which keeps a second release from handing back the same ids.
    if (CParamInterfaceClient* client = mInterfaceClient.resolve()) {
        if (mListenerId != -1)
            client->unlistenParam(mListenerId);
        if (mUndoId != -1)
            client->removeUndoData(mUndoId);
    }
    mListenerId = -1;
    mUndoId = -1;
    CObject::release();
}

void CParamBridge::deleteDescription()
{
    delete mDescription;
    // The null pointer is what every other method tests for "no parameter", and it makes a
    // repeated call harmless.
    mDescription = nullptr;
}

CErrorChain* CParamBridge::attrParam(CAttrValue& value)
{
    CParamInterfaceClient* client = mInterfaceClient.getChecked();
    // The old subscription and description go before the new name is looked up, so readers report
    // nothing instead of describing the previous parameter. An empty name stops here and leaves
    // the bridge unsubscribed.
    if (mListenerId != -1) {
        if (client)
            client->unlistenParam(mListenerId);
        deleteDescription();
        mListenerId = -1;
    }
    if (client && !value.getText().isEmpty())
        mListenerId = client->listenParam(value.getText(), *this);
    return nullptr;
}

CErrorChain* CParamBridge::onReset(CAttrMap& parameters)
{
    if (!mDescription)
        return nullptr;
    // A rejected undo-id has to become -1: reset() would take 0 for the id of an existing record.
    reset(parameters.valueFor("group").getInt(), parameters.valueFor("element").getInt(),
          parseWholeIntOr(parameters.valueFor("undo-id").getText(), -1), parameters.valueFor("do-create-undo").getBool(),
          parameters.valueFor("use-first-element").getBool());
    return nullptr;
}

CErrorChain* CParamBridge::updateParamInfo(CMemoryReader& message)
{
    bool hasInfo = false;
    if (CErrorChain* error = readMessageFlag(message, hasInfo))
        return QLX_PASS_OBJ(error, getFullName());
    // The leading flag says whether a description follows. Without one the values go as well, as
    // they cannot be interpreted alone.
    if (!hasInfo) {
        deleteDescription();
        mValues.clear();
        return nullptr;
    }
    if (CErrorChain* error = CAudioParamInfo::createFromStream(&mDescription, message))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CParamBridge::updateParam(const CAudioParamUpdate& update)
{
    // An update in another format than the current description is dropped whole, neither stored
    // nor announced.
    if (!mDescription || update.format != mDescription->getFormat())
        return;
    // Values are stored before the event goes out, so a "param-change" handler that reads the
    // bridge already sees the new ones.
    mValues.applyUpdate(update);
    CAttrMap parameters;
    parameters.valueFor("group").setInt(update.group);
    parameters.valueFor("element-offset").setInt(update.elementOffset);
    parameters.valueFor("element-count").setInt(update.elementCount);
    parameters.valueFor("is-replacing").setChars(update.isReplacing ? "true" : "false");
    logBridgeError(sendEvent("param-change", parameters));
}

std::int32_t CParamBridge::effectiveGroup(std::int32_t group) const
{
    // A single-group parameter keeps everything in group 0, so a request for group 3 reads and
    // writes group 0.
    return mDescription && mDescription->isSingleGroup ? 0 : group;
}

// Needs a description, and room for elementSize numbers in out; callers check the first and
// allocate the second.
void CParamBridge::readElement(std::int32_t group, std::int32_t element, double* out) const
{
    const std::int32_t n = mDescription->elementSize;
    // A negative group must skip the mapping: a single-group parameter would turn -1 into 0 and
    // return stored values where the defaults were asked for.
    const std::int32_t effective = group < 0 ? group : effectiveGroup(group);
    if (mValues.hasFormat() && effective >= 0 && effective < mValues.getGroupCount() && element >= 0 &&
        element < mValues.getElementCount(effective)) {
        // Elements lie one after another, so with 3 values each, element 2 starts at offset 6. The
        // product is taken in 64 bits to avoid overflow.
        std::copy_n(mValues.getGroupValues(effective) + std::int64_t(element) * n, n, out);
        return;
    }
    // copyDefaultElement gives the first element's defaults past the list and zeros without one.
    mDescription->defaults.copyDefaultElement(std::max(element, 0), out);
}

CUIParamValues CParamBridge::getValues(std::int32_t group, std::int32_t element) const
{
    CUIParamValues values;
    if (!mDescription)
        return values;
    // The buffer holds a full element because readElement writes elementSize numbers, which may be
    // more than a CUIParamValues has room for; only the part that fits is copied out.
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    readElement(group, element, elementValues.data());
    std::copy_n(elementValues.data(), std::min(mDescription->elementSize, kMaxValues), values.values);
    return values;
}

CUIParamValues CParamBridge::getNormValues(std::int32_t group, std::int32_t element) const
{
    CUIParamValues values = getValues(group, element);
    if (!mDescription)
        return values;
    // Each index goes through its own converter; one without a converter yields 0.
    for (std::int32_t index = 0; index < std::min(mDescription->elementSize, kMaxValues); ++index)
        values[index] = valueToNormalized(values[index], index);
    return values;
}

double CParamBridge::getDefaultValue(std::int32_t element, std::int32_t valueIndex) const
{
    if (!mDescription || valueIndex < 0 || valueIndex >= mDescription->elementSize)
        return 0.0;
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    // Defaults depend on the element but not on the group, and a negative element counts as
    // element 0.
    mDescription->defaults.copyDefaultElement(std::max(element, 0), elementValues.data());
    return elementValues[valueIndex];
}

std::int32_t CParamBridge::getElementCount(std::int32_t group) const
{
    if (!mDescription || group < 0)
        return 0;
    const std::int32_t effective = effectiveGroup(group);
    // A group not stored yet counts as empty, which makes sendValues start filling at element 0.
    return mValues.hasFormat() && effective < mValues.getGroupCount() ? mValues.getElementCount(effective) : 0;
}

// A non-null result also proves that mDescription is set, which the conversion methods rely on
// when they dereference it. The limit is the number of converters, not elementSize, so callers
// that index an element check that size themselves.
const CAudioParamConverter* CParamBridge::converterOf(std::int32_t valueIndex) const
{
    if (!mDescription || valueIndex < 0 || valueIndex >= mDescription->converters.count())
        return nullptr;
    return mDescription->converters[valueIndex];
}

void CParamBridge::getValueText(std::int32_t group, std::int32_t element, std::int32_t valueIndex, CFlexString& text,
                                std::int32_t displayForm) const
{
    // Cleared first, so that every early return leaves an empty text instead of the caller's old
    // one.
    text = "";
    const CAudioParamConverter* converter = converterOf(valueIndex);
    if (!converter || valueIndex >= mDescription->elementSize)
        return;
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    readElement(group, element, elementValues.data());
    text = converter->valueToText(*mDescription, valueIndex, elementValues[valueIndex], &mValues.getData(),
                                  std::max(displayForm, 0));
}

const CInlineBuf<std::uint8_t>& CParamBridge::getValueItem(std::int32_t group, std::int32_t element,
                                                           std::int32_t valueIndex) const
{
    // A reference must always be returned, so an invalid request gets raw item 0.
    if (!mDescription || valueIndex < 0 || valueIndex >= mDescription->elementSize)
        return mValues.getData().getRaw(0);
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    readElement(group, element, elementValues.data());
    // The stored number of a raw parameter is an index into the data table, rounded because values
    // are kept as doubles. The result refers to the bridge's own storage and is not a copy.
    return mValues.getData().getRaw(std::int32_t(roundHalfAway(elementValues[valueIndex])));
}

double CParamBridge::normalizedToValue(double x, std::int32_t valueIndex) const
{
    const CAudioParamConverter* converter = converterOf(valueIndex);
    return converter ? converter->normalizedToValue(*mDescription, valueIndex, x) : 0.0;
}

double CParamBridge::valueToNormalized(double x, std::int32_t valueIndex) const
{
    const CAudioParamConverter* converter = converterOf(valueIndex);
    return converter ? converter->valueToNormalized(*mDescription, valueIndex, x) : 0.0;
}

double CParamBridge::clampedValueToNormalized(double x, std::int32_t valueIndex) const
{
    const CAudioParamConverter* converter = converterOf(valueIndex);
    return converter ? converter->clampedValueToNormalized(*mDescription, valueIndex, x) : 0.0;
}

void CParamBridge::valueToText(CFlexString& text, double x, std::int32_t valueIndex, std::int32_t displayForm) const
{
    const CAudioParamConverter* converter = converterOf(valueIndex);
    // The data table goes along because the value of a string parameter is only the number
    // addString returned for it.
    text = converter ? converter->valueToText(*mDescription, valueIndex, x, &mValues.getData(), std::max(displayForm, 0))
                     : CFlexString();
}

void CParamBridge::normalizedToText(CFlexString& text, double x, std::int32_t valueIndex, std::int32_t displayForm) const
{
    valueToText(text, normalizedToValue(x, valueIndex), valueIndex, displayForm);
}

void CParamBridge::sendElement(std::int32_t group, std::int32_t element, const double* values)
{
    sendValues(group, element, 1, values, false, true);
}

void CParamBridge::setValues(std::int32_t group, std::int32_t element, const CUIParamValues& values)
{
    if (!mDescription || group < 0)
        return;
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    // The current element is read first so that values beyond the size of a CUIParamValues are
    // sent back unchanged, not as uninitialised numbers.
    readElement(group, element, elementValues.data());
    std::copy_n(values.values, std::min(mDescription->elementSize, kMaxValues), elementValues.data());
    sendElement(group, element, elementValues.data());
}

void CParamBridge::setNormValues(std::int32_t group, std::int32_t element, const CUIParamValues& values)
{
    if (!mDescription || group < 0)
        return;
    CUIParamValues real;
    // Positions are limited to 0..1 before conversion, so 1.2 is treated as 1. The real values
    // then pass through setValues and are clamped again to the parameter's limits.
    for (std::int32_t index = 0; index < std::min(mDescription->elementSize, kMaxValues); ++index)
        real[index] = normalizedToValue(std::clamp(values[index], 0.0, 1.0), index);
    setValues(group, element, real);
}

void CParamBridge::setValueText(std::int32_t group, std::int32_t element, std::int32_t valueIndex, const CFlexString& text)
{
    if (!mDescription || group < 0 || valueIndex < 0 || valueIndex >= mDescription->elementSize)
        return;
    double x = 0;
    // Numbers are parsed by the converter, and text it rejects leaves the parameter untouched.
    // Strings are added to the data table and represented by the returned number. Other data types
    // cannot be set from text.
    if (mDescription->dataType == CAudioParamFormat::kTypeNumber) {
        const CAudioParamConverter* converter = converterOf(valueIndex);
        bool isValid = false;
        if (!converter)
            return;
        x = converter->textToValue(*mDescription, valueIndex, text, &isValid);
        if (!isValid)
            return;
    } else if (mDescription->dataType == CAudioParamFormat::kTypeString) {
        x = mValues.getData().addString(text);
    } else {
        return;
    }
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    // An element is always sent whole, so its other values are filled in from the current state
    // and only valueIndex changes.
    readElement(group, element, elementValues.data());
    elementValues[valueIndex] = x;
    sendElement(group, element, elementValues.data());
}

void CParamBridge::setValueItem(std::int32_t group, std::int32_t element, std::int32_t valueIndex,
                                CInlineBuf<std::uint8_t>& buffer)
{
    if (!mDescription || group < 0 || mDescription->dataType != CAudioParamFormat::kTypeRaw || valueIndex < 0 ||
        valueIndex >= mDescription->elementSize)
        return;
    CInlineBuf<double> elementValues;
    elementValues.allocate(mDescription->elementSize);
    readElement(group, element, elementValues.data());
    // The bytes go into the data table and the element stores just their number, which
    // getValueItem later uses to find them.
    elementValues[valueIndex] = mValues.getData().addRaw(buffer);
    sendElement(group, element, elementValues.data());
}

void CParamBridge::sendValues(std::int32_t group, std::int32_t firstElement, std::int32_t count, const double* values,
                              bool flag, bool applyLocally)
{
    if (!mDescription || group < 0 || count < 0 || firstElement < 0)
        return;
    // Marked even if the values turn out equal to the old ones; beginGesture and setUndoId clear
    // it.
    mIsChanged = true;
    const std::int32_t n = mDescription->elementSize;
    const std::int32_t existing = getElementCount(group);
    // Sending starts at the group's end if firstElement lies beyond it, so no gap is left. With 4
    // existing elements, firstElement 6 and count 2, start is 4 and total is 4: elements 4 and 5
    // get defaults, 6 and 7 the given values. With firstElement 2, start is 2 and there is nothing
    // to fill.
    const std::int32_t start = std::min(existing, firstElement);
    const std::int32_t total = firstElement - start + count;
    CInlineBuf<double> sent;
    sent.allocate(total * n);
    // The gap up to firstElement carries the elements' defaults, unclamped.
    for (std::int32_t element = start; element < firstElement; ++element)
        mDescription->defaults.copyDefaultElement(element, sent.data() + std::int64_t(element - start) * n);
    double* given = sent.data() + std::int64_t(firstElement - start) * n;
    for (std::int64_t k = 0; k < std::int64_t(count) * n; ++k) {
        // Position within the element, which selects the limits: with 3 values per element, k = 4
        // is index 1 of the second element.
        const std::int32_t valueIndex = std::int32_t(k % n);
        // An index with neither limit uses the value itself for both ends and so passes unchanged.
        double low = valueIndex < mDescription->minValues.count() ? mDescription->minValues[valueIndex] : values[k];
        double high = valueIndex < mDescription->maxValues.count() ? mDescription->maxValues[valueIndex] : values[k];
        // std::clamp requires low <= high. Limits given as 10 and 0 are swapped, so 12 becomes 10.
        if (low > high)
            std::swap(low, high);
        given[k] = std::clamp(values[k], low, high);
    }
    CAudioParamUpdate update;
    update.group = effectiveGroup(group);
    update.elementOffset = start;
    update.elementCount = total;
    update.isReplacing = flag;
    update.source = this;
    update.format = mDescription->getFormat();
    // The update only points at this local buffer and at the bridge's data table, so receivers
    // must not keep the pointer after this method returns.
    update.values = sent.data();
    update.data = &mValues.getData();
    CParamInterfaceClient* client = mInterfaceClient.getChecked();
    // Outside a gesture mUndoId is -1 and the change goes out without a record.
    if (client)
        client->changeParam(mListenerId, update, mUndoId);
    // Applied even without a client, and through the listener's own path, so the mirror is current
    // and "param-change" is raised before this call returns.
    if (applyLocally)
        updateParam(update);
    if (client && client->getConnector())
        logBridgeError(client->getConnector()->pollBaseData());
}

CFlexString CParamBridge::getGroupName(std::int32_t group)
{
    CParamInterfaceClient* client = mInterfaceClient.resolve();
    return client ? client->getGroupName(group) : CFlexString();
}

void CParamBridge::beginGesture(std::int32_t group, bool canMerge, std::int32_t mergeId,
                                const CInlineArray<std::int32_t>& groups, bool externalUndo)
{
    if (!mDescription)
        return;
    // With an external record the bridge opens none and leaves mUndoId alone; only the changed
    // mark is cleared.
    if (!externalUndo) {
        CParamInterfaceClient* client = mInterfaceClient.getChecked();
        if (!client)
            return;
        // The bridge holds one record at a time, so one left open by an unfinished gesture is
        // removed, not submitted.
        if (mUndoId != -1)
            client->removeUndoData(mUndoId);
        CFlexString name = mDescription->visualName;
        name.appendChars(" change");
        // Builds a label such as "Gain change (A, B)". The groups list takes precedence over the
        // single group, and a single-group parameter gets no brackets.
        if (!mDescription->isSingleGroup) {
            name.appendChars(" (");
            if (groups.isEmpty()) {
                name.append(getGroupName(group));
            } else {
                for (int index = 0; index < groups.count(); ++index) {
                    if (index > 0)
                        name.appendChars(", ");
                    name.append(getGroupName(groups[index]));
                }
            }
            name.appendChars(")");
        }
        mUndoId = client->createUndoData(name, canMerge, mergeId);
    }
    mIsChanged = false;
}

void CParamBridge::endGesture()
{
    // Makes a second call, or one without a record, do nothing. Otherwise the record is submitted
    // whether or not anything changed; mIsChanged is kept, so the caller can still ask afterwards.
    if (mUndoId == -1)
        return;
    if (CParamInterfaceClient* client = mInterfaceClient.getChecked())
        client->submitUndoData(mUndoId, CFlexString());
    mUndoId = -1;
}

void CParamBridge::setUndoId(std::int32_t undoId)
{
    // Has to come first: handing in the id already held would otherwise remove that very record
    // below.
    if (undoId == mUndoId)
        return;
    // Tested before the description, so a record can be let go even after the parameter has gone.
    if (undoId == -1) {
        mUndoId = -1;
        return;
    }
    if (!mDescription)
        return;
    // The record being replaced is removed at the owner, unlike in the -1 case above.
    if (mUndoId != -1)
        if (CParamInterfaceClient* client = mInterfaceClient.getChecked())
            client->removeUndoData(mUndoId);
    mUndoId = undoId;
    mIsChanged = false;
}

void CParamBridge::reset(std::int32_t group, std::int32_t element, std::int32_t undoId, bool doCreateUndo,
                         bool useFirstElement)
{
    if (!mDescription)
        return;
    CParamInterfaceClient* client = mInterfaceClient.getChecked();
    if (!client)
        return;
    // -1 is passed on as it is, because the mapping would turn it into group 0 for a single-group
    // parameter.
    const std::int32_t effective = group == -1 ? -1 : effectiveGroup(group);
    // The caller either supplies the record or wants none, so its undoId, possibly -1, is
    // forwarded and nothing is created or submitted here.
    if (undoId != -1 || !doCreateUndo) {
        client->resetParam(mListenerId, effective, element, undoId, useFirstElement);
        return;
    }
    std::int32_t recordId = mUndoId;
    // A reset during an open gesture joins that gesture's record and marks it changed, leaving the
    // submission to endGesture. Otherwise a record is created for this reset alone.
    const bool isOwnRecord = recordId == -1;
    if (isOwnRecord) {
        CFlexString name = mDescription->visualName;
        name.appendChars(" reset");
        if (effective != -1 && !mDescription->isSingleGroup) {
            name.appendChars(" (");
            name.append(getGroupName(effective));
            name.appendChars(")");
        }
        recordId = client->createUndoData(name, false, -1);
    } else {
        mIsChanged = true;
    }
    // Must run between creating and submitting the record. Unlike sendValues, nothing is written
    // to mValues here.
    client->resetParam(mListenerId, effective, element, recordId, useFirstElement);
    if (isOwnRecord)
        client->submitUndoData(recordId, CFlexString());
}

} // namespace qlx
