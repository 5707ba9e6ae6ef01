/*
 * Builds the name lookup for embedded resources. registerResources() must run before
 * findResource() can find anything; the entries point into the blocks and copy no data.
 */
#include "Core/Streams/ResourceMap.h"

#include "Core/Memory/CTreeMap.h"

#include <cstring>

namespace qlx {
namespace {

struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::int32_t byteCount = 0;
};

CTreeMap<CFlexString, ResourceBytes>& resourceMap()
{
    // Created on first use, so it does not depend on the order in which static objects are set up.
    static CTreeMap<CFlexString, ResourceBytes> map;
    return map;
}

} // namespace

void registerResources()
{
    for (const CEmbeddedResource* row = embeddedResourceTable(); row->block; ++row) {
        std::uint32_t byteCount = 0;
        // Copied because a byte block need not be aligned for a 32-bit read. A block starting 03
        // 00 00 00 gives 3, with its data at offset 4.
        std::memcpy(&byteCount, row->block, sizeof(byteCount)); // little-endian, as the target
        ResourceBytes& entry = resourceMap().findOrInsert(CFlexString(row->name))->value;
        entry.data = row->block + sizeof(byteCount);
        entry.byteCount = std::int32_t(byteCount);
    }
}

bool findResource(const CFlexString& name, const std::uint8_t*& data, std::int32_t& byteCount)
{
    const auto* entry = resourceMap().find(name);
    if (!entry)
        return false;
    data = entry->value.data;
    byteCount = entry->value.byteCount;
    return true;
}

} // namespace qlx
