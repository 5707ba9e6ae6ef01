// Shared pieces of the parameter tests: the Audio layer's tags, a shared tree holding converters,
// objects built from attribute lists, and parameter definitions made from their attributes.
#pragma once

#include "support/ObjectTestSupport.h"
#include "support/TempFolder.h"

#include "Audio/AudioCreatorTable.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamInfo.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace paramtest {

using namespace qlx;
using objecttest::LogRecorder;
using objecttest::takeFirstLine;
using objecttest::text;

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

inline void ensureAudioCreators()
{
    for (const CCreatorEntry* row = audioCreatorTable(); row->create; ++row)
        objecttest::ensureCreator(row->tag, row->create, row->registerHandlers);
}

// Builds a child by tag with the attributes, as a data set does (handlers queued until postInit);
// error receives the first line of a failure (the child then stays in the tree).
inline CObject* buildObject(CObject* parent, const char* tag, const char* name, Attributes attributes,
                            std::string* error = nullptr)
{
    CObject* child = nullptr;
    CErrorChain* chain = parent->addChild(child, tag, name, false);
    for (const auto& [attribute, value] : attributes)
        if (!chain)
            chain = child->setAttrText(attribute, value, false);
    if (!chain)
        chain = child->init();
    if (!chain)
        chain = child->postInit();
    if (!chain)
        chain = child->initChilds();
    if (!chain)
        child->markLoaded();
    const std::string line = takeFirstLine(chain);
    if (error)
        *error = line;
    else
        EXPECT_EQ(line, "") << tag << " " << name;
    return child;
}

template <class T>
T* build(CObject* parent, const char* tag, const char* name, Attributes attributes)
{
    return dynamic_cast<T*>(buildObject(parent, tag, name, attributes));
}

// The bytes an output stream received.
inline CInlineBuf<std::uint8_t> bytesOf(CWriteSeqBuffer& buffer)
{
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    return bytes;
}

// A shared tree with the converters "audio.text", "audio.real2", "audio.real0", "audio.enum"
// (Low;Mid;High) and "audio.onoff" (boolean), a root with an environment and a collector.
class ParamFixture : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureAudioCreators();
        audio = add(shared, "audio");
        build<CObject>(audio, "audio:cvt-text", "text", {});
        build<CObject>(audio, "audio:cvt-real", "real2", {{"decimals", "2"}});
        build<CObject>(audio, "audio:cvt-real", "real0", {});
        build<CObject>(audio, "audio:cvt-enum", "enum", {{"state-names", "Low;Mid;High"}});
        build<CObject>(audio, "audio:cvt-enum", "onoff", {{"is-boolean", "true"}});
        plugin = add(root, "plugin");
        build<CObject>(plugin, "audio:audio-env", "env", {});
        collector = build<CAudioParamCollector>(plugin, "audio:param-collector", "param-collector", {{"env", "plugin.env"}});
    }

    // A definition in the shared tree (under "audio.defs").
    const CAudioParamInfo& define(const char* name, Attributes attributes)
    {
        if (!defs)
            defs = add(audio, "defs");
        return build<CAudioParamDef>(defs, "audio:param", name, attributes)->getInfo();
    }
    // The definition's error, first line.
    std::string defineError(Attributes attributes)
    {
        if (!defs)
            defs = add(audio, "defs");
        std::string error;
        buildObject(defs, "audio:param", ("bad" + std::to_string(badCount++)).c_str(), attributes, &error);
        return error;
    }
    // A defined parameter of the collector.
    CAudioParam& defineParam(const char* name, Attributes attributes)
    {
        CAudioParam& param = collector->getParam(name);
        param.setDefinition(&define(name, attributes), nullptr, {});
        return param;
    }

    CObject* audio = nullptr;
    CObject* defs = nullptr;
    CObject* plugin = nullptr;
    CAudioParamCollector* collector = nullptr;
    int badCount = 0;
};

// Numbers of element size 1 from 0 to 100, default 5.
inline constexpr Attributes kGain = {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                     {"max-values", "100"}, {"def-values", "5"}, {"is-storable", "true"}};

// The doubles of a storage's group.
inline std::vector<double> groupValues(const CAudioParamStorage& storage, int group)
{
    const double* values = storage.getGroupValues(group);
    return values ? std::vector<double>(values, values + storage.getElementCount(group) * storage.getFormat().elementSize)
                  : std::vector<double>();
}

// The texts of a string storage's group.
inline std::vector<std::string> groupTexts(const CAudioParamStorage& storage, int group)
{
    std::vector<std::string> texts;
    for (double id : groupValues(storage, group))
        texts.push_back(text(storage.getData().getString(int(id))));
    return texts;
}

// Application-data stores that read and write in a temporary folder (they keep pointing there).
class TempAppData {
public:
    TempAppData()
    {
        for (CAppData* store : stores())
            store->setBaseFolders((folder / "program/").c_str(), (folder / "user/").c_str());
    }
    static std::vector<CAppData*> stores()
    {
        return {&CAppDataLocal::instance(), &CAppDataGlobal::instance(), &CAppDataGroup::instance()};
    }
    testsupport::TempFolder folder{"params"};
};

} // namespace paramtest
