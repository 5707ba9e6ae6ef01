// The palette cache: every colour's computed record, kept between runs as the local
// application-data item "ui-palette-cache" so that an unchanged start rebuilds no colour.
#include "UI/Binding/CDynamicPalette.h"

#include "Core/App/CAppData.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Binding/CDynamicColorData.h"

namespace qlx {

namespace {

constexpr const char* kCacheItem = "ui-palette-cache";
constexpr std::int32_t kCacheChunkByteCount = 32768;
// The least bytes of one entry: the name's count and a record without colours.
constexpr std::int64_t kLeastEntryByteCount = 4 + CDynamicColorData::kFixedByteCount;

void logAndDrop(CErrorChain* error)
{
    if (!error)
        return;
    logError(error);
    delete error;
}

} // namespace

void CDynamicPalette::readCache()
{
    CInlineBuf<std::uint8_t> bytes;
    CAppDataLocal::instance().read(kCacheItem, bytes, recordIdAppData, false);
    if (bytes.size() == 0)
        return;
    CMemoryReader reader(bytes);
    if (CErrorChain* error = readCacheRecords(reader)) {
        // A damaged cache is no cache: the colours are rebuilt and the cache written at exit.
        writeDebugLog("The palette cache cannot be read; its colours are rebuilt.");
        logAndDrop(QLX_PASS_OBJ(error, getFullName()));
        deleteColorData();
        mIsDirty = true;
        return;
    }
    mIsDirty = false;
}

CErrorChain* CDynamicPalette::readCacheRecords(CPosInputStream& stream)
{
    std::int32_t version = 0;
    if (CErrorChain* error = stream.read32(version))
        return QLX_PASS(error);
    if (version != kCacheVersion)
        return nullptr;
    std::int32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    std::int64_t bytesLeft = 0;
    if (CErrorChain* error = CDynamicColorData::getBytesLeft(stream, bytesLeft))
        return QLX_PASS(error);
    // A negative count is damage too: the cache is rebuilt and said to be, not read as empty.
    if (count < 0 || count > bytesLeft / kLeastEntryByteCount)
        return QLX_ERROR("@qlxstr_CDynamicPalette_readCache_BadCount Palette cache entry count %1 does not fit the "
                         "%2 bytes left.",
                         count, bytesLeft);
    for (std::int32_t index = 0; index < count; ++index) {
        CFlexString name;
        if (CErrorChain* error = stream.readString(name))
            return QLX_PASS(error);
        if (CErrorChain* error = getColorData(name, 0, false)->load(stream))
            return QLX_PASS(error);
    }
    return nullptr;
}

void CDynamicPalette::formatCache(CInlineBuf<std::uint8_t>& record)
{
    CWriteSeqBuffer buffer(kCacheChunkByteCount);
    const std::int32_t count = mColorData.count();
    // A failing field is logged and writing goes on with the next one.
    buffer.append(&kCacheVersion, sizeof kCacheVersion);
    buffer.append(&count, sizeof count);
    for (auto& entry : mColorData) {
        logAndDrop(buffer.writeString(entry.key));
        logAndDrop(entry.value->save(buffer));
    }
    buffer.takeData(record);
}

void CDynamicPalette::writeCache()
{
    if (!mIsDirty)
        return;
    mIsDirty = false;
    CInlineBuf<std::uint8_t> record;
    formatCache(record);
    CAppDataLocal::instance().write(kCacheItem, record, this, recordIdAppData);
}

} // namespace qlx
