// Arbitrary bytes as an item file of the local settings store, read through the conversion
// settings' readers as the main, batch and process-manager windows read them: the numbers (rate,
// frequency, bit depth, bandwidth), a text and a flag. Nothing may crash, read outside the file,
// reserve memory a count alone asks for or turn a stored text into undefined behaviour.
//
// Input: the file's bytes (a compressed record as the store writes it), given to every item as
// the store's embedded default: a store without a folder reads nothing else.
#include "Apps/zentrova/Settings/CConversionSettings.h"
#include "Core/App/CAppData.h"

#include <cstddef>
#include <cstdint>

using namespace qlx;

namespace {

const std::uint8_t* gFileBytes = nullptr;
std::int32_t gFileByteCount = 0;

bool findItemFile(const CFlexString& name, const std::uint8_t*& bytes, std::int32_t& byteCount)
{
    bytes = gFileBytes;
    byteCount = gFileByteCount;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool isReady = (CAppData::setEmbeddedDefaults(findItemFile), true);
    (void)isReady;
    if (size > 0x7FFFFFFF)
        return 0;
    gFileBytes = data;
    gFileByteCount = std::int32_t(size);
    // No folder: the store forgets what it cached and reads the default again.
    CAppDataLocal::instance().setBaseFolders("", "");
    CConversionSettings::getResampleFreq();
    CConversionSettings::getOutSampleRate();
    CConversionSettings::getBitDepth();
    CConversionSettings::getBandwidth();
    CConversionSettings::readText("input-file", "");
    CConversionSettings::readFlag("delete-original", "false");
    return 0;
}
