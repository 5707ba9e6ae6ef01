// CImageTextureProvider: how a layer reaches the atlas textures of its image set, and how the
// encoder hands a layer over for packing into them when a set is built.
#pragma once

#include <cstdint>

namespace qlx {

class CImageLayerData;
class CImageTexture;

class CImageTextureProvider {
public:
    // The atlas texture of that index; null without an atlas or for an index it does not hold.
    virtual CImageTexture* getTexture(std::int32_t index) = 0;
    // Queues a layer whose unpacked pixels are to be packed into the atlas when the set is saved;
    // the packing gives it its texture index and position. The layer must outlive the save.
    virtual void registerLayer(CImageLayerData* layer) = 0;

protected:
    ~CImageTextureProvider() = default;
};

} // namespace qlx
