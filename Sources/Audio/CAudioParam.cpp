/*
 * Changes a parameter's values and passes the changes on. Setters, resets and most loads describe
 * their change as a CAudioParamUpdate and give it to applyUpdate(), which checks the address and
 * fills gaps; applyOne() then writes to mValues, records undo where it applies, and calls
 * handOff(). Loading all groups at once writes the storage directly and does the undo records and
 * the hand-off itself. Methods that touch values open a CAudioParamLock and pass it to nested
 * calls as their outer lock. Text, raw data, resets and loads need a description first, from
 * setDefinition() or findDefinition().
 */
#include "Audio/CAudioParam.h"

#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamUndoRecord.h"
#include "Audio/ParamNumbers.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Errors/DebugLog.h"

#include <cstdio>
#include <string>

namespace qlx {

namespace {

bool startsWithText(const CFlexString& text, const CFlexString& prefix)
{
    // The length is tested first, so the substring never reaches past the text. An empty prefix
    // matches every text.
    return text.length() >= prefix.length() && CFlexString::compare(text.substring(0, prefix.length()), prefix) == 0;
}

// Whether an update of a group other than the whole storage addresses what a storage can hold.
bool isAddressable(const CAudioParamUpdate& update, std::int64_t end)
{
    // For the whole storage only the signs are checked, with no upper bound here. For a single
    // group, end must not exceed the maximum element count.
    if (update.group == CAudioParamUpdate::kWholeStorage)
        return update.elementOffset >= 0 && update.elementCount >= 0;
    return update.group >= 0 && update.group <= CAudioParamStorage::kMaxGroupIndex && update.elementOffset >= 0 &&
           update.elementCount >= 0 && end <= update.format.getMaxElementCount();
}

void logLine(const std::string& line, const CFlexString& name)
{
    std::string text = line;
    if (!name.isEmpty())
        text += " // " + name.toUtf8();
    writeDebugLog(text.c_str());
}

} // namespace



void CAudioParam::link(CAudioParamCollector& collector, const CFlexString* name)
{
    // Only the addresses are kept, so the collector and the name must outlive their use by this
    // parameter.
    mCollector = &collector;
    mName = name;
}

void CAudioParam::addPresetRegistry(CAudioParamRegistry& registry)
{
    // The list has a lock of its own, apart from the value lock. A registry added twice is held
    // once, so a single removal is enough; removing an unknown one does nothing.
    CCriticalSectionLock lock(mRegistryListLock);
    if (mPresetRegistries.indexOf(&registry) < 0)
        mPresetRegistries.append(&registry);
}

void CAudioParam::removePresetRegistry(CAudioParamRegistry& registry)
{
    CCriticalSectionLock lock(mRegistryListLock);
    const int index = mPresetRegistries.indexOf(&registry);
    if (index >= 0)
        mPresetRegistries.removeAt(index);
}

CAudioParamUpdate CAudioParam::makeUpdate(std::int32_t group, std::int32_t offset, std::int32_t count, bool isReplacing,
                                          const double* values, const CAudioParamData* data) const
{
    // The update only points to the numbers and items, so both must live until it has been
    // applied. The format is that of mValues; a caller whose numbers come from another storage
    // sets the format afterwards. With a count of 0 the values are null.
    CAudioParamUpdate update;
    update.group = group;
    update.elementOffset = offset;
    update.elementCount = count;
    update.isReplacing = isReplacing;
    update.source = this;
    update.format = mValues.getFormat();
    update.values = count > 0 ? values : nullptr;
    update.data = data;
    return update;
}

void CAudioParam::logElementMismatch(const char* what, std::int32_t element, std::int32_t expected) const
{
    char line[200];
    // "Element" comes from resetToDefaultValues() and the other wording from load(). Names too
    // long for the buffer are cut off.
    if (std::string(what) == "Element")
        std::snprintf(line, sizeof(line), "Unexpected Element %d (expected %d), param '%s'.", element, expected,
                      getName().toUtf8().c_str());
    else
        std::snprintf(line, sizeof(line), "Unexpected LoadElement %d (expected %d).", element, expected);
    logLine(line, getName());
}

void CAudioParam::setValue(double value, std::int32_t group, const void* source, CAudioParamLock* outer)
{
    CAudioParamLock holder(*this, outer);
    // Only number parameters with one value per element can be set this way. Another type is
    // passed over silently, a larger element with a log line.
    if (!mValues.hasFormat() || mValues.getFormat().dataType != CAudioParamFormat::kTypeNumber)
        return;
    if (mValues.getFormat().elementSize != 1) {
        logLine("setValue ignored: parameter elements hold " + std::to_string(mValues.getFormat().elementSize) + " values.",
                getName());
        return;
    }
    // The update points to the local value, which is fine because applyUpdate() is done with it
    // before this method returns.
    CAudioParamUpdate update = makeUpdate(group, 0, 1, true, &value, &mValues.getData());
    update.source = source ? source : this;
    applyUpdate(update, &holder, {});
}

void CAudioParam::setString(std::int32_t group, std::int32_t element, const CFlexString& text, const void* source,
                            CAudioParamLock* outer, const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    if (!mDescription || mDescription->dataType != CAudioParamFormat::kTypeString)
        return;
    // The text goes into a temporary item collection, and the update's single number is its id
    // there. The type test and the format come from the description and not from mValues, whose
    // format may differ.
    CAudioParamData items;
    const double id = items.addString(text);
    CAudioParamUpdate update = makeUpdate(group, element, 1, false, &id, &items);
    update.format = mDescription->getFormat();
    update.source = source ? source : this;
    applyUpdate(update, &holder, context);
}

void CAudioParam::setRaw(std::int32_t group, std::int32_t element, CInlineBuf<std::uint8_t>& bytes, const void* source,
                         CAudioParamLock* outer, const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    if (!mDescription || mDescription->dataType != CAudioParamFormat::kTypeRaw)
        return;
    // Works like setString(): the number in the update is the id of the bytes within items, so the
    // two must travel together.
    CAudioParamData items;
    const double id = items.addRaw(bytes);
    CAudioParamUpdate update = makeUpdate(group, element, 1, false, &id, &items);
    update.format = mDescription->getFormat();
    update.source = source ? source : this;
    applyUpdate(update, &holder, context);
}

CFlexString CAudioParam::getString(std::int32_t group, std::int32_t element, CAudioParamLock* outer)
{
    CAudioParamLock holder(*this, outer);
    if (!mDescription || mDescription->dataType != CAudioParamFormat::kTypeString)
        return CFlexString();
    // Item ids are stored as doubles like any other value, hence the rounding before the lookup.
    return mValues.getData().getString(roundToInt32(mValues.getValue(group, element, 0.0)));
}

void CAudioParam::applyUpdate(const CAudioParamUpdate& update, CAudioParamLock* outer, const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    // Summed in 64 bits, because an offset of 2147483647 plus a count of 1 would overflow 32 bits
    // and could get past the limit check.
    const std::int64_t end = std::int64_t(update.elementOffset) + update.elementCount;
    if (!isAddressable(update, end)) {
        logLine("Parameter update ignored: group " + std::to_string(update.group) + ", elements " +
                    std::to_string(update.elementOffset) + " + " + std::to_string(update.elementCount) + ".",
                getName());
        return;
    }
    // No gap has to be filled when the update starts at or before the group's end: with 3
    // elements, offset 3 appends directly and offset 4 leaves a gap. Nor is one filled for the
    // whole storage, or when the formats differ, since the filler is in the format of mValues and
    // could not share an update with the other numbers.
    const std::int32_t current = mValues.getElementCount(update.group);
    if (update.group == CAudioParamUpdate::kWholeStorage || update.elementOffset <= current || !mValues.hasFormat() ||
        !(update.format == mValues.getFormat())) {
        applyOne(update, holder, context);
        return;
    }
    // The gap before the written elements is filled with their defaults in the same update.
    const CAudioParamFormat& format = mValues.getFormat();
    // For example, a group of 2 elements and an update of 1 element at offset 5 give a gap of 3.
    // The wider update then starts at 2 and has 4 elements: defaults for 2, 3 and 4, and the given
    // value for 5.
    const std::int32_t gapCount = update.elementOffset - current;
    const std::int32_t elementSize = format.elementSize;
    CInlineBuf<double> values;
    values.allocate((gapCount + update.elementCount) * elementSize);
    for (std::int32_t element = 0; element < gapCount; ++element)
        mValues.copyDefaultElement(current + element, values.data() + std::size_t(element) * elementSize);
    // An update without values writes zeros.
    for (std::int32_t index = 0; index < update.elementCount * elementSize; ++index)
        values[gapCount * elementSize + index] = update.values ? update.values[index] : 0.0;
    // An item id means something only within its own data. The caller's items are taken over
    // first, so the ids of the written elements still hold; then the default items of the gap are
    // copied in and their ids replaced by the new ones. This takes one id per element.
    CAudioParamData items;
    if (format.isItemType()) {
        if (update.data)
            items.assign(*update.data);
        for (std::int32_t element = 0; element < gapCount; ++element)
            values[element] = items.copyItem(mValues.getData(), roundToInt32(values[element]), std::int32_t(format.dataType));
    }
    // The copy keeps the group, source and format. Its values and items are locals of this method,
    // so it must not be kept beyond applyOne().
    CAudioParamUpdate wider = update;
    wider.elementOffset = current;
    wider.elementCount = gapCount + update.elementCount;
    wider.values = values.data();
    wider.data = format.isItemType() ? &items : update.data;
    applyOne(wider, holder, context);
}

void CAudioParam::applyOne(const CAudioParamUpdate& update, CAudioParamLock& holder, const CAudioParamEditContext& context)
{
    // Undo is recorded only for parameters whose description marks them storable or persistent.
    // The two records must enclose the write, as both take their state from mValues.
    if (context.undo && mDescription && (mDescription->isStorable || mDescription->isPersistent)) {
        context.undo->recordBefore(getName(), update.group, mValues, false);
        mValues.applyUpdate(update);
        context.undo->recordAfter(getName(), update.group, mValues, false);
    } else {
        mValues.applyUpdate(update);
    }
    // Comes after the write and still under the lock, whether or not undo was recorded.
    handOff(update, holder, context, true);
}


void CAudioParam::setDefinition(const CAudioParamInfo* description, CAudioParamLock* outer,
                                const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    if (!description)
        return;
    // A description of the same name and format changes nothing: the earlier pointer stays in use
    // and the values are not reset.
    if (mDescription && CFlexString::compare(mDescription->name, description->name) == 0 &&
        mDescription->getFormat() == description->getFormat())
        return;
    // Only the pointer is kept, so the description must outlive this parameter's use of it.
    mDescription = description;
    findSelectorRegistry();
    const CAudioParamStorage& defaults = description->defaults;
    // Taking over defaults leaves no undo record; the other parts of the context are passed on
    // unchanged.
    const CAudioParamEditContext noUndo{nullptr, context.pending, context.immediate};
    for (std::int32_t group = 0; group < defaults.getGroupCount(); ++group) {
        CAudioParamUpdate update;
        // Group 0 is written first and addresses the whole storage; the other groups follow one by
        // one. Defaults with 3 groups give updates for the whole storage, group 1 and group 2.
        update.group = group == 0 ? CAudioParamUpdate::kWholeStorage : group;
        update.elementCount = defaults.getElementCount(group);
        update.isReplacing = true;
        update.source = this;
        update.format = description->getFormat();
        update.values = defaults.getGroupValues(group);
        update.data = &defaults.getData();
        applyUpdate(update, &holder, noUndo);
        // The group defaults start out equal to the description's, so resetToGroupDefaults() has
        // values to go back to before a load supplies others.
        mGroupDefaults.applyUpdate(update);
    }
}

bool CAudioParam::findDefinition(const COwnedArray<CAudioParamRemap>& remapList, CAudioParamLock* outer,
                                 const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    if (mDescription)
        return true;
    CObject* shared = CObject::getSharedObject();
    // The matching prefix of the name is exchanged for the definition prefix to get an object
    // path: with prefix "in." and definition prefix "defs/", the name "in.gain" looks up
    // "defs/gain". An entry that matches but leads to no definition is skipped, so the first one
    // that finds an object wins and the order of the list counts.
    for (const CAudioParamRemap* remap : remapList) {
        if (!shared || !startsWithText(getName(), remap->prefix))
            continue;
        CFlexString path = remap->definitionPrefix;
        path.append(getName().substring(remap->prefix.length()));
        if (auto* definition = dynamic_cast<CAudioParamDef*>(shared->findObject(path))) {
            setDefinition(&definition->getInfo(), &holder, context);
            return true;
        }
    }
    return false;
}

void CAudioParam::resetToGroupDefaults(std::int32_t group, std::int32_t element, CAudioParamLock* outer,
                                       const CAudioParamEditContext& context, bool useFirst)
{
    CAudioParamLock holder(*this, outer);
    // A group the storage does not have yet is ignored. A negative group passes this test and
    // means all groups.
    if (!mDescription || group >= mValues.getGroupCount())
        return;
    auto resetGroup = [&](std::int32_t index) {
        CAudioParamUpdate update = makeUpdate(index, 0, mGroupDefaults.getElementCount(index), true,
                                              mGroupDefaults.getGroupValues(index), &mGroupDefaults.getData());
        // The numbers come from the group defaults, so their format has to go with them.
        update.format = mGroupDefaults.getFormat();
        applyUpdate(update, &holder, context);
    };
    if (group < 0) {
        // The larger count takes in groups that only the defaults have as well as groups that only
        // the current values have.
        const std::int32_t groupCount = std::max(mGroupDefaults.getGroupCount(), mValues.getGroupCount());
        for (std::int32_t index = 0; index < groupCount; ++index)
            resetGroup(index);
        return;
    }
    if (element == -1) {
        resetGroup(group);
        return;
    }
    const std::int32_t elementSize = mValues.getFormat().elementSize;
    // Tested before the fill buffer is sized from the element number, so that an element out of
    // range allocates nothing.
    if (element < 0 || element >= mValues.getFormat().getMaxElementCount())
        return;
    // The elements before it get their defaults in one update: one at a time, a reset far beyond
    // the end took a time quadratic in the element count.
    if (const std::int32_t missing = mValues.getElementCount(group); missing < element) {
        // With 2 elements present and element 6 asked for, count is 4 and covers elements 2 to 5;
        // element 6 itself is written by the last update below.
        const std::int32_t count = element - missing;
        CInlineBuf<double> fill;
        fill.allocate(count * elementSize);
        for (std::int32_t index = 0; index < count; ++index)
            mValues.copyDefaultElement(missing + index, fill.data() + std::size_t(index) * elementSize);
        applyUpdate(makeUpdate(group, missing, count, false, fill.data(), &mValues.getData()), &holder, context);
        if (mValues.getElementCount(group) < element)
            return; // the storage refused the elements: nothing more can be filled
    }
    // With useFirst, the very first group default is the source for whichever element is reset;
    // otherwise it is the default at the same position.
    const std::int32_t sourceGroup = useFirst ? 0 : group;
    const std::int32_t sourceElement = useFirst ? 0 : element;
    // Declared outside the branches because the update may point into it until applyUpdate()
    // returns.
    CInlineBuf<double> value;
    value.allocate(elementSize);
    CAudioParamUpdate update;
    if (sourceElement < mGroupDefaults.getElementCount(sourceGroup)) {
        update = makeUpdate(group, element, 1, false,
                            mGroupDefaults.getGroupValues(sourceGroup) + std::size_t(sourceElement) * elementSize,
                            &mGroupDefaults.getData());
        update.format = mGroupDefaults.getFormat();
    } else {
        // The group defaults do not reach this element, so the storage's own default is used, and
        // the update keeps the format of mValues.
        mValues.copyDefaultElement(sourceElement, value.data());
        update = makeUpdate(group, element, 1, false, value.data(), &mValues.getData());
    }
    applyUpdate(update, &holder, context);
}

void CAudioParam::resetToDefaultValues(std::int32_t group, std::int32_t element, bool isReplacing,
                                       CAudioParamLock* outer, const CAudioParamEditContext& context)
{
    CAudioParamLock holder(*this, outer);
    if (!mDescription)
        return;
    // Two sets of defaults are in play: those held by mValues, which serve single groups, and
    // those of the description, from which the whole storage is rebuilt.
    const CInlineBuf<double>& defaults = mValues.getDefaults();
    const std::int32_t defaultCount = mValues.getDefaultElementCount();
    const CAudioParamStorage& definitionDefaults = mDescription->defaults;
    // At least 1, so that buffer sizes and indexes still work out when the storage reports no
    // element size.
    const std::int32_t elementSize = std::max(mValues.getFormat().elementSize, 1);
    auto emptyGroup = [&](std::int32_t index) {
        applyUpdate(makeUpdate(index, 0, 0, true, nullptr, &mValues.getData()), &holder, context);
    };
    auto resetGroupZero = [&] {
        applyUpdate(makeUpdate(0, 0, defaultCount, true, defaults.data(), &mValues.getData()), &holder, context);
    };
    if (group < 0) {
        // All groups: group 0 gets the storage's defaults, and the groups after it get a replacing
        // update with no elements.
        resetGroupZero();
        for (std::int32_t index = 1; index < mValues.getGroupCount(); ++index)
            emptyGroup(index);
        return;
    }
    if (element == -1) {
        if (group == CAudioParamUpdate::kWholeStorage)
            applyUpdate(makeUpdate(group, 0, definitionDefaults.getElementCount(0), true,
                                   definitionDefaults.getGroupValues(0), &definitionDefaults.getData()),
                        &holder, context);
        else if (group == 0)
            resetGroupZero();
        else
            emptyGroup(group);
        return;
    }
    // The first element of the whole storage starts the list anew, with just the description's
    // first default.
    if (group == CAudioParamUpdate::kWholeStorage && element < 1) {
        applyUpdate(makeUpdate(group, 0, 1, true, definitionDefaults.getGroupValues(0), &definitionDefaults.getData()),
                    &holder, context);
        return;
    }
    if (group == CAudioParamUpdate::kWholeStorage) {
        // Elements of the whole storage can only be appended in order. With 3 defaults present,
        // element 3 is accepted, while 2 or 5 is logged and changes nothing. A caller rebuilding
        // the list therefore goes through 0, 1, 2 and so on.
        if (element != defaultCount) {
            logElementMismatch("Element", element, defaultCount);
            return;
        }
        // The present defaults plus the new element go out as one replacing update, so the earlier
        // ones have to be copied in first.
        CInlineBuf<double> values;
        values.allocate((element + 1) * elementSize);
        for (std::int32_t index = 0; index < element * elementSize; ++index)
            values[index] = defaults[index];
        // The added element is the description's default at that position, or its first when it
        // has fewer. For element 3, a description with 5 defaults gives number 3 and one with 2
        // gives number 0.
        const std::int32_t source = definitionDefaults.getElementCount(0) > element ? element : 0;
        const double* added = definitionDefaults.getGroupValues(0);
        for (std::int32_t slot = 0; slot < elementSize; ++slot)
            values[element * elementSize + slot] = added ? added[source * elementSize + slot] : 0.0;
        // The earlier ids belong to the data of mValues and the added one to the description's.
        // Both must resolve in a single collection, so the added item is copied over and its id
        // exchanged.
        CAudioParamData items;
        if (mValues.getFormat().isItemType()) {
            items.assign(mValues.getData());
            values[element] = items.copyItem(definitionDefaults.getData(), roundToInt32(values[element]),
                                             std::int32_t(mValues.getFormat().dataType));
        }
        applyUpdate(makeUpdate(group, 0, element + 1, true, values.data(),
                               mValues.getFormat().isItemType() ? &items : &mValues.getData()),
                    &holder, context);
        return;
    }
    // A single element of an ordinary group gets default element 0, whatever its own position.
    // Only this case uses isReplacing; the others above always replace.
    CInlineBuf<double> first;
    first.allocate(elementSize);
    mValues.copyDefaultElement(0, first.data());
    applyUpdate(makeUpdate(group, element, 1, isReplacing, first.data(), &mValues.getData()), &holder, context);
}

void CAudioParam::save(CInlineBuf<std::uint8_t>& bytes, CAudioParamLock* outer, std::int32_t group)
{
    CAudioParamLock holder(*this, outer);
    CWriteSeqBuffer buffer(2048);
    // The description's name goes first, empty if there is none, and load() expects it in this
    // place.
    CErrorChain* error = buffer.writeString(mDescription ? mDescription->name : getEmptyString());
    if (!error)
        error = mValues.save(buffer, group);
    // A failure is logged but not reported to the caller, who gets whatever the buffer holds at
    // that point.
    if (error) {
        logError(error);
        discardError(error);
    }
    buffer.takeData(bytes);
}

CErrorChain* CAudioParam::load(const CInlineBuf<std::uint8_t>& blob, CAudioParamLock* outer, bool toGroupDefaults,
                               const CAudioParamEditContext& context, std::int32_t group, std::int32_t element,
                               bool isReplacing)
{
    CAudioParamLock holder(*this, outer);
    // Without a description there is no format or range to load against, so the blob is left
    // unread and no error is returned.
    if (!mDescription)
        return nullptr;
    CMemoryReader reader(blob);
    CFlexString definitionName;
    // The name stands before the values and has to be read to reach them.
    if (CErrorChain* error = reader.readString(definitionName))
        return QLX_PASS_OBJ(error, getName());
    if (toGroupDefaults) {
        CErrorChain* error = mGroupDefaults.load(reader);
        // The range is applied before the error is looked at, so values read before a failure are
        // limited too. Nothing is handed off, since the current values have not changed.
        mGroupDefaults.clampToRange(mDescription->minValues, mDescription->maxValues);
        return error ? QLX_PASS_OBJ(error, getName()) : nullptr;
    }
    // Group -1 loads all groups straight into mValues, bypassing applyUpdate(), so undo and
    // hand-off are done here for each group.
    if (group == -1) {
        const std::int32_t oldCount = mValues.getGroupCount();
        CAudioParamUndoRecord* undo = context.undo;
        // The old state has to be recorded before the load overwrites it.
        for (std::int32_t index = 0; undo && index < oldCount; ++index)
            undo->recordBefore(getName(), index, mValues, false);
        CErrorChain* error = mValues.load(reader);
        mValues.clampToRange(mDescription->minValues, mDescription->maxValues);
        if (error)
            return QLX_PASS_OBJ(error, getName());
        const std::int32_t newCount = mValues.getGroupCount();
        if (undo) {
            // The last argument is true where a group does not exist on that side of the change.
            // Going from 2 groups to 4, groups 2 and 3 are marked so in the record before; going
            // from 4 to 2, they are marked so in the record after.
            for (std::int32_t index = oldCount; index < newCount; ++index)
                undo->recordBefore(getName(), index, mValues, true);
            for (std::int32_t index = 0; index < newCount; ++index)
                undo->recordAfter(getName(), index, mValues, false);
            for (std::int32_t index = newCount; index < oldCount; ++index)
                undo->recordAfter(getName(), index, mValues, true);
        }
        // The values are already in the storage, so they are only handed off. Groups that the load
        // removed follow as empty updates, with false as the last argument.
        for (std::int32_t index = 0; index < newCount; ++index)
            handOff(makeUpdate(index, 0, mValues.getElementCount(index), true, mValues.getGroupValues(index),
                               &mValues.getData()),
                    holder, context, true);
        for (std::int32_t index = newCount; index < oldCount; ++index)
            handOff(makeUpdate(index, 0, 0, true, nullptr, &mValues.getData()), holder, context, false);
        return nullptr;
    }
    // A single group or element is loaded into a storage of its own, so a failed read leaves the
    // current values untouched.
    CAudioParamStorage loaded;
    loaded.setFormat(mDescription->getFormat());
    if (CErrorChain* error = loaded.load(reader))
        return QLX_PASS_OBJ(error, getName());
    loaded.clampToRange(mDescription->minValues, mDescription->maxValues);
    const std::int32_t loadedCount = loaded.getElementCount(0);
    // A blob without elements stands for the defaults, so the same target is reset instead.
    if (loadedCount < 1) {
        resetToDefaultValues(group, element, isReplacing, &holder, context);
        return nullptr;
    }
    const double* first = loaded.getGroupValues(0);
    CAudioParamUpdate update;
    CInlineBuf<double> values;
    if (element == -1) {
        update = makeUpdate(group, 0, loadedCount, true, first, &loaded.getData());
    } else if (group != CAudioParamUpdate::kWholeStorage) {
        // Only the first loaded element is used when a single element is the target, and only this
        // case follows isReplacing.
        update = makeUpdate(group, element, 1, isReplacing, first, &loaded.getData());
    } else if (element < 1) {
        update = makeUpdate(group, 0, 1, true, first, &loaded.getData());
    } else {
        const std::int32_t defaultCount = mValues.getDefaultElementCount();
        // The same rule as in resetToDefaultValues(): an element of the whole storage must come
        // right after the present defaults. Otherwise the load is logged and skipped, without an
        // error for the caller.
        if (element != defaultCount) {
            logElementMismatch("LoadElement", element, defaultCount);
            return nullptr;
        }
        const std::int32_t elementSize = loaded.getFormat().elementSize;
        values.allocate((element + 1) * elementSize);
        const bool isItemType = loaded.getFormat().isItemType();
        // The present defaults come first. Their items are copied into the loaded data, so that
        // all ids in the update refer to one collection; the loaded element's own id, added after
        // them, needs no change.
        for (std::int32_t index = 0; index < element * elementSize; ++index) {
            const double value = mValues.getDefaults()[index];
            values[index] = isItemType ? loaded.getData().copyItem(mValues.getData(), roundToInt32(value),
                                                                   std::int32_t(loaded.getFormat().dataType))
                                       : value;
        }
        for (std::int32_t slot = 0; slot < elementSize; ++slot)
            values[element * elementSize + slot] = first[slot];
        update = makeUpdate(group, 0, element + 1, true, values.data(), &loaded.getData());
    }
    // makeUpdate() filled in the format of mValues, but the numbers come from loaded.
    update.format = loaded.getFormat();
    applyUpdate(update, &holder, context);
    return nullptr;
}


} // namespace qlx
