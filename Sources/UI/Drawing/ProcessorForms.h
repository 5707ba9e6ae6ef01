// Which form of the rasteriser's kernels this processor runs: the AVX2 forms need AVX2 and FMA,
// the generic forms run anywhere. Tested once; any thread may ask.
#pragma once

namespace qlx::pixels {

// Whether this processor runs the AVX2 forms.
bool hasAvx2Kernels();

} // namespace qlx::pixels
