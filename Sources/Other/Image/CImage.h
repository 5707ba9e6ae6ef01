// CImage: one image of an image set or font, a stack of layers from bottom to top. Owns its layers.
// Loaded by one thread, then only read.
#pragma once

#include "Core/CBlockPool.h"
#include "Core/CErrorChain.h"
#include "Core/CInlineArray.h"
#include "Other/Image/CImageLayer.h"

#include <cstdint>

namespace qlx {

class CImageTextureProvider;

class CImage : public CPooled {
public:
    explicit CImage(CImageTextureProvider* owner) : mOwner(owner) {}
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    // The image record: a 16-bit layer count (0 or less: none), then the layer records. load
    // replaces the layers; the first failure ends it.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;

    // A new empty layer on top, reaching its textures through the image's owner.
    CImageLayer* addLayer();
    void deleteLayers();

    int getLayerCount() const { return mLayers.count(); }
    CImageLayer* getLayer(int index) const { return mLayers[index]; }
    CImageTextureProvider* getOwner() const { return mOwner; }

private:
    CImageTextureProvider* mOwner;     // the set; given to every layer
    CInlineArray<CImageLayer*> mLayers; // owned, bottom to top
};

} // namespace qlx
