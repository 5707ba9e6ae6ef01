#include "Other/WaveFile/CWaveFile.h"

namespace qlx {

CWaveFile::CWaveFile() = default;

// Members go in reverse declaration order: the output side first, then the reader, the records,
// the markers (last to first), the text items and the five texts.
CWaveFile::~CWaveFile() = default;

CErrorChain* CWaveFile::closeFile()
{
    if (input == &reader)
        if (CErrorChain* error = reader.close())
            return QLX_PASS(error);
    for (CFlexString* text : {&infoName, &infoEngineer, &infoCopyright, &infoComment, &infoSoftware})
        text->setLength(0, false);
    extraInfo.clear();
    markers.clear();
    samplerInfo.reset();
    bextInfo.reset();
    return nullptr;
}

} // namespace qlx
