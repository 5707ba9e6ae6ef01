// CRoutingLabels: the items of a routing-label list, from the routing data of the audio side: which
// input channels feed each internal channel, the groups the channels form, mid/side pairs,
// side-chains and muted channels. One label per channel, channel numbers or input names per
// channel, one entry per group, or one group number per channel. A plain class over copied tables;
// the audio value list gathers them from its UI parameters.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>
#include <functional>

namespace qlx {

enum class ERoutingLabelMode : std::int32_t {
    full = 0,
    activeChannels = 1,
    activeChannelNames = 2,
    activeInChannelLabels = 3,
    activeGroups = 4,
    activeGroupsWithChannels = 5,
    activeGroupPerChannel = 6,
};

// The mode a "routing-label-mode" text names; false for any other text.
bool parseRoutingLabelMode(const CFlexString& text, ERoutingLabelMode& mode);

struct CRoutingLabels {
    ERoutingLabelMode mode = ERoutingLabelMode::full;
    COwnedArray<CFlexString> inputNames;  // one per input channel of the client ("?" for an empty name)
    CInlineArray<std::int32_t> inRouting; // per input: the internal channel it feeds, from 1 (0: none)
    CInlineArray<std::int32_t> grouping;  // per internal channel: its group
    bool hasPairs = false;
    CInlineArray<std::int32_t> pairs; // per internal channel: its mid/side pair, from 1 (0: none)
    bool hasSideChains = false;
    CInlineArray<std::int32_t> sideChains; // per internal channel: whose inputs are its side-chain
    bool hasMute = false;
    CInlineArray<double> mute; // per internal channel: muted at 0.5 and above
    std::int32_t currentGroup = -1;
    bool showAllGroups = false;
    // Group entries (modes 4 and 5): the name of a group ("?" when empty); with swatch titles, the
    // swatch index of a group's colour.
    std::function<CFlexString(std::int32_t group)> groupName;
    COwnedArray<CFlexString> swatchTitles;
    std::function<std::int32_t(std::int32_t group)> groupSwatch;

    // Appends the items of the mode.
    void build(COwnedArray<CFlexString>& items) const;
};

} // namespace qlx
