// CImageSet: a loadable set of images ("imgs"): the images by slot (each a stack of layers), a map
// of named slot ranges ("Pushed" is slots 11 to 18 of the button set) and the atlas textures that
// hold the layers' pixels. Owns its images, names and atlas. Loaded by one thread, then only read
// by any thread. Also the writer of the format, for the generator of the embedded sets.
#pragma once

#include "Core/CDataSet.h"
#include "Core/CFlexString.h"
#include "Core/COwnedArray.h"
#include "Core/CTreeMap.h"
#include "Other/Image/CAreaFitter.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageTextureProvider.h"

#include <cstdint>

namespace qlx {

class CImageSet : public CDataSet, public CImageTextureProvider, public CPooled {
public:
    static constexpr std::uint32_t kDataSetType = 0x73676D69; // "imgs"
    static constexpr std::uint32_t kVersion = 1;
    // The highest slot a set may hold (a font's slots are code points).
    static constexpr std::int32_t kMaxSlot = 0x10FFFF;

    // A named range of slots, both inclusive.
    struct SRange {
        std::int32_t first = 0;
        std::int32_t last = 0;
    };

    CImageSet() = default;
    CImageSet(const CImageSet&) = delete;
    CImageSet& operator=(const CImageSet&) = delete;
    ~CImageSet() override;

    std::uint32_t getDataSetType() const override { return kDataSetType; }
    // Reads an image-set body, replacing the content. A body that is damaged or inconsistent (a
    // version other than 1, a slot outside 0..kMaxSlot, a layer naming a missing texture, a
    // rectangle outside its texture, bytes per pixel unlike its texture's) fails and leaves the
    // set as it was before the load.
    [[nodiscard]] CErrorChain* load(CPosInputStream& stream) override;
    // Packs the registered layers, then writes the body.
    [[nodiscard]] CErrorChain* save(COutputStream& stream) override;
    using CDataSet::load;

    // The body from any input stream (a font reads its set this way).
    [[nodiscard]] CErrorChain* loadBody(CInputStream& stream);
    // Deletes the images (last slot first), the names and the atlas.
    void clear();

    CImageTexture* getTexture(std::int32_t index) override { return mAtlas ? mAtlas->getTexture(index) : nullptr; }
    void registerLayer(CImageLayerData* layer) override;

    // The first slot of a named range; 0 for a name the set lacks (logging "Range not found <name>"
    // unless the name is empty).
    std::int32_t findRange(const CFlexString& name) const;
    const CTreeMap<CFlexString, SRange>& getNames() const { return mNames; }
    void setRange(const CFlexString& name, std::int32_t first, std::int32_t last);

    // Slots 0..getImageCount() - 1; a slot may be null.
    int getImageCount() const { return mImages.count(); }
    CImage* getImage(std::int32_t slot) const
    {
        return slot >= 0 && slot < mImages.count() ? mImages[slot] : nullptr;
    }
    // A new empty image in the slot (replacing and deleting the one there).
    CImage* addImage(std::int32_t slot);
    CAreaFitter* getAtlas() const { return mAtlas; }

protected:
    // Swaps the whole content with other's (a load builds into a scratch set and swaps on success).
    void swapContent(CImageSet& other);

private:
    [[nodiscard]] CErrorChain* checkLayerTextures() const;

    COwnedArray<CImage> mImages;           // by slot; owned
    CTreeMap<CFlexString, SRange> mNames;  // named ranges
    CAreaFitter* mAtlas = nullptr;         // owned, or null without an atlas
};

} // namespace qlx
