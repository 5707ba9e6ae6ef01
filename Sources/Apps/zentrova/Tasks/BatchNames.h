// The names of a batch conversion's files: the output beside each input, and the temporary name
// the job writes until it is done. Plain functions; the temporary name takes the process-wide
// seed counter, so any thread may call them.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

// inputPath up to its last "." with prefix inserted behind its last "/" (none without a "/"),
// then suffix and ".wav": "/in/sub/take.1.aif", "hq_", "_ztv" give "/in/sub/hq_take.1_ztv.wav".
CFlexString makeBatchOutputName(const CFlexString& inputPath, const CFlexString& prefix, const CFlexString& suffix);
// outputFile + ".temporary_" + eight lower-case hexadecimal digits drawn from RANMAR under seed,
// the base shortened where the name would not fit its folder (makeTemporaryFileName).
CFlexString makeTemporaryName(const CFlexString& outputFile, std::uint32_t seed);
// The same under the next seed of the process-wide counter (takeRandomSeed).
CFlexString makeTemporaryName(const CFlexString& outputFile);
// Whether a file name (or path) ends as makeTemporaryName ends its names: ".temporary_" and eight
// lower-case hexadecimal digits.
bool isTemporaryName(const CFlexString& name);

} // namespace qlx
