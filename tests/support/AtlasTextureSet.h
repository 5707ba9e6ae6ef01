// One atlas texture of scale 1 with seeded pixels, and layers that point into it, for tests of
// the prepare pass and of views drawing atlas layers.
#pragma once

#include "Other/Image/CImageLayer.h"
#include "Other/Image/CImageTexture.h"
#include "Other/Image/CImageTextureProvider.h"

#include <cstdint>
#include <memory>

namespace testsupport {

class CAtlasTextureSet : public qlx::CImageTextureProvider {
public:
    explicit CAtlasTextureSet(int bytesPerPixel) : mTexture(1.0, 256, 256, bytesPerPixel)
    {
        std::uint32_t seed = 12345;
        for (int i = 0; i < 256 * 256 * bytesPerPixel; ++i) {
            seed = seed * 1103515245 + 12345;
            mTexture.getPixels()[i] = std::uint8_t(seed >> 16);
        }
    }
    qlx::CImageTexture* getTexture(std::int32_t index) override { return index == 0 ? &mTexture : nullptr; }
    void registerLayer(qlx::CImageLayerData*) override {}

    // A layer of the texture at (textureX, textureY), scale 1, offsets 0.
    std::unique_ptr<qlx::CImageLayer> makeLayer(int width, int height, int textureX = 0, int textureY = 0)
    {
        auto layer = std::make_unique<qlx::CImageLayer>(this);
        layer->mWidth = width;
        layer->mHeight = height;
        layer->mBytesPerPixel = mTexture.getBytesPerPixel();
        layer->mTextureIndex = 0;
        layer->mTextureX = textureX;
        layer->mTextureY = textureY;
        return layer;
    }

private:
    qlx::CImageTexture mTexture;
};

} // namespace testsupport
