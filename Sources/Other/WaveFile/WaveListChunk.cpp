// The LIST chunk of RIFF WAVE and RF64 files: the text items of an "INFO" list and the cue point
// items of an "adtl" list; lists of other types are passed over. Also the text reader and the
// store of text items that the Wave64 and AIFF readers share.
#include "Other/WaveFile/CWaveFile.h"
#include "Other/WaveFile/CWaveHeaderReader.h"
#include "Other/WaveFile/RiffChunks.h"

#include <cassert>
#include <cstring>

namespace qlx {

CErrorChain* CWaveHeaderReader::readWAVELIST(std::int64_t bodySize)
{
    std::int64_t left = bodySize;
    std::uint32_t listType = 0;
    if (CErrorChain* error = readFields32(left, listType))
        return QLX_PASS(error);
    if (listType != kInfoListType && listType != kAdtlListType) {
        logPassedOver(listType, left);
        return nullptr;
    }
    const bool isInfo = listType == kInfoListType;
    mParsePos += 4;

    // Up to 8 bytes behind the last item are tolerated.
    while (left > 8) {
        std::uint64_t itemId = 0;
        std::int64_t itemSize = 0;
        std::int64_t nextItemOffset = 0;
        if (CErrorChain* error = readChunkHeader(left, itemId, itemSize, nextItemOffset, true))
            return QLX_PASS(error);
        CErrorChain* error = nullptr;
        if (isInfo) {
            if (itemSize > CWaveFile::maxTextBytes)
                return QLX_ERROR("@qlxstr_CWaveFile_readWAVELIST_StringTooLong Invalid or unsupported textual string "
                                 "detected (l=%1).",
                                 (long long)itemSize);
            CFlexString text;
            error = readText(text, std::int32_t(itemSize));
            if (!error)
                setInfoText(makeTag(std::uint32_t(itemId)), text);
        } else if (itemId == kLabelItemId) {
            error = readWAVEListADTLlabl(itemSize);
        } else if (itemId == kLtxtItemId) {
            error = readWAVEListADTLltxt(itemSize);
        } else {
            logPassedOver(itemId, itemSize);
        }
        if (error)
            return QLX_PASS(error);
        mParsePos = nextItemOffset;
        // Behind the last item the chunk walk seeks by itself.
        if (left > 8)
            if (CErrorChain* error = mInput.setPosition(mParsePos))
                return QLX_PASS(error);
    }
    return nullptr;
}

CFlexString CWaveHeaderReader::makeTag(std::uint32_t fourCC)
{
    const char bytes[4] = {char(fourCC), char(fourCC >> 8), char(fourCC >> 16), char(fourCC >> 24)};
    return CFlexString(bytes, 4);
}

CErrorChain* CWaveHeaderReader::readText(CFlexString& text, std::int32_t byteCount)
{
    assert(byteCount >= 0 && byteCount <= CWaveFile::maxTextBytes); // callers test the limit with their own message
    text.setNarrow("", 0);
    text.setLength(byteCount, false);
    if (CErrorChain* error = mInput.read(text.bufferA(), byteCount)) {
        text.setLength(0, false);
        return QLX_PASS(error);
    }
    if (const void* firstNul = std::memchr(text.textA(), 0, std::size_t(byteCount)))
        text.setLength(std::int32_t(static_cast<const char*>(firstNul) - text.textA()), true);
    return nullptr;
}

void CWaveHeaderReader::setInfoText(const CFlexString& tag, const CFlexString& text)
{
    const struct {
        const char* tag;
        CFlexString& field;
    } fields[] = {{"ISFT", mFile.infoSoftware},
                  {"ICMT", mFile.infoComment},
                  {"ICOP", mFile.infoCopyright},
                  {"IENG", mFile.infoEngineer},
                  {"INAM", mFile.infoName}};
    for (const auto& field : fields)
        if (tag == field.tag) {
            field.field.assign(text);
            return;
        }
    mFile.extraInfo.findOrInsert(tag)->value.assign(text);
}

} // namespace qlx
