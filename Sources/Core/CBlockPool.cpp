// Placeholder until the size-class pools are in: every block comes from the C heap.
#include "Core/CBlockPool.h"

#include <cstdlib>

namespace qlx {

void* poolAlloc(std::size_t byteCount) { return std::aligned_alloc(16, (byteCount + 15) & ~std::size_t(15)); }
void freeBlock(void* block) { std::free(block); }
void* reallocBlock(void* block, std::size_t byteCount) { return std::realloc(block, byteCount); }
void* allocateBlock(std::size_t byteCount) { return poolAlloc(byteCount); }

} // namespace qlx
