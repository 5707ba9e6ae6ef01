#pragma once

// Opens and closes a region of a file whose functions are compiled for a wider processor than
// the library's baseline (features: a string such as "avx2,fma"); the caller checks the processor
// before it runs them. Include headers of the standard library before the region opens, so that
// they keep the baseline target.

#define ZTV_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define ZTV_TARGET_REGION_BEGIN(features)                                                                                \
    ZTV_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define ZTV_TARGET_REGION_END ZTV_PRAGMA(clang attribute pop)
#else
#define ZTV_TARGET_REGION_BEGIN(features) ZTV_PRAGMA(GCC push_options) ZTV_PRAGMA(GCC target(features))
#define ZTV_TARGET_REGION_END ZTV_PRAGMA(GCC pop_options)
#endif
