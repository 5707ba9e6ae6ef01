// The palette bound to its parameter through the in-process base of the parameter link: a value
// the owner stores is applied to the colours, and a colour changed in the interface goes back to
// the owner as the whole palette value, one undo entry.
#include "Other/ParamInterface/ParamLinkTestSupport.h"
#include "support/CompiledXml.h"
#include "support/PaletteTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/UICreators.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace linktest;

class PaletteParameter : public ParamLinkFixture {
protected:
    void SetUp() override
    {
        ParamLinkFixture::SetUp();
        for (const CCreatorEntry* row = kUiViewCreators; row->create; ++row)
            objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
        CObject* defs = CObject::getSharedObject()->findChild("audio")->findChild("defs");
        palette = &collector->getParam("plugin.c.palette");
        palette->setDefinition(&build<CAudioParamDef>(defs, "audio:param", "palette",
                                                      {{"element-size", "1"}, {"data-type", "raw"},
                                                       {"converter", "audio.text"}, {"is-single-group", "true"},
                                                       {"is-single-element", "true"}, {"is-storable", "true"},
                                                       {"visual-name", "Palette"}, {"def-values", ""}})
                                   ->getInfo(),
                               nullptr, {});
        client = addClient("");
        build<CParamBridge>(ui, "ui:param-bridge", "bridge", {{"interface-client", "ui.client"}, {"param", "plugin.c.palette"}});
        poll(client);
        mBytes = testsupport::compileXmlOrFail(
            "<ui>" +
            testsupport::paletteXml("<ui:ui-param name=\"ui-param-palette\" bridge=\"ui.bridge\"/>" +
                                    testsupport::paletteColor("Accent", "d02010", "editable-features=\"bcot\"")) +
            "</ui>");
        CMemoryReaderStatic reader(mBytes.data(), std::int32_t(mBytes.size()));
        ASSERT_EQ(takeFirstLine(loadXMLDataFromStream(*ui, reader, true)), "");
        dynamicPalette = dynamic_cast<CDynamicPalette*>(root->findObject("ui.palette"));
        ASSERT_TRUE(dynamicPalette);
        accent = dynamicPalette->findDynamicColor("Accent");
    }
    // The owner's palette value, read as the tone of its one entry (-2 when there is none).
    std::int32_t ownerTone()
    {
        CAudioParamLock holder(*palette, nullptr);
        const CAudioParamStorage& values = palette->getValues();
        if (values.getGroupCount() < 1 || values.getElementCount(0) < 1)
            return -2;
        const CInlineBuf<std::uint8_t>& bytes = values.getData().getRaw(std::int32_t(values.getGroupValues(0)[0]));
        const std::size_t toneOffset = 4 + 4 + std::strlen("Accent") + 3 * 8;
        std::int32_t tone = -2;
        if (bytes.size() >= std::int32_t(toneOffset + 4))
            std::memcpy(&tone, bytes.data() + toneOffset, 4);
        return tone;
    }

    CAudioParam* palette = nullptr;
    CParamInterfaceClient* client = nullptr;
    CDynamicPalette* dynamicPalette = nullptr;
    CDynamicColor* accent = nullptr;
    std::vector<std::uint8_t> mBytes;
};

TEST_F(PaletteParameter, TheOwnersValueIsAppliedAndAColourChangeGoesBack)
{
    ASSERT_TRUE(accent);
    // The parameter holds no value yet: nothing is computed.
    EXPECT_FALSE(accent->isReady());

    // Version 1, Accent with brightness 4 and tone 0x405060, the end.
    CInlineBuf<std::uint8_t> value;
    {
        const std::string name = "Accent";
        const std::int32_t count = std::int32_t(name.size());
        const double numbers[3] = {4, 0.5, 1};
        const std::int32_t tones[3] = {0x405060, -1, -1};
        const std::int32_t version = 1, end = 0;
        value.resize(4 + 4 + count + 24 + 12 + 4);
        std::uint8_t* p = value.data();
        std::memcpy(p, &version, 4), p += 4;
        std::memcpy(p, &count, 4), p += 4;
        std::memcpy(p, name.data(), name.size()), p += count;
        std::memcpy(p, numbers, 24), p += 24;
        std::memcpy(p, tones, 12), p += 12;
        std::memcpy(p, &end, 4);
    }
    palette->setRaw(0, 0, value, nullptr, nullptr, {});
    poll(client);
    EXPECT_TRUE(accent->isReady());
    EXPECT_EQ(accent->getAttrDouble("brightness"), 4);
    EXPECT_EQ(accent->getAttrString("tone").toUtf8(), "405060");

    // A change in the interface stores the whole value at the owner, as one undo entry.
    const std::int32_t historyBefore = client->getHistoryNames().count();
    EXPECT_EQ(takeFirstLine(accent->setAttrText("tone", "112233", true)), "");
    poll(client);
    EXPECT_EQ(ownerTone(), 0x112233);
    EXPECT_EQ(client->getHistoryNames().count(), historyBefore + 1);
    EXPECT_EQ(accent->getAttrString("tone").toUtf8(), "112233");
}

} // namespace
