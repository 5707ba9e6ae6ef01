// Views bound to a parameter of the in-process base: the parameter "plugin.c.depth" (one value
// 0..10 per element, default 0, "Depth") through the bridge "ui.depth" of the client "ui.client",
// the window objects views need, and data sets loaded under a plain object "ui.arr".
#pragma once

#include "Other/ParamInterface/ParamLinkTestSupport.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/UICreators.h"
#include "support/CompiledXml.h"

#include <string>
#include <vector>

namespace paramviewtest {

using namespace linktest;

class ParamViewFixture : public ParamLinkFixture {
protected:
    void SetUp() override
    {
        ParamLinkFixture::SetUp();
        for (const CCreatorEntry* row = kUiViewCreators; row->create; ++row)
            objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
        CObject* defs = CObject::getSharedObject()->findChild("audio")->findChild("defs");
        collector->getParam("plugin.c.depth")
            .setDefinition(&build<CAudioParamDef>(defs, "audio:param", "depth",
                                                  {{"element-size", "1"}, {"converter", "audio.real0"},
                                                   {"min-values", "0"}, {"max-values", "10"}, {"def-values", "0"},
                                                   {"visual-name", "Depth"}, {"is-storable", "true"}})
                                 ->getInfo(),
                            nullptr, {});
        client = addClient("");
        poll(client);
        build<CObject>(ui, "ui:window-shared-data", "window-shared-data", {});
        build<CObject>(ui, "ui:dynamic-palette", "palette", {});
        depth = build<CParamBridge>(ui, "ui:param-bridge", "depth",
                                    {{"interface-client", "ui.client"}, {"param", "plugin.c.depth"}});
        poll(client);
        ASSERT_TRUE(depth->hasDescription());
    }

    // The children of the XML's root element, loaded under "ui.arr" (made on the first call).
    CObject* loadUnderArr(const std::string& xml)
    {
        mBytes.push_back(testsupport::compileXmlOrFail(xml));
        CObject* holder = ui->findChild("arr");
        if (!holder)
            holder = addPlain(ui, "arr");
        CMemoryReaderStatic reader(mBytes.back().data(), std::int32_t(mBytes.back().size()));
        mLoadError = takeFirstLine(loadXMLDataFromStream(*holder, reader, false));
        return holder;
    }

    void setDepth(int element, double value, int group = 0)
    {
        depth->setValues(group, element, {value, 0, 0, 0});
        poll(client);
    }
    double depthAt(int element, int group = 0) { return depth->getValues(group, element)[0]; }

    CParamInterfaceClient* client = nullptr;
    CParamBridge* depth = nullptr;
    std::string mLoadError; // the first line of the last load's error

private:
    std::vector<std::vector<std::uint8_t>> mBytes; // templates read them in place
};

} // namespace paramviewtest
