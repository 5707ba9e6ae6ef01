// Arbitrary bytes as a compiled data set, loaded in place and from a stream that is not in memory,
// then every run-time template of the root instantiated (their bodies are read only then).
// Nothing may crash, read outside the bytes, leak or recurse without bound.
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Objects/CObject.h"
#include "Core/DataSets/XMLDataLoader.h"

#include <cstddef>
#include <cstdint>

using namespace qlx;

namespace {

void setUpObjectModel()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    discardError(registry.registerCreator("core:object", CObject::create, CObject::registerHandlers));
    CObject* shared = new CObject; // trees stay writable, so templates can be instantiated
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
}

template <class Reader>
void load(const std::uint8_t* data, std::int32_t byteCount)
{
    CObject* root = new CObject;
    CObject::makeRoot(*root);
    Reader reader(data, byteCount);
    if (!discardError(loadXMLDataFromStream(*root, reader, true))) {
        // A copy: instantiating adds children to the root.
        const CInlineArray<CObject*> children(root->getChildren());
        int made = 0;
        for (CObject* child : children) {
            if (!child->getNodeData())
                continue;
            CFlexString name;
            child->getShortName(name);
            CObject* object = nullptr;
            discardError(root->createChild(object, name, "made", true, nullptr, nullptr));
            if (++made == 16)
                break;
        }
    }
    CObject::destroyObject(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (setUpObjectModel(), true);
    (void)ready;
    if (size > 0x100000)
        return 0;
    load<CMemoryReaderStatic>(data, std::int32_t(size));
    load<CMemoryReader>(data, std::int32_t(size));
    return 0;
}
