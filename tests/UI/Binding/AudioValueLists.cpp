// Audio value lists: their modes, the counts of the audio interface client, numbers over a range,
// the value texts of a parameter, and the mode errors.
#include "ParamViewFixture.h"

#include "Audio/CAudioInterfaceClient.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Lists/CValueListAudio.h"

#include <string>
#include <vector>

namespace {

using namespace paramviewtest;

// The tests load a value list from XML under "ui.arr", with the mode and its settings as
// attributes, and compare the titles it lists. What a list shows comes from the audio client's
// counts, from a numeric range or from the parameter behind a bridge. A test changes that source
// after the load where it checks that the list follows. Attributes that are refused show up as
// text in mLoadError.
class AudioValueLists : public ParamViewFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the connector is built before the client, whose
        // attribute refers to it by path.
        ParamViewFixture::SetUp();
        build<CObject>(ui, "other:param-interface-client-connector-uni", "audio-connector",
                       {{"base-connector", "plugin.base-connector"}});
        audioClient = build<CAudioInterfaceClient>(ui, "audio:interface-client", "interface-client",
                                                   {{"client-connector", "ui.audio-connector"}});
        ASSERT_NE(audioClient, nullptr);
    }
    // The list under "ui.arr" with the attributes given; null with the load error kept.
    CValueListAudio* loadList(const char* name, const std::string& attributes)
    {
        CObject* holder = loadUnderArr(std::string(R"(<root><template name="param" tag="ui:ui-param"/><ui:value-list name=")") +
                                       name + R"(" ui-param-tag="param" )" + attributes + "/></root>");
        // The cast gives null for a child of another type, so tests check the pointer and print
        // mLoadError with it.
        return dynamic_cast<CValueListAudio*>(holder->findChild(name));
    }
    static std::vector<std::string> titles(CValueList* list)
    {
        std::vector<std::string> out;
        // The titles are copied as strings, so a result stays valid when the list changes later.
        for (const CFlexString* title : list->getValues())
            out.push_back(text(*title));
        return out;
    }
    CAudioInterfaceClient* audioClient = nullptr;
};

using Items = std::vector<std::string>;

TEST_F(AudioValueLists, AModeOutsideTheTableFailsTheInit)
{
    // The names must match exactly: one differs in case, one lacks its prefix and one is empty.
    for (const char* mode : {"audio-Groups", "groups", ""}) {
        loadList("list", std::string(R"(mode=")") + mode + R"(")");
        EXPECT_EQ(mLoadError, std::string("Invalid value list mode specified: ") + mode);
        // The holder is removed after the failed load, so the next round starts without it.
        CObject::destroyObject(ui->findChild("arr"));
    }
    // The mode is valid here, so the load gets as far as the routing label mode and fails on that.
    loadList("list", R"(mode="audio-routing-labels" routing-label-mode="all")");
    EXPECT_EQ(mLoadError, "Invalid routing label mode specified: all");
}

TEST_F(AudioValueLists, ChannelsAndOutputsFollowTheClientsCounts)
{
    CValueListAudio* channels = loadList("channels", R"(mode="audio-channels")");
    CValueListAudio* outputs = loadList("outputs", R"(mode="audio-outs")");
    ASSERT_TRUE(channels && outputs) << mLoadError;
    // Writing the fields tells nobody; the two events announce the new counts, and the pending
    // messages are run before the titles are read.
    audioClient->internalChannelCount = 4;
    audioClient->outputChannelCount = 2;
    EXPECT_EQ(takeFirstLine(audioClient->sendEvent("update-internal-channel-count")), "");
    EXPECT_EQ(takeFirstLine(audioClient->sendEvent("update-io-channel-counts")), "");
    eventtest::pumpMessages();
    EXPECT_EQ(titles(channels), (Items{"1", "2", "3", "4"}));
    EXPECT_EQ(titles(outputs), (Items{"OUT1", "OUT2"}));
}

TEST_F(AudioValueLists, NumbersOverARange)
{
    // The range is divided into count - 1 steps with both ends included: three values from 0 to 10
    // are 10 / 2 = 5 apart. A single value has no step and takes the middle, (0 + 10) / 2 = 5. Two
    // values are just the ends, and a count of 0 gives an empty list.
    const struct {
        const char* attributes;
        Items items;
    } cases[] = {
        {R"(value-count="3" min-value="0" max-value="10" format="%.1f dB")", {"0.0 dB", "5.0 dB", "10.0 dB"}},
        {R"(value-count="1" min-value="0" max-value="10" format="%.1f dB")", {"5.0 dB"}},
        {R"(value-count="2" min-value="-1" max-value="1" format="%+g%%")", {"-1%", "+1%"}},
        {R"(value-count="0" format="%.1f")", {}},
        // A format that does not take exactly one double lists nothing.
        {R"(value-count="2" format="%s")", {}},
        {R"(value-count="2" format="%f %f")", {}},
        {R"(value-count="2" format="%*f")", {}},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        const std::string name = "range" + std::to_string(index++);
        CValueListAudio* list = loadList(name.c_str(), std::string(R"(mode="audio-min-max" )") + testCase.attributes);
        ASSERT_NE(list, nullptr) << mLoadError;
        EXPECT_EQ(titles(list), testCase.items) << testCase.attributes;
    }
}

TEST_F(AudioValueLists, ParameterValueTextsAndReadiness)
{
    setDepth(0, 2);
    setDepth(1, 8);
    CValueListAudio* list = loadList("values", R"(mode="audio-param-values" bridge="ui.depth")");
    ASSERT_NE(list, nullptr) << mLoadError;
    EXPECT_TRUE(list->isReady());
    EXPECT_EQ(titles(list), (Items{"2.0", "8.0"})) << "the compact knob form";
    // A third element is written after the load, and the same list must show it without being
    // loaded again.
    setDepth(2, 5);
    EXPECT_EQ(titles(list), (Items{"2.0", "8.0", "5.0"}));

    // A value parameter that is not active: the list is not ready and lists nothing, not even the
    // empty item.
    build<CParamBridge>(ui, "ui:param-bridge", "nowhere", {{"interface-client", "ui.client"}, {"param", "plugin.c.none"}});
    poll(client);
    CValueListAudio* inactive =
        loadList("inactive", R"(mode="audio-enum-value" add-empty-value="true" bridge="ui.nowhere")");
    ASSERT_NE(inactive, nullptr) << mLoadError;
    // An inactive parameter is no load error: the list exists, reports that it is not ready and
    // stays empty despite add-empty-value.
    EXPECT_FALSE(inactive->isReady());
    EXPECT_EQ(titles(inactive), Items{});
}

} // namespace
