// For the X11 window backend: the images of bitmap surfaces (BitmapSurface.h) on the X display.
#pragma once

#include "Platform/NativeWindow.h"

#include <memory>

namespace qlx {

// An image of width x height for the drawables of the open display; ENXIO without one.
[[nodiscard]] CSystemError createDisplaySurfaceImage(int32_t width, int32_t height, std::unique_ptr<ISurfaceImage>& made,
                                                     ESurfaceStage& failedStage);

} // namespace qlx
