/*
 * Turns per-input and per-channel routing tables into list items in two stages. It first inverts
 * the tables into maps keyed by internal channel or pair, leaving out absent entries, then walks
 * the channels of the grouping table and writes what the mode asks for. Group modes only gather
 * groups during that walk and write their entries after it; the mode with one group number per
 * channel returns before it. Channels, inputs and pairs count from 0 inside, while the routing and
 * pair tables count from 1.
 */
#include "UI/Lists/CRoutingLabels.h"

#include "Core/Memory/CTreeMap.h"
#include "UI/Lists/CDynList.h"

#include <algorithm>
#include <string>

namespace qlx {

namespace {

// Channel numbers are one character: "1" for channel 0.
void appendChannelNumber(CFlexString& text, std::int32_t channel) { text.appendChar(unsigned('1' + channel)); }

// Takes numbers of any length and sign, as group numbers and the -1 of hidden channels need.
CFlexString decimalLabel(std::int32_t value) { return CFlexString(std::to_string(value).c_str()); }

} // namespace

bool parseRoutingLabelMode(const CFlexString& text, ERoutingLabelMode& mode)
{
    // The index of a name is cast to the mode, so the order here must follow the values of
    // ERoutingLabelMode. For an unknown text mode keeps its former value.
    static const char* const kNames[] = {"full",
                                         "active-channels",
                                         "active-channel-names",
                                         "active-in-channel-labels",
                                         "active-groups",
                                         "active-groups-with-channels",
                                         "active-group-per-channel"};
    for (std::int32_t index = 0; index < std::int32_t(std::size(kNames)); ++index)
        if (text == kNames[index]) {
            mode = ERoutingLabelMode(index);
            return true;
        }
    return false;
}

void CRoutingLabels::build(COwnedArray<CFlexString>& items) const
{
    using Channels = CInlineArray<std::int32_t>;
    // Only the presence of a key counts in the lookups below; without hasMute the map stays empty
    // and no channel is muted.
    CTreeMap<std::int32_t, bool> muted;
    if (hasMute)
        for (std::int32_t channel = 0; channel < mute.count(); ++channel)
            if (mute[channel] >= 0.5)
                muted.findOrInsert(channel)->value = true;
    // Inverts the table from input to channel: inRouting 1, 1, 2 becomes channel 0 with inputs 0
    // and 1, and channel 1 with input 2. An entry of 0 turns into -1 and is left out, as are
    // inputs without a name entry.
    CTreeMap<std::int32_t, Channels> routing;
    for (std::int32_t input = 0; input < std::min(inRouting.count(), inputNames.count()); ++input)
        if (const std::int32_t channel = inRouting[input] - 1; channel >= 0)
            routing.findOrInsert(channel)->value.append(input);
    // Only channels with at least one input join a pair, so a pair with one unfed channel ends up
    // with a single member and gets no roles below.
    CTreeMap<std::int32_t, Channels> pairMembers;
    if (hasPairs)
        for (std::int32_t channel = 0; channel < pairs.count(); ++channel)
            if (const std::int32_t pair = pairs[channel] - 1; pair >= 0 && routing.find(channel))
                pairMembers.findOrInsert(pair)->value.append(channel);
    // The role packs the pair and the side into one number: the lower channel gets the pair index,
    // the higher one the index plus 1000. Pair 0 on channels 2 and 3 gives roles 0 and 1000.
    // Decoding depends on pair indexes below 1000.
    CTreeMap<std::int32_t, std::int32_t> roles;
    for (const auto& pair : pairMembers)
        if (pair.value.count() == 2) {
            roles.findOrInsert(pair.value[0])->value = pair.key;
            roles.findOrInsert(pair.value[1])->value = pair.key + 1000;
        }
    // The source is already a channel index from 0, unlike the entries of the routing and pair
    // tables; a negative one means none. A channel that names itself, or has no inputs, gets no
    // side-chain.
    CTreeMap<std::int32_t, std::int32_t> sideChainOf;
    if (hasSideChains)
        for (std::int32_t channel = 0; channel < sideChains.count(); ++channel)
            if (const std::int32_t source = sideChains[channel];
                source >= 0 && source != channel && routing.find(channel))
                sideChainOf.findOrInsert(channel)->value = source;

    // Appends the input names joined by "+", as in "L+R", to whatever text already holds; a
    // channel without inputs adds nothing.
    const auto inputsOf = [&](std::int32_t channel, CFlexString& text) {
        const auto* node = routing.find(channel);
        if (!node)
            return;
        for (std::int32_t index = 0; index < node->value.count(); ++index) {
            if (index > 0)
                text.appendChars("+");
            const std::int32_t input = node->value[index];
            text.append(input < inputNames.count() ? *inputNames[input] : CFlexString("?"));
        }
    };
    const auto hasInputs = [&](std::int32_t channel) {
        const auto* node = routing.find(channel);
        return node && node->value.count() > 0;
    };

    // Writes one item for every channel, shown or not, so that the item index equals the channel
    // index. Muted channels, those without inputs and those of a group not shown get -1.
    if (mode == ERoutingLabelMode::activeGroupPerChannel) {
        for (std::int32_t channel = 0; channel < grouping.count(); ++channel) {
            const std::int32_t group = grouping[channel];
            const bool isShown = !muted.find(channel) && (group == currentGroup || showAllGroups) && hasInputs(channel);
            items.addNew(decimalLabel(isShown ? group : -1));
        }
        return;
    }
    const bool isGroupMode = mode == ERoutingLabelMode::activeGroups || mode == ERoutingLabelMode::activeGroupsWithChannels;
    CTreeMap<std::int32_t, std::int32_t> groupsInUse;
    for (std::int32_t channel = 0; channel < grouping.count(); ++channel) {
        if (muted.find(channel))
            continue;
        const std::int32_t group = grouping[channel];
        // Group modes note the group of each unmuted channel whatever the current group is, before
        // it is known whether the channel has inputs; the count raised further down tells the
        // groups with labelled channels apart.
        if (isGroupMode)
            groupsInUse.findOrInsert(group);
        else if (group != currentGroup && !showAllGroups)
            continue;
        CFlexString label;
        bool isMultiple = false;
        // Both channels of a pair show the inputs of both: with L on channel 0 and R on channel 1
        // the labels are "m(L & R)" and "s(L & R)". These bring their own parentheses, so
        // isMultiple stays false.
        if (const auto* role = roles.find(channel)) {
            const std::int32_t pair = role->value >= 1000 ? role->value - 1000 : role->value;
            const Channels& members = pairMembers.find(pair)->value;
            label = role->value >= 1000 ? "s(" : "m(";
            inputsOf(members[0], label);
            label.appendChars(" & ");
            inputsOf(members[1], label);
            label.appendChars(")");
        } else if (const auto* node = routing.find(channel)) {
            inputsOf(channel, label);
            isMultiple = node->value.count() >= 2;
        }
        if (mode == ERoutingLabelMode::activeChannelNames || mode == ERoutingLabelMode::activeInChannelLabels) {
            if (const auto* node = routing.find(channel)) {
                // These modes add their item right here, so the label is emptied to make the check
                // below skip the rest. Only the first input of the channel is used: "L" on channel
                // 1 gives "L" or "L;2".
                label = "";
                for (const std::int32_t input : node->value) {
                    if (input >= inputNames.count())
                        continue;
                    CFlexString* item = items.addCopy(*inputNames[input]);
                    if (mode == ERoutingLabelMode::activeInChannelLabels) {
                        item->appendChars(";");
                        appendChannelNumber(*item, channel);
                    }
                    break;
                }
            }
        }
        // A channel without inputs has no label and gets no item, so in the modes handled here
        // item indexes need not match channel indexes.
        if (label.isEmpty())
            continue;
        // Channel 0 with inputs A and B, and channel 1, fed by C, as its side-chain, reads
        // "(A+B):sc(C)[SUP]1[/SUP]". The side-chain part is left out when its source has no
        // inputs; whether the source is muted plays no part.
        if (mode == ERoutingLabelMode::full) {
            CFlexString* item = items.addNew();
            if (isMultiple) {
                item->appendChars("(");
                item->append(label);
                item->appendChars(")");
            } else {
                item->append(label);
            }
            if (const auto* source = sideChainOf.find(channel); source && hasInputs(source->value)) {
                item->appendChars(":sc(");
                inputsOf(source->value, *item);
                item->appendChars(")");
            }
            item->appendChars("[SUP]");
            appendChannelNumber(*item, channel);
            item->appendChars("[/SUP]");
        } else if (mode == ERoutingLabelMode::activeChannels) {
            appendChannelNumber(*items.addNew(), channel);
        } else if (mode == ERoutingLabelMode::activeGroupsWithChannels) {
            ++groupsInUse.findOrInsert(group)->value;
        }
    }
    if (!isGroupMode)
        return;
    for (const auto& entry : groupsInUse) {
        // A group whose unmuted channels all lack a label has the count 0 and is dropped in this
        // mode; the plain group mode keeps it.
        if (mode == ERoutingLabelMode::activeGroupsWithChannels && entry.value == 0)
            continue;
        CFlexString name = groupName ? groupName(entry.key) : CFlexString();
        if (name.isEmpty())
            name = "?";
        CFlexString text;
        // A swatch index outside the titles gives no swatch.
        if (swatchTitles.count() > 0 && groupSwatch) {
            const std::int32_t swatch = groupSwatch(entry.key);
            if (swatch >= 0 && swatch < swatchTitles.count()) {
                text = *swatchTitles[swatch];
                text.appendChars(" ");
            }
        }
        text.append(name);
        text.appendChars(";");
        // The number after ";" counts from 1: group 2 named "Bus" gives "Bus;3", behind the swatch
        // title and a space if there is one.
        text.append(decimalLabel(entry.key + 1));
        // The current group is listed but marked as unavailable, "[N/A]Bus;3"; the test keeps a
        // text that already begins with the marker from getting a second one.
        if (entry.key == currentGroup && isSelectableItemTitle(text)) {
            CFlexString marked(kUnavailableMarker);
            marked.append(text);
            text = marked;
        }
        items.addCopy(text);
    }
}

} // namespace qlx
