// The pooled allocator against the C heap (glibc malloc/free) for small blocks of mixed sizes,
// allocated and freed in batches, on 1, 4 and 8 threads at once. Batches of 16 and 256 blocks stay
// within a thread's magazines; batches of 4096 pass most blocks through the shared lists.
#include "Core/Memory/CBlockPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct PooledAllocator {
    static void* allocate(std::size_t byteCount) { return qlx::poolAlloc(byteCount); }
    static void release(void* block) { qlx::freeBlock(block); }
};

struct HeapAllocator {
    static void* allocate(std::size_t byteCount) { return std::malloc(byteCount); }
    static void release(void* block) { std::free(block); }
};

// Sizes from 16 to 256 bytes, the same sequence for every run; each thread starts elsewhere in it.
std::vector<std::size_t> batchSizes(std::size_t count, int threadIndex)
{
    std::mt19937 random(20240611u + unsigned(threadIndex));
    std::uniform_int_distribution<std::size_t> size(16, 256);
    std::vector<std::size_t> sizes(count);
    for (std::size_t& byteCount : sizes)
        byteCount = size(random);
    return sizes;
}

// One iteration allocates a batch of blocks (writing to each), then frees them all.
template <class Allocator>
void smallBlockBatches(benchmark::State& state)
{
    const std::size_t batchCount = std::size_t(state.range(0));
    const std::vector<std::size_t> sizes = batchSizes(batchCount, state.thread_index());
    std::vector<void*> blocks(batchCount);
    for (auto _ : state) {
        for (std::size_t index = 0; index < batchCount; ++index) {
            blocks[index] = Allocator::allocate(sizes[index]);
            *static_cast<volatile char*>(blocks[index]) = char(index);
        }
        for (void* block : blocks)
            Allocator::release(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * batchCount));
    state.SetLabel("allocations+frees, 16-256 bytes");
}

void configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("batch")->Arg(16)->Arg(256)->Arg(4096);
    benchmark->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
}

BENCHMARK_TEMPLATE(smallBlockBatches, PooledAllocator)->Apply(configure);
BENCHMARK_TEMPLATE(smallBlockBatches, HeapAllocator)->Apply(configure);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("blocks", "16-256 bytes, uniform, fixed seed per thread");
    benchmark::AddCustomContext("pool mode", qlx::kPoolsUseMalloc ? "malloc per block" : "size-class pools");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
