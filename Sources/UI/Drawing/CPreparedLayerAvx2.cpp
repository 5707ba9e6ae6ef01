// The AVX2 form of CPreparedLayer::init.
#include "UI/Drawing/CPreparedLayer.h"

#include "UI/Drawing/PreparedLayerInit.h"

namespace qlx {

#if defined(__x86_64__) || defined(__i386__)
// The target attribute allows AVX2 and FMA in this function alone, and flatten inlines the shared
// routine into it so that its code uses them too. Callers must check the processor first;
// elsewhere it is a plain call.
__attribute__((target("avx2,fma"), flatten)) void prepareLayerAvx2(CPreparedLayer& record, CImageLayer* layer,
                                                                   const CColor& color, double opacity, bool isAbsolute,
                                                                   double scale)
#else
void prepareLayerAvx2(CPreparedLayer& record, CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute,
                      double scale)
#endif
{
    prepareLayerRecord(record, layer, color, opacity, isAbsolute, scale);
}

} // namespace qlx
