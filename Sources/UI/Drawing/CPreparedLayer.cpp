/*
 * Prepares layer records through one of two forms of the same routine, prepareLayerRecord: a
 * generic one, and one built for AVX2 and FMA that init uses where the processor supports it.
 */
#include "UI/Drawing/CPreparedLayer.h"

#include "UI/Drawing/ProcessorForms.h"
#include "UI/Drawing/PreparedLayerInit.h"

namespace qlx {
namespace {

void prepareLayerGeneric(CPreparedLayer& record, CImageLayer* layer, const CColor& color, double opacity,
                         bool isAbsolute, double scale)
{
    prepareLayerRecord(record, layer, color, opacity, isAbsolute, scale);
}

} // namespace

void CPreparedLayer::init(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale)
{
    // A function-local static is initialised once, even with several threads calling, so the
    // processor is queried on the first call and later calls go straight through the pointer.
    static const auto form = pixels::hasAvx2Kernels() ? prepareLayerAvx2 : prepareLayerGeneric;
    form(*this, layer, color, opacity, isAbsolute, scale);
}

void CPreparedLayer::initGeneric(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale)
{
    prepareLayerGeneric(*this, layer, color, opacity, isAbsolute, scale);
}

void CPreparedLayer::initAvx2(CImageLayer* layer, const CColor& color, double opacity, bool isAbsolute, double scale)
{
    prepareLayerAvx2(*this, layer, color, opacity, isAbsolute, scale);
}

} // namespace qlx
