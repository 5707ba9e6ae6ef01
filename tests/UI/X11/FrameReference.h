// A frame as pixman draws it from its image set's pixels, for the screenshots of framed controls:
// the centre filled with the colour's entry at the bottom-right corner's tone, then the nine pieces
// (edges tiled along their side, corners at theirs) composited OVER at the rectangles the frame
// solved, each pixel of a piece its colour's entry at the pixel's tone with the pixel's alpha times
// the colour's opacity. The pieces' pixels are read from the set's atlas at the set's own scale, so
// the window must be shown at that scale.
#pragma once

#include "Other/Colour/CColor.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageSet.h"
#include "Other/Image/CImageTexture.h"
#include "UI/Controls/CFrame.h"
#include "UI/Views/CDrawRect.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qlx::test {

// The premultiplied pixman colour of the table's entry at coverage alpha (0..1).
inline uint32_t premultiplied(const CColor& colour, int entry, double alpha)
{
    const uint8_t* bgra = colour.getTable() + 4 * std::clamp(entry, 0, 255);
    const double a = alpha * colour.getOpacity();
    const auto channel = [a](uint8_t value) { return uint32_t(value * a + 0.5); };
    return uint32_t(a * 255 + 0.5) << 24 | channel(bgra[2]) << 16 | channel(bgra[1]) << 8 | channel(bgra[0]);
}

// The image's first layer as a pixman picture of its box (the pixels at the layer's offset inside
// it), tinted with colour; null (and a failed test) when its pixels are not in the atlas.
inline pixman_image_t* imagePicture(const CImageSet& set, const CImage& image, const CColor& colour,
                                    std::vector<uint32_t>& pixels, int& width, int& height)
{
    const CImageLayer* layer = image.getLayerCount() > 0 ? image.getLayer(0) : nullptr;
    CImageTexture* texture = layer ? const_cast<CImageSet&>(set).getTexture(layer->mTextureIndex) : nullptr;
    EXPECT_TRUE(texture && layer->mBytesPerPixel == 2) << "a tone layer in the atlas";
    if (!texture || layer->mBytesPerPixel != 2)
        return nullptr;
    width = layer->mWidth + layer->mExtraWidth;
    height = layer->mHeight + layer->mExtraHeight;
    pixels.assign(size_t(width) * height, 0);
    for (int y = 0; y < layer->mHeight; ++y)
        for (int x = 0; x < layer->mWidth; ++x) {
            const uint8_t* pixel =
                texture->getPixels() + (size_t(layer->mTextureY + y) * texture->getWidth() + layer->mTextureX + x) * 2;
            const int boxX = x + layer->mX, boxY = y + layer->mY;
            if (boxX >= 0 && boxX < width && boxY >= 0 && boxY < height)
                pixels[size_t(boxY) * width + boxX] = premultiplied(colour, pixel[0], pixel[1] / 255.0);
        }
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels.data(), width * 4);
}

// The frame's pieces from the images of range (its first image number) of set, in colour.
inline void drawFrameReference(pixman_image_t* target, const CFrame& frame, const CImageSet& set, int range,
                               const CColor& colour)
{
    // Images of the pieces, [column][row], as the frame's grid numbers them.
    constexpr int kPieceImage[CFrame::kColumns][CFrame::kRows] = {{6, 1, 4}, {3, 8, 0}, {7, 2, 5}, {3, -1, -1}};
    const auto pieceRect = [&](int column, int row) -> const CDrawRect& {
        return *frame.mDrawRects[frame.getPieceRect(column, row)];
    };
    const CImage* corner = set.getImage(range + 5);
    ASSERT_TRUE(corner && corner->getLayerCount() > 0);
    const CDrawRect& centre = pieceRect(1, 1);
    pixman_color_t fill{};
    const uint32_t ground = premultiplied(colour, int(corner->getLayer(0)->mTone), 1.0);
    fill = {uint16_t((ground >> 16 & 255) * 257), uint16_t((ground >> 8 & 255) * 257), uint16_t((ground & 255) * 257),
            uint16_t((ground >> 24) * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&fill);
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, centre.fullX, centre.fullY,
                             centre.fullWidth, centre.fullHeight);
    pixman_image_unref(solid);
    for (int column = 0; column < CFrame::kColumns; ++column)
        for (int row = 0; row < CFrame::kRows; ++row) {
            if (kPieceImage[column][row] < 0 || (column == 1 && row == 1))
                continue;
            const CDrawRect& rect = pieceRect(column, row);
            const CImage* image = set.getImage(range + kPieceImage[column][row]);
            if (!image || rect.fullWidth <= 0 || rect.fullHeight <= 0)
                continue;
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            pixman_image_t* piece = imagePicture(set, *image, colour, pixels, width, height);
            if (!piece)
                continue;
            // Corners and edges sit at their own side of the rectangle; the middle ones repeat along it.
            const bool isTiledX = column == 1 || column == 3, isTiledY = row == 1;
            const int x = column == 2 ? rect.fullX + rect.fullWidth - width : rect.fullX;
            const int y = row == 2 ? rect.fullY + rect.fullHeight - height : rect.fullY;
            const int left = std::max(rect.fullX, x), top = std::max(rect.fullY, y);
            const int right = isTiledX ? rect.fullX + rect.fullWidth : std::min(rect.fullX + rect.fullWidth, x + width);
            const int bottom = isTiledY ? rect.fullY + rect.fullHeight : std::min(rect.fullY + rect.fullHeight, y + height);
            pixman_image_set_repeat(piece, PIXMAN_REPEAT_NORMAL);
            if (right > left && bottom > top)
                pixman_image_composite32(PIXMAN_OP_OVER, piece, nullptr, target, left - x, top - y, 0, 0, left, top,
                                         right - left, bottom - top);
            pixman_image_unref(piece);
        }
}

} // namespace qlx::test
