/*
 * Keeps images by slot together with named slot ranges and a shared atlas, and reads and writes
 * them as one stream. Both directions use the same order: version, ranges, atlas flag, atlas if
 * flagged, then the images, each after its slot number. Loading sets the old content aside, fills
 * the emptied set and checks the layers against the atlas last; a failure on the way brings the
 * old content back. Saving packs the atlas before it writes anything, because packing gives the
 * layers their texture index and position.
 */
#include "Other/Image/CImageSet.h"

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CPosInputStream.h"
#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"

#include <utility>

namespace qlx {

CImageSet::~CImageSet() { clear(); }

void CImageSet::clear()
{
    mImages.clear();
    mNames.clear();
    delete mAtlas;
    // Null again, so that the destructor's clear does not delete the atlas twice and registerLayer
    // can start a new one.
    mAtlas = nullptr;
}

void CImageSet::swapContent(CImageSet& other)
{
    // The images are not told of the swap: their texture provider stays the set that created them,
    // so content left in another set must not outlive its creator.
    std::swap(mImages, other.mImages);
    std::swap(mNames, other.mNames);
    std::swap(mAtlas, other.mAtlas);
}

CErrorChain* CImageSet::load(CPosInputStream& stream)
{
    if (CErrorChain* error = loadBody(stream))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CImageSet::loadBody(CInputStream& stream)
{
    // The previous content waits aside and comes back when the new one fails. The images keep
    // pointing at this set as their texture provider either way.
    CImageSet previous;
    // This set is empty from here on. After a successful load the old content is deleted with
    // previous on return, so pointers to earlier images, layers and textures end there.
    swapContent(previous);
    CErrorChain* error = nullptr;
    std::uint32_t version = 0;
    std::int32_t rangeCount = 0;
    // Once error is set, the later steps are skipped one after another, so a failure at any point
    // reaches the single restore at the end.
    if ((error = stream.read32(version))) {
        error = QLX_PASS(error);
    } else if (version != kVersion) {
        error = QLX_ERROR("@qlxstr_CImageSet_load_BadVersion Image-set version %1 is not supported (1 expected).", version);
    } else if ((error = stream.read32(rangeCount))) {
        error = QLX_PASS(error);
    } else if (rangeCount < 0) {
        error = QLX_ERROR("@qlxstr_CImageSet_load_BadRangeCount Range count %1 is negative.", rangeCount);
    }
    for (int index = 0; !error && index < rangeCount; ++index) {
        CFlexString name;
        SRange range;
        // The range enters the map only after all three reads succeed. A name that occurs twice
        // keeps the range read last.
        if ((error = stream.readString(name)) || (error = stream.read32(range.first)) || (error = stream.read32(range.last)))
            error = QLX_PASS(error);
        else
            mNames.findOrInsert(name)->value = range;
    }
    std::uint16_t atlasFlag = 0;
    if (!error && (error = stream.read16(atlasFlag)))
        error = QLX_PASS(error);
    if (!error && atlasFlag) {
        mAtlas = new CAreaFitter();
        if ((error = mAtlas->load(stream)))
            error = QLX_PASS(error);
    }
    std::int32_t imageCount = 0;
    if (!error && (error = stream.read32(imageCount)))
        error = QLX_PASS(error);
    if (!error && imageCount < 0)
        error = QLX_ERROR("@qlxstr_CImageSet_load_BadImageCount Image count %1 is negative.", imageCount);
    // The slot comes from the stream, so it is bounded before addImage, which grows the array to
    // whatever slot it is given. A slot that occurs twice keeps the later image.
    for (int index = 0; !error && index < imageCount; ++index) {
        std::int32_t slot = 0;
        if ((error = stream.read32(slot))) {
            error = QLX_PASS(error);
        } else if (slot < 0 || slot > kMaxSlot) {
            error = QLX_ERROR("@qlxstr_CImageSet_load_BadSlot Image slot %1 is outside 0 to %2.", slot, kMaxSlot);
        } else if ((error = addImage(slot)->load(stream))) {
            error = QLX_PASS(error);
        }
    }
    if (!error && (error = checkLayerTextures()))
        error = QLX_PASS(error);
    if (error) {
        clear();
        swapContent(previous);
    }
    return error;
}

// Layers with their own pixels need no atlas and are skipped. For the others the order of the
// tests matters: the texture must be known to exist before its format and size are read.
// CImageLayer::getScaled relies on the result, as it computes a source address from these fields
// without testing the rectangle itself.
CErrorChain* CImageSet::checkLayerTextures() const
{
    for (int slot = 0; slot < mImages.count(); ++slot) {
        const CImage* image = mImages[slot];
        for (int index = 0; image && index < image->getLayerCount(); ++index) {
            const CImageLayer& layer = *image->getLayer(index);
            if (layer.hasOwnPixels())
                continue;
            const CImageTexture* texture = mAtlas ? mAtlas->getTexture(layer.mTextureIndex) : nullptr;
            if (!texture)
                return QLX_ERROR("@qlxstr_CImageSet_load_MissingTexture Layer %1 of image %2 names texture %3, which the set lacks.",
                                 index, slot, layer.mTextureIndex);
            if (texture->getBytesPerPixel() != layer.mBytesPerPixel)
                return QLX_ERROR("@qlxstr_CImageSet_load_TextureFormat Layer %1 of image %2 has %3 bytes per pixel, its texture %4.",
                                 index, slot, layer.mBytesPerPixel, texture->getBytesPerPixel());
            if (!texture->contains(layer.mTextureX, layer.mTextureY, layer.mWidth, layer.mHeight))
                return QLX_ERROR("@qlxstr_CImageSet_load_OutsideTexture Layer %1 of image %2 lies outside its texture of %3 x %4 pixels.",
                                 index, slot, texture->getWidth(), texture->getHeight());
        }
    }
    return nullptr;
}

CErrorChain* CImageSet::save(COutputStream& stream)
{
    if (mAtlas)
        if (CErrorChain* error = mAtlas->fitAreas())
            return QLX_PASS(error);
    const std::uint32_t version = kVersion;
    const std::int32_t rangeCount = mNames.count();
    if (CErrorChain* error = stream.write(&version, sizeof version))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.write(&rangeCount, sizeof rangeCount))
        return QLX_PASS(error);
    for (const auto& range : mNames) {
        if (CErrorChain* error = stream.writeString(range.key))
            return QLX_PASS(error);
        if (CErrorChain* error = stream.write(&range.value.first, sizeof range.value.first))
            return QLX_PASS(error);
        if (CErrorChain* error = stream.write(&range.value.last, sizeof range.value.last))
            return QLX_PASS(error);
    }
    const std::uint16_t atlasFlag = mAtlas ? 1 : 0;
    if (CErrorChain* error = stream.write(&atlasFlag, sizeof atlasFlag))
        return QLX_PASS(error);
    if (mAtlas)
        if (CErrorChain* error = mAtlas->save(stream))
            return QLX_PASS(error);
    // Empty slots are not written, so the count covers the non-null images and each carries its
    // slot. With images in slots 0 and 5 alone, the array has 6 places but the stream says 2.
    std::int32_t imageCount = 0;
    for (const CImage* image : mImages)
        imageCount += image != nullptr;
    if (CErrorChain* error = stream.write(&imageCount, sizeof imageCount))
        return QLX_PASS(error);
    for (std::int32_t slot = 0; slot < mImages.count(); ++slot) {
        if (!mImages[slot])
            continue;
        if (CErrorChain* error = stream.write(&slot, sizeof slot))
            return QLX_PASS(error);
        if (CErrorChain* error = mImages[slot]->save(stream))
            return QLX_PASS(error);
    }
    return nullptr;
}

void CImageSet::registerLayer(CImageLayerData* layer)
{
    if (!mAtlas)
        mAtlas = new CAreaFitter();
    mAtlas->registerLayer(layer);
}

// A result of 0 is also the first slot of a range that starts there, so the return value alone
// does not tell a caller that the name is missing.
std::int32_t CImageSet::findRange(const CFlexString& name) const
{
    if (const auto* node = mNames.find(name))
        return node->value.first;
    if (!name.isEmpty())
        writeDebugLog((std::string(datafault::kRangeNotFound) + " <" + name.toLowBytes() + ">").c_str());
    return 0;
}

void CImageSet::setRange(const CFlexString& name, std::int32_t first, std::int32_t last)
{
    mNames.findOrInsert(name)->value = {first, last};
}

// The slot must not be negative; loadBody tests that before calling.
CImage* CImageSet::addImage(std::int32_t slot)
{
    if (slot >= mImages.count())
        mImages.setCount(slot + 1);
    CImage* image = new CImage(this);
    // The assignment below merely overwrites the pointer, so the image it replaces has to be
    // deleted here.
    if (CImage* old = mImages[slot])
        delete old;
    mImages.slots()[slot] = image;
    return image;
}

} // namespace qlx
