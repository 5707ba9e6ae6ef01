// Routing labels: the example routing of three inputs in every mode, pairs that are no pairs,
// side-chains of a channel itself, muted and unrouted channels, and group entries with swatches.
#include "UI/Lists/CRoutingLabels.h"

#include "support/ObjectTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace qlx;
using objecttest::text;

void fill(CInlineArray<std::int32_t>& array, std::vector<int> values)
{
    array.clear();
    for (int value : values)
        array.append(value);
}

// Left, Right and Key feed channels 0, 1, 2; channels 0 and 1 form the pair of group Main, channel
// 2 is Aux and the side-chain of channel 0.
CRoutingLabels example(ERoutingLabelMode mode)
{
    CRoutingLabels labels;
    labels.mode = mode;
    for (const char* name : {"Left", "Right", "Key"})
        labels.inputNames.addNew(name);
    fill(labels.inRouting, {1, 2, 3});
    fill(labels.grouping, {0, 0, 1});
    labels.hasPairs = true;
    fill(labels.pairs, {1, 1, 0});
    labels.hasSideChains = true;
    fill(labels.sideChains, {2, -1, -1});
    labels.currentGroup = 0;
    labels.groupName = [](std::int32_t group) { return CFlexString(group == 0 ? "Main" : group == 1 ? "Aux" : ""); };
    return labels;
}

std::vector<std::string> build(const CRoutingLabels& labels)
{
    COwnedArray<CFlexString> items;
    labels.build(items);
    std::vector<std::string> out;
    for (const CFlexString* item : items)
        out.push_back(text(*item));
    return out;
}

using Items = std::vector<std::string>;

TEST(RoutingLabels, TheExampleInEveryMode)
{
    const struct {
        ERoutingLabelMode mode;
        Items items;
    } cases[] = {
        {ERoutingLabelMode::full, {"m(Left & Right):sc(Key)[SUP]1[/SUP]", "s(Left & Right)[SUP]2[/SUP]"}},
        {ERoutingLabelMode::activeChannels, {"1", "2"}},
        {ERoutingLabelMode::activeChannelNames, {"Left", "Right"}},
        {ERoutingLabelMode::activeInChannelLabels, {"Left;1", "Right;2"}},
        {ERoutingLabelMode::activeGroups, {"[N/A]Main;1", "Aux;2"}},
        {ERoutingLabelMode::activeGroupsWithChannels, {"[N/A]Main;1", "Aux;2"}},
        {ERoutingLabelMode::activeGroupPerChannel, {"0", "0", "-1"}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(build(example(testCase.mode)), testCase.items) << int(testCase.mode);

    CRoutingLabels noCurrent = example(ERoutingLabelMode::activeGroups);
    noCurrent.currentGroup = -1;
    EXPECT_EQ(build(noCurrent), (Items{"Main;1", "Aux;2"}));

    CRoutingLabels shared = example(ERoutingLabelMode::full);
    shared.hasPairs = false;
    fill(shared.inRouting, {1, 1, 3});
    EXPECT_EQ(build(shared), (Items{"(Left+Right):sc(Key)[SUP]1[/SUP]"}));
}

TEST(RoutingLabels, PairsSideChainsMutesAndUnroutedChannels)
{
    // Three channels of one pair value form no pair; a channel that is its own side-chain has none.
    CRoutingLabels labels = example(ERoutingLabelMode::full);
    labels.showAllGroups = true;
    fill(labels.pairs, {1, 1, 1});
    fill(labels.sideChains, {0, -1, -1});
    EXPECT_EQ(build(labels), (Items{"Left[SUP]1[/SUP]", "Right[SUP]2[/SUP]", "Key[SUP]3[/SUP]"}));

    // Channel 1 muted, channel 2 routed from nowhere: only routed channels join a pair, so 0 and 1
    // are one now, and the muted one gives no label.
    labels.hasMute = true;
    labels.mute.clear();
    for (double value : {0.0, 0.5, 0.0})
        labels.mute.append(value);
    fill(labels.inRouting, {1, 2, 0});
    EXPECT_EQ(build(labels), (Items{"m(Left & Right)[SUP]1[/SUP]"}));
    labels.mode = ERoutingLabelMode::activeGroupPerChannel;
    EXPECT_EQ(build(labels), (Items{"0", "-1", "-1"}));
    labels.mode = ERoutingLabelMode::activeGroupsWithChannels;
    EXPECT_EQ(build(labels), (Items{"[N/A]Main;1"}));
    labels.mode = ERoutingLabelMode::activeGroups;
    EXPECT_EQ(build(labels), (Items{"[N/A]Main;1", "Aux;2"})) << "an unrouted channel still shows its group";
}

TEST(RoutingLabels, GroupSwatchesWithinTheTitlesOnly)
{
    CRoutingLabels labels = example(ERoutingLabelMode::activeGroups);
    labels.currentGroup = -1;
    labels.swatchTitles.addNew("[IMG=is.button#Color:Red]");
    labels.groupSwatch = [](std::int32_t group) { return group == 0 ? 0 : 5; };
    EXPECT_EQ(build(labels), (Items{"[IMG=is.button#Color:Red] Main;1", "Aux;2"}));
    labels.groupName = [](std::int32_t) { return CFlexString(); };
    EXPECT_EQ(build(labels), (Items{"[IMG=is.button#Color:Red] ?;1", "?;2"}));
}

TEST(RoutingLabels, ModeNames)
{
    ERoutingLabelMode mode = ERoutingLabelMode::full;
    EXPECT_TRUE(parseRoutingLabelMode("active-group-per-channel", mode));
    EXPECT_EQ(mode, ERoutingLabelMode::activeGroupPerChannel);
    EXPECT_FALSE(parseRoutingLabelMode("Full", mode));
    EXPECT_FALSE(parseRoutingLabelMode("", mode));
}

} // namespace
