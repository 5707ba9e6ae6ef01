// The generic form of the shading kernels and the choice of the form this processor runs.
#include "UI/Drawing/ShadingKernels.h"

#include "UI/Drawing/PixelKernels.h"
#include "UI/Drawing/ShadingKernelsScalar.h"

namespace qlx::shading {
namespace {

constexpr SShadingKernels kGeneric = {scalar::tintPixels, scalar::tintPixelsBy, scalar::reverseStrengths,
                                      scalar::lightStrengths, scalar::multiplyPixels};

} // namespace

const SShadingKernels& genericKernels() { return kGeneric; }

const SShadingKernels& activeKernels()
{
    static const SShadingKernels& active = pixels::hasAvx2Kernels() ? avx2Kernels() : genericKernels();
    return active;
}

} // namespace qlx::shading
