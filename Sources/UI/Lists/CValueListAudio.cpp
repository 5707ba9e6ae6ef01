/*
 * Builds the items of a value list from audio-related sources, chosen by the mode that init reads.
 * init links the client or the group selector, notes which parameter kinds the mode cannot do
 * without, and makes the parameter children. Those children come back through onRegisterUIParam
 * into mParams, and their activity decides mIsReady. Changes of group, attribute or parameter go
 * through refresh, which does nothing until the children are initialised. fillValues then produces
 * the items for the mode, or an empty list while mIsReady is false.
 */
#include "UI/Lists/CValueListAudio.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Lists/CDynList.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace qlx {

namespace {

// Maps a child's name to its kind for onRegisterUIParam. init makes a child for each of these
// names except the group colour, which is picked up only if a parameter of that name registers.
const struct {
    EAudioListParamKind kind;
    const char* childName;
} kParamKinds[] = {
    {EAudioListParamKind::grouping, "ui-param-grouping"},
    {EAudioListParamKind::groupNames, "ui-param-group-names"},
    {EAudioListParamKind::inChannelNames, "ui-param-in-channel-names"},
    {EAudioListParamKind::inRouting, "ui-param-in-routing"},
    {EAudioListParamKind::msPairs, "ui-param-ms-pairs"},
    {EAudioListParamKind::sideChain, "ui-param-sidechain"},
    {EAudioListParamKind::channelMute, "ui-param-channel-mute"},
    {EAudioListParamKind::value, "ui-param-value"},
    {EAudioListParamKind::groupColor, "ui-param-group-color"},
};

// The position of a name is the number of its EValueListMode, since init casts the index straight
// to the enum. "audio-ins" is at index 4, which is audioIns. A new mode needs its name at the
// matching place.
const char* const kModeNames[] = {"manual",       "audio-groups", "audio-curgroup",       "audio-channels",
                                  "audio-ins",    "audio-min-max", "audio-outs",          "audio-routing-labels",
                                  "audio-enum-value", "audio-param-values"};

// Parameters give doubles even for whole-number settings such as routing and grouping, so the
// first value of the element is rounded, halves away from zero, instead of cut off.
std::int32_t roundedValue(CUIParam& param, std::int32_t element)
{
    return std::int32_t(roundHalfAway(param.getValues(element)[0]));
}

// A printf format that takes exactly one double: anything else would read arguments never passed.
bool isOneDoubleFormat(const std::string& format)
{
    // Counts the conversions and gives up at the first one that does not take a double. "%.1f dB"
    // and "100%% %g" pass; "%d", "%s", "%*f", "%f %f" and a text without a conversion do not.
    int conversions = 0;
    for (std::size_t index = 0; index < format.size(); ++index) {
        if (format[index] != '%')
            continue;
        // The increment steps past the "%" whichever way the test goes. A second "%" is literal
        // text and takes no argument, so it is not counted.
        if (++index < format.size() && format[index] == '%')
            continue;
        // strchr also finds the terminating zero of its search text, so the last test keeps a zero
        // character from being taken for a flag.
        while (index < format.size() && std::strchr("-+ #0", format[index]) && format[index])
            ++index;
        while (index < format.size() && std::isdigit(static_cast<unsigned char>(format[index])))
            ++index;
        if (index < format.size() && format[index] == '.')
            for (++index; index < format.size() && std::isdigit(static_cast<unsigned char>(format[index]));)
                ++index;
        // A text that ends inside a conversion, such as "50%", is refused here too. A length
        // modifier is refused as well, because it is not one of these letters.
        if (index >= format.size() || !std::strchr("fFeEgGaA", format[index]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

CFlexString decimal(std::int64_t value) { return CFlexString(std::to_string(value).c_str()); }

} // namespace

// The event name "group-change" is also the target that bindGroupSelector links the selector to,
// so the two must stay equal.
void CValueListAudio::registerHandlers(CClassEventTable& table)
{
    CValueList::registerHandlers(table);
    table.addAttr<&CValueListAudio::attrRoutingLabelShowAllGroups>("routing-label-show-all-groups");
    table.addAttr<&CValueListAudio::attrValueCount>("value-count");
    table.addEvent<&CValueListAudio::onGroupChange>("group-change");
}

// The bridge path and group selector go in with the creation call, not afterwards. The new child's
// pointer is not kept here: the parameter gets into mParams only through onRegisterUIParam, under
// the kind its name stands for.
CErrorChain* CValueListAudio::addParamChild(const char* childName, const CFlexString& bridgePath,
                                            const CFlexString* groupSelector)
{
    CAttrMap pending;
    pending.valueFor("bridge").setText(bridgePath);
    if (groupSelector)
        pending.valueFor("group-selector").setText(*groupSelector);
    CUIParam* child = nullptr;
    if (CErrorChain* error = createChild(child, getAttrString("ui-param-tag"), childName, true, &pending, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Links the selector's "group-change" to this list's own event, then reads the group once, because
// the event reports only later changes. If no selector is found, mCurrentGroup keeps its value,
// which is -1 at the start.
void CValueListAudio::bindGroupSelector()
{
    mGroupSelector.init(*this, CFlexString(), CFlexString(), nullptr, "group-selector");
    mGroupSelector.setRequired(true);
    mGroupSelector.addEventLink("group-change", "group-change");
    if (CParamGroupSelector* selector = mGroupSelector.getChecked())
        mCurrentGroup = selector->getGroupIndex();
}

CErrorChain* CValueListAudio::init()
{
    if (CErrorChain* error = CValueList::init())
        return QLX_PASS_OBJ(error, getFullName());
    const CFlexString& modeText = getAttrString("mode");
    std::int32_t mode = -1;
    for (std::int32_t index = 0; index < std::int32_t(std::size(kModeNames)); ++index)
        if (modeText == kModeNames[index])
            mode = index;
    // An unknown or empty mode is an error; there is no fallback to manual.
    if (mode < 0)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CValueListAudio_init_InvalidMode Invalid value list mode specified: %1",
                             modeText);
    mMode = EValueListMode(mode);
    mIsHideReserve = getAttrBool("is-hide-reserve");
    // Shared by the modes that take a count from the client. The client has to resolve before its
    // event is linked; the event then arrives as "update-values", so a changed count rebuilds the
    // list.
    const auto linkClient = [&](const char* eventName) -> CErrorChain* {
        mInterfaceClient.init(*this, "ui.interface-client", CFlexString(), nullptr, CFlexString());
        mInterfaceClient.setRequired(true);
        if (!mInterfaceClient.resolve())
            return QLX_ERROR_OBJ(getFullName(),
                                 "@qlxstr_CValueListAudio_updateValues_NoInterfaceClient Unable to locate interface client.");
        mInterfaceClient.addEventLink(eventName, "update-values");
        return nullptr;
    };
    const CFlexString& bridge = getAttrString("bridge");
    const CFlexString& groupSelector = getAttrString("group-selector");
    CErrorChain* error = nullptr;
    switch (mMode) {
    case EValueListMode::manual:
        return nullptr;
    case EValueListMode::audioCurGroup:
        // The required kinds are noted before the children are made, so an activity callback that
        // comes during creation is already measured against them.
        mRequiredKinds.append(std::int32_t(EAudioListParamKind::groupNames));
        bindGroupSelector();
        error = addParamChild("ui-param-group-names", "ui.group-names-bridge", nullptr);
        break;
    case EValueListMode::audioGroups:
        mRequiredKinds.append(std::int32_t(EAudioListParamKind::groupNames));
        error = linkClient("update-group-count");
        if (!error)
            error = addParamChild("ui-param-group-names", "ui.group-names-bridge", nullptr);
        break;
    case EValueListMode::audioChannels:
        error = linkClient("update-internal-channel-count");
        break;
    case EValueListMode::audioIns:
        // The channel names are not a required kind in this mode. An input whose name cannot be
        // had is still listed, as "?".
        error = linkClient("update-io-channel-counts");
        if (!error)
            error = addParamChild("ui-param-in-channel-names", "ui.in-channel-names-bridge", nullptr);
        break;
    case EValueListMode::audioOuts:
        error = linkClient("update-io-channel-counts");
        break;
    case EValueListMode::audioRoutingLabels: {
        error = linkClient("update-io-channel-counts");
        if (error)
            break;
        // Labels cannot be built without these four, so they are required. The other three
        // children made below only add detail and do not hold the list back when they are absent.
        for (const auto kind : {EAudioListParamKind::inRouting, EAudioListParamKind::groupNames,
                                EAudioListParamKind::inChannelNames, EAudioListParamKind::grouping})
            mRequiredKinds.append(std::int32_t(kind));
        const CFlexString& labelMode = getAttrString("routing-label-mode");
        if (!parseRoutingLabelMode(labelMode, mRoutingLabelMode))
            return QLX_ERROR_OBJ(getFullName(),
                                 "@qlxstr_CValueListAudio_init_InvalidRoutingLabelMode Invalid routing label mode specified: %1",
                                 labelMode);
        // The two active-groups modes do not bind a selector here. fillRoutingLabels does it for
        // them, and only when "routing-label-disable-current" is set.
        if (mRoutingLabelMode != ERoutingLabelMode::activeGroups &&
            mRoutingLabelMode != ERoutingLabelMode::activeGroupsWithChannels)
            bindGroupSelector();
        const struct {
            const char* childName;
            const char* bridgePath;
            bool isOptional;
        } children[] = {
            {"ui-param-in-channel-names", "ui.in-channel-names-bridge", false},
            {"ui-param-group-names", "ui.group-names-bridge", false},
            {"ui-param-grouping", "ui.grouping-bridge", false},
            {"ui-param-in-routing", "ui.in-routing-bridge", false},
            {"ui-param-ms-pairs", "ui.ms-pairs-bridge", true},
            {"ui-param-sidechain", "ui.sidechain-bridge", true},
            {"ui-param-channel-mute", "ui.sidechain-mute-bridge", true},
        };
        for (const auto& child : children)
            if (!error && (!child.isOptional || findObject(child.bridgePath)))
                error = addParamChild(child.childName, child.bridgePath, nullptr);
        break;
    }
    case EValueListMode::audioMinMax:
    case EValueListMode::audioEnumValue:
    case EValueListMode::audioParamValues:
        // Only the other two modes require the value parameter. audio-min-max can do without it
        // and print plain numbers between min-value and max-value with its format.
        if (mMode == EValueListMode::audioMinMax) {
            mFormat = getAttrString("format");
            mMaxValue = getAttrDouble("max-value");
            mMinValue = getAttrDouble("min-value");
            const CFlexString& formatId = getAttrString("format-id");
            // The id is passed on to the bridge's normalizedToText. With -1, given for any other
            // text, fillMinMax asks the parameter for the text of each element instead.
            mFormatId = formatId == "knob-circle" ? 1 : formatId == "automation-string" || formatId == "normal" ? 2 : -1;
        } else {
            mRequiredKinds.append(std::int32_t(EAudioListParamKind::value));
        }
        // Without a bridge no value child is made here. fillEnumValues and the audio-param-values
        // loop add nothing when no value parameter is registered.
        if (!bridge.isEmpty())
            error = addParamChild("ui-param-value", bridge, &groupSelector);
        break;
    }
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueListAudio::refresh()
{
    // Attributes and events may arrive while the list is still loading. Their handlers store the
    // new value and succeed, and the rebuild is left for later.
    if (getLoadState() < kStateChildrenInitialised)
        return nullptr;
    if (CErrorChain* error = updateValues())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueListAudio::attrRoutingLabelShowAllGroups(CAttrValue& value)
{
    // An unchanged value returns early, which saves a rebuild of the whole list.
    if (value.getBool() == mShowAllGroups)
        return nullptr;
    mShowAllGroups = value.getBool();
    if (CErrorChain* error = refresh())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The count sets the number of items in audio-min-max mode only; the other modes take theirs from
// the client or a parameter. A count of 0 or less gives no items there.
CErrorChain* CValueListAudio::attrValueCount(CAttrValue& value)
{
    if (value.getInt() == mValueCount)
        return nullptr;
    mValueCount = value.getInt();
    if (CErrorChain* error = refresh())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CValueListAudio::onGroupChange(CAttrMap& parameters)
{
    const CFlexString& text = parameters.valueFor("index").getText();
    bool isValid = false;
    std::int32_t group = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    // Text that is not a number means no group, kept as -1, which audio-curgroup mode shows as
    // "?".
    if (!isValid)
        group = -1;
    if (group == mCurrentGroup)
        return nullptr;
    mCurrentGroup = group;
    if (CErrorChain* error = refresh())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Only the part after the last dot counts, so "panel.list.ui-param-value" registers as the value
// kind. A second parameter of the same kind replaces the first, and a name not in kParamKinds is
// ignored.
void CValueListAudio::onRegisterUIParam(CUIParam& param)
{
    const CFlexString& fullName = param.getFullName();
    const int dot = fullName.findLastTextA(".", 1);
    const CFlexString name = dot < 0 ? fullName : fullName.substring(dot + 1);
    for (const auto& entry : kParamKinds)
        if (name == entry.childName) {
            mParams.findOrInsert(std::int32_t(entry.kind))->value = {param.checkActive(), &param};
            return;
        }
}

void CValueListAudio::onUIParamActivated(CUIParam& param)
{
    // The callback returns nothing, so an error ends here: it is logged first and then discarded.
    CErrorChain* error = updateParamActivity(param, true);
    logError(error);
    discardError(error);
}

void CValueListAudio::onUIParamDeactivated(CUIParam& param)
{
    CErrorChain* error = updateParamActivity(param, false);
    logError(error);
    discardError(error);
}

// The list is ready when each required kind is registered and every registered parameter, optional
// ones too, is active. The items are rebuilt only when that overall state flips. With one of two
// parameters active, activating the second turns false into true and fills the list; deactivating
// either one later turns it back and empties it.
CErrorChain* CValueListAudio::updateParamActivity(CUIParam& param, bool isActive)
{
    for (const std::int32_t kind : mRequiredKinds)
        if (!mParams.find(kind)) {
            mIsReady = false;
            return nullptr;
        }
    const auto allActive = [&] {
        for (const auto& entry : mParams)
            if (!entry.value.isActive)
                return false;
        return true;
    };
    // Taken before the flag is changed, so that the comparison below sees the state on both sides
    // of this one change.
    const bool wasReady = allActive();
    for (auto& entry : mParams)
        if (entry.value.param == &param)
            entry.value.isActive = isActive;
    mIsReady = allActive();
    if (mIsReady != wasReady)
        if (CErrorChain* error = refresh())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The element range is ignored, because one element can affect several items; the whole list is
// rebuilt.
CErrorChain* CValueListAudio::onUIParamChange(CUIParam&, std::int32_t, std::int32_t)
{
    if (CErrorChain* error = refresh())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CUIParam* CValueListAudio::registeredParam(EAudioListParamKind kind) const
{
    const auto* entry = mParams.find(std::int32_t(kind));
    return entry ? entry->value.param : nullptr;
}

// Used for the parameters that only add to the routing labels: an inactive one is treated as if it
// were not there.
CUIParam* CValueListAudio::activeParam(EAudioListParamKind kind) const
{
    const auto* entry = mParams.find(std::int32_t(kind));
    return entry && entry->value.isActive ? entry->value.param : nullptr;
}

// The "?" stands in both for a missing parameter and for an empty text, so each group or channel
// keeps its item and the item's position still matches its index.
CFlexString CValueListAudio::nameOf(CUIParam* param, std::int32_t element)
{
    CFlexString text;
    if (param)
        param->getValueText(element, text, 0, -1, 0);
    return text.isEmpty() ? CFlexString("?") : text;
}

CErrorChain* CValueListAudio::fillValues(COwnedArray<CFlexString>& items)
{
    // Not being ready is a normal state, not an error: the list is shown empty until the
    // parameters are active.
    if (!mIsReady) {
        items.clear();
        return nullptr;
    }
    CAudioInterfaceClient* client = mInterfaceClient.resolve();
    CUIParam* value = registeredParam(EAudioListParamKind::value);
    switch (mMode) {
    case EValueListMode::manual:
        // With "is-add-manual-items" set, nothing is added here and items stays as it was passed
        // in.
        if (!getAttrBool("is-add-manual-items"))
            return CValueList::fillValues(items);
        break;
    case EValueListMode::audioGroups:
        // Without a client the loop does not run and the list stays empty, as in the other modes
        // that count channels.
        for (std::uint32_t group = 0; client && group < client->groupCount; ++group)
            items.addCopy(nameOf(registeredParam(EAudioListParamKind::groupNames), std::int32_t(group)));
        break;
    case EValueListMode::audioCurGroup:
        items.addCopy(mCurrentGroup < 0 ? CFlexString("?")
                                        : nameOf(registeredParam(EAudioListParamKind::groupNames), mCurrentGroup));
        break;
    case EValueListMode::audioChannels:
        for (std::uint32_t channel = 0; client && channel < client->internalChannelCount; ++channel)
            items.addNew()->appendChar(unsigned('1' + channel));
        break;
    case EValueListMode::audioIns:
        for (std::uint32_t input = 0; client && input < client->inputChannelCount; ++input) {
            CFlexString name = nameOf(registeredParam(EAudioListParamKind::inChannelNames), std::int32_t(input));
            // The last thirdChannelCount inputs are put in parentheses: with 6 inputs and a third
            // count of 2, those are indices 4 and 5. The 64-bit subtraction may go below zero
            // without wrapping; with 1 input and a third count of 2 the limit is -1 and every
            // input gets parentheses.
            if (std::int64_t(input) >= std::int64_t(client->inputChannelCount) - client->thirdChannelCount) {
                CFlexString wrapped("(");
                wrapped.append(name);
                wrapped.appendChars(")");
                name = wrapped;
            }
            items.addCopy(name);
        }
        break;
    case EValueListMode::audioMinMax:
        fillMinMax(items);
        break;
    case EValueListMode::audioOuts:
        // Counted from 1 because the number is part of the text: two outputs give "OUT1" and
        // "OUT2".
        for (std::uint32_t output = 1; client && output <= client->outputChannelCount; ++output) {
            CFlexString* item = items.addNew("OUT");
            item->append(decimal(output));
        }
        break;
    case EValueListMode::audioRoutingLabels:
        if (CErrorChain* error = fillRoutingLabels(items))
            return QLX_PASS_OBJ(error, getFullName());
        break;
    case EValueListMode::audioEnumValue:
        fillEnumValues(items);
        break;
    case EValueListMode::audioParamValues:
        for (std::int32_t element = 0; value && element < value->getElementCount(-1); ++element) {
            CFlexString text;
            value->getValueText(element, text, 1, -1, 0);
            items.addCopy(text);
        }
        break;
    }
    return nullptr;
}

void CValueListAudio::fillMinMax(COwnedArray<CFlexString>& items)
{
    const std::int32_t count = mValueCount;
    CUIParam* value = registeredParam(EAudioListParamKind::value);
    const std::string format = mFormat.toLowBytes();
    // The format is an attribute's text and reaches snprintf only when there is no value
    // parameter, so it is checked in that case alone. A format that fails gives no items, and a
    // log entry if any were asked for.
    if (!value && !isOneDoubleFormat(format)) {
        if (count >= 1)
            writeDebugLog((std::string(datafault::kInvalidNumberFormat) + " '" + format + "' // " + narrowForDebugLog(getFullName())).c_str());
        return;
    }
    for (std::int32_t index = 0; index < count; ++index) {
        // Spreads the items evenly with both ends included: 5 items lie at 0, 0.25, 0.5, 0.75 and
        // 1. A single item sits in the middle, which also avoids dividing by zero.
        const double position = count == 1 ? 0.5 : double(index) / (count - 1);
        CFlexString* item = items.addNew();
        if (value && mFormatId == -1) {
            value->getValueText(index, *item, 0, -1, 0);
        } else if (value) {
            // The item has already been added, so without a bridge it stays blank and the count
            // still holds.
            if (CParamBridge* bridge = value->getBridge())
                bridge->normalizedToText(*item, position, 0, mFormatId);
        } else {
            char buffer[128];
            // With 3 items from -60 to 0 and "%.0f dB" this gives "-60 dB", "-30 dB" and "0 dB".
            // Text longer than the buffer is cut off, not written past its end.
            std::snprintf(buffer, sizeof buffer, format.c_str(), mMinValue + (mMaxValue - mMinValue) * position);
            *item = buffer;
        }
    }
}

void CValueListAudio::fillEnumValues(COwnedArray<CFlexString>& items)
{
    CUIParam* value = registeredParam(EAudioListParamKind::value);
    if (!value)
        return;
    const bool isIndexMode = getAttrBool("is-enum-index-mode");
    std::int32_t first = getAttrInt("enum-min-index");
    std::int32_t last = getAttrInt("enum-max-index");
    // In index mode the bounds are element indices from the attributes. Otherwise they are the
    // parameter's own limits, and each whole number between them is one named value.
    if (!isIndexMode) {
        first = std::int32_t(roundHalfAway(value->getMinValue(0)));
        last = std::int32_t(roundHalfAway(value->getMaxValue(0)));
    }
    if (last == 0x800000 || last - first <= 0)
        return;
    if (isIndexMode) {
        // Both bounds are included, so 0 to 3 gives four items.
        for (std::int32_t index = first; index <= last; ++index)
            value->getValueText(index, *items.addNew(), 0, -1, 0);
        return;
    }
    const bool addsEmpty = getAttrBool("add-empty-value");
    const CFlexString& separator = getSeparator();
    // Set once the first value turns out to be named "Reserve"; from then on the items are numbers
    // instead of names.
    bool isNumbered = false;
    CParamBridge* bridge = value->getBridge();
    for (std::int32_t number = first; number <= last; ++number) {
        CFlexString text;
        if (!isNumbered) {
            if (bridge)
                bridge->valueToText(text, double(number), 0, 0);
        } else {
            // Zero gets no item of its own when an empty value is wanted.
            if (number == 0 && addsEmpty)
                continue;
            text = decimal(number);
            // The number stands on both sides of the separator: with "=" as separator, 3 becomes
            // "3=3".
            if (!separator.isEmpty() && addsEmpty) {
                text.append(separator);
                text.append(decimal(number));
            }
        }
        // Stepping back lets the loop visit the first number again, now as a number. For 0 to 3
        // the items are "0", "1", "2", "3", or, with add-empty-value and no separator, "1", "2",
        // "3".
        if (number == first && text == "Reserve" && !isNumbered) {
            isNumbered = true;
            --number;
            continue;
        }
        // A later "Reserve" ends the list, not just its own item: "A", "B", "Reserve", "C" gives
        // "A" and "B". A "Reserve" in first place never gets here, as the step above has already
        // switched to numbers.
        if (mIsHideReserve && text == "Reserve")
            return;
        items.addCopy(text);
    }
}

// Gathers the client's count and the parameters' values into one CRoutingLabels, which then builds
// the items. Nothing is added to items before that last call, so an error on the way leaves them
// untouched.
CErrorChain* CValueListAudio::fillRoutingLabels(COwnedArray<CFlexString>& items)
{
    CRoutingLabels labels;
    labels.mode = mRoutingLabelMode;
    labels.currentGroup = mCurrentGroup;
    labels.showAllGroups = mShowAllGroups;
    CAudioInterfaceClient* client = mInterfaceClient.resolve();
    CUIParam* names = registeredParam(EAudioListParamKind::inChannelNames);
    for (std::uint32_t input = 0; client && input < client->inputChannelCount; ++input)
        labels.inputNames.addCopy(nameOf(names, std::int32_t(input)));
    // A null parameter leaves the target array empty.
    const auto copyValues = [](CUIParam* param, CInlineArray<std::int32_t>& values) {
        for (std::int32_t element = 0; param && element < param->getElementCount(-1); ++element)
            values.append(roundedValue(*param, element));
    };
    copyValues(registeredParam(EAudioListParamKind::inRouting), labels.inRouting);
    copyValues(registeredParam(EAudioListParamKind::grouping), labels.grouping);
    if (CUIParam* pairs = activeParam(EAudioListParamKind::msPairs)) {
        // The flag is separate from the values, so a parameter that is active but has no elements
        // can be told from one that is absent.
        labels.hasPairs = true;
        copyValues(pairs, labels.pairs);
    }
    if (CUIParam* sideChains = activeParam(EAudioListParamKind::sideChain)) {
        labels.hasSideChains = true;
        copyValues(sideChains, labels.sideChains);
    }
    if (CUIParam* mute = activeParam(EAudioListParamKind::channelMute)) {
        labels.hasMute = true;
        // Mute values are passed on as they are, without the rounding used for the other arrays.
        for (std::int32_t element = 0; element < mute->getElementCount(-1); ++element)
            labels.mute.append(mute->getValues(element)[0]);
    }
    CUIParam* groupNames = registeredParam(EAudioListParamKind::groupNames);
    // Unlike nameOf, this returns an empty text for a group without a name, so the label code can
    // see that there is none.
    labels.groupName = [groupNames](std::int32_t group) {
        CFlexString text;
        if (groupNames)
            groupNames->getValueText(group, text, 0, -1, 0);
        return text;
    };
    if (mRoutingLabelMode == ERoutingLabelMode::activeGroups ||
        mRoutingLabelMode == ERoutingLabelMode::activeGroupsWithChannels) {
        // The selector is bound on first need and not again once it resolves. Binding may change
        // mCurrentGroup, so the copy taken at the top is refreshed afterwards.
        if (getAttrBool("routing-label-disable-current") && !mGroupSelector.resolve())
            bindGroupSelector();
        labels.currentGroup = mCurrentGroup;
        // Swatches are looked up only when a group colour parameter is active; from then on a
        // missing "group-color-swatch" object is an error.
        if (CUIParam* colors = activeParam(EAudioListParamKind::groupColor)) {
            CDynListObject* swatches = nullptr;
            if (CErrorChain* error = findObjectByAttr(swatches, "group-color-swatch", true))
                return QLX_PASS_OBJ(error, getFullName());
            swatches->collectItemTitles(0, labels.swatchTitles);
            // The group is passed as the second argument of getValues, with element 0, and the
            // rounded result is that group's swatch number.
            labels.groupSwatch = [colors](std::int32_t group) {
                return std::int32_t(roundHalfAway(colors->getValues(0, group)[0]));
            };
        }
    }
    labels.build(items);
    return nullptr;
}

} // namespace qlx
