/*
 * Keeps an image's layers in an owned stack and reads or writes them as a count followed by one
 * record per layer, in stack order.
 */
#include "Other/Image/CImage.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

namespace qlx {

CImage::~CImage() { deleteLayers(); }

void CImage::deleteLayers()
{
    for (int index = mLayers.count() - 1; index >= 0; --index)
        delete mLayers[index];
    mLayers.clear();
}

CImageLayer* CImage::addLayer() { return *mLayers.append(new CImageLayer(mOwner)); }

CErrorChain* CImage::load(CInputStream& stream)
{
    deleteLayers();
    std::int32_t layerCount = 0;
    if (CErrorChain* error = stream.readInt16(layerCount))
        return QLX_PASS(error);
    // Each layer joins the stack before it is read, so after a failure the partly read one is
    // still owned and freed by deleteLayers.
    for (int index = 0; index < layerCount; ++index)
        if (CErrorChain* error = addLayer()->load(stream))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CImage::save(COutputStream& stream) const
{
    // Stored signed, so load gets back at most 32767 layers.
    const std::int16_t layerCount = std::int16_t(mLayers.count());
    if (CErrorChain* error = stream.write(&layerCount, sizeof layerCount))
        return QLX_PASS(error);
    for (const CImageLayer* layer : mLayers)
        if (CErrorChain* error = layer->save(stream))
            return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
