// Object trees: building a tree of 20 000 objects with 100 000 attributes the way the data-set
// builder does (addChild, attributes with queued handlers, init, postInit, initChilds), its memory
// per object, and path lookups in it (absolute full names, relative paths, names of missing objects).
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "HeapUsage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlx;

constexpr int kBranchCount = 100;
constexpr int kLeavesPerBranch = 199; // 100 branches + 19 900 leaves = 20 000 objects below the root
// The + 1 counts the branch itself: 100 * (199 + 1) = 20 000. The root is not included.
constexpr int kObjectCount = kBranchCount * (kLeavesPerBranch + 1);
constexpr int kAttributesPerObject = 5;

// Typical attribute texts of a data set: numbers, switches, names and colours.
const char* const kAttributeNames[kAttributesPerObject] = {"x", "width", "is-hidden", "caption", "color"};
// Paired by index with kAttributeNames, so "x" gets "12" and "color" gets "#FF8040". Both arrays
// must keep the same order.
const char* const kAttributeValues[kAttributesPerObject] = {"12", "240", "true", "Output file", "#FF8040"};

void setUpObjectModel()
{
    // Each benchmark function calls this, and the library may run a function several times, so the
    // flag keeps the registration and the shared object to one per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    if (CErrorChain* error = registry.registerCreator("core:object", CObject::create, CObject::registerHandlers))
        discardError(error);
    CObject* shared = new CObject; // trees completed while it exists stay writable, as in the program
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
}

// One object as the builder makes it; aborts the benchmark on an error.
CObject* buildObject(benchmark::State& state, CObject& parent, const CFlexString& name)
{
    // Static, so the tag string is made once and not for each of the 20 000 objects.
    static const CFlexString tag = "core:object";
    CObject* child = nullptr;
    CErrorChain* error = parent.addChild(child, tag, name, false);
    // The first error ends the loop and also skips init, postInit and initChilds, since each step
    // runs only if the ones before it succeeded.
    for (int index = 0; !error && index < kAttributesPerObject; ++index)
        error = child->setAttrText(kAttributeNames[index], kAttributeValues[index], false);
    if (!error)
        error = child->init();
    if (!error)
        error = child->postInit();
    if (!error)
        error = child->initChilds();
    if (error) {
        state.SkipWithError(takeErrorText(error).toUtf8().c_str());
        return nullptr;
    }
    // Reached only after all the steps have succeeded, so a partly built object is never marked as
    // loaded.
    child->markLoaded();
    return child;
}

CObject* buildTree(benchmark::State& state)
{
    // The caller owns the root and must pass it to CObject::destroyObject.
    CObject* root = new CObject;
    CObject::makeRoot(*root);
    const CFlexString leafName = "row"; // numbered row, row#1, ... under each branch
    for (int branchIndex = 0; branchIndex < kBranchCount; ++branchIndex) {
        CObject* branch = buildObject(state, *root, ("panel-" + std::to_string(branchIndex)).c_str());
        // A null branch skips its leaves, and a failed leaf ends only this inner loop. The tree is
        // returned even if it is incomplete, so that the caller can still destroy it.
        for (int leafIndex = 0; branch && leafIndex < kLeavesPerBranch; ++leafIndex)
            if (!buildObject(state, *branch, leafName))
                break;
    }
    return root;
}

void printConfiguration()
{
#ifdef __OPTIMIZE__
    const char* optimisation = "optimised";
#else
    const char* optimisation = "unoptimised";
#endif
#ifdef NDEBUG
    const char* asserts = "off";
#else
    const char* asserts = "on";
#endif
    std::printf("object tree: %d objects below the root, %d attributes each; %s build, asserts %s\n", kObjectCount,
                kAttributesPerObject, optimisation, asserts);
}

// Heap growth per object for the process's first tree, before the pools hold freed blocks of
// earlier trees (the benchmark runs its function more than once).
double firstTreeBytesPerObject(benchmark::State& state)
{
    // The lambda runs on the first call only, and later calls return the stored figure. It
    // therefore has to run before any other tree is built.
    static const double bytesPerObject = [&state] {
        const std::size_t before = mallocBytesInUse();
        CObject* first = buildTree(state);
        // The heap is read while the tree is still alive. The root's own bytes are counted too,
        // but spread over 20 000 objects they hardly matter.
        const double bytes = double(mallocBytesInUse() - before) / kObjectCount;
        CObject::destroyObject(first);
        return bytes;
    }();
    return bytesPerObject;
}

void BM_BuildTree(benchmark::State& state)
{
    setUpObjectModel();
    // Must stay ahead of the loop below, whose trees would leave freed blocks behind and make the
    // growth look smaller.
    const double bytesPerObject = firstTreeBytesPerObject(state);

    for (auto _ : state) {
        CObject* root = buildTree(state);
        // Only building is timed here. BM_DestroyTree does the reverse and pauses while it builds.
        state.PauseTiming();
        CObject::destroyObject(root);
        state.ResumeTiming();
    }
    // Counted in objects, so the reported rate is objects per second and not trees per second.
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["bytes/object"] = bytesPerObject;
    state.SetLabel("objects built");
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_DestroyTree(benchmark::State& state)
{
    setUpObjectModel();
    for (auto _ : state) {
        state.PauseTiming();
        CObject* root = buildTree(state);
        state.ResumeTiming();
        CObject::destroyObject(root);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetLabel("objects destroyed");
}
BENCHMARK(BM_DestroyTree)->Unit(benchmark::kMillisecond);

// Lookups over a fixed, seeded selection of leaves.
class LookupFixture {
public:
    // Needs setUpObjectModel to have run, because buildTree creates its objects through the
    // registered tag.
    explicit LookupFixture(benchmark::State& state) : mRoot(buildTree(state))
    {
        std::mt19937 random(20240611u);
        std::uniform_int_distribution<int> branch(0, kBranchCount - 1);
        std::uniform_int_distribution<int> leaf(0, kLeavesPerBranch - 1);
        // 1024 is a power of two, which lets the benchmarks wrap their index with & 1023 instead
        // of a division. Change both together.
        for (int index = 0; index < 1024; ++index) {
            const std::string branchName = "panel-" + std::to_string(branch(random));
            const int leafNumber = leaf(random);
            // The first leaf of a branch keeps the plain name and the others are numbered from 1,
            // so 0 gives "row", 5 gives "row#5" and the last is "row#198".
            const std::string leafName = leafNumber == 0 ? "row" : "row#" + std::to_string(leafNumber);
            absolutePaths.emplace_back((branchName + "." + leafName).c_str());
            relativePaths.emplace_back(("^^" + branchName + "." + leafName).c_str());
            // The branch exists but has no child "gone", as in "panel-7.gone.row#5", so the path
            // breaks off at its second name.
            missingPaths.emplace_back((branchName + ".gone." + leafName).c_str());
        }
        // A leaf two levels below the root, which is why the relative paths start with two ^
        // signs: one step to panel-0, one more to the root.
        start = mRoot->findObject("panel-0.row");
    }
    ~LookupFixture() { CObject::destroyObject(mRoot); }

    std::vector<CFlexString> absolutePaths;
    std::vector<CFlexString> relativePaths; // up to the root and down again
    std::vector<CFlexString> missingPaths;
    // Points into the tree that mRoot owns, so it is not freed separately and must not be used
    // after the fixture is gone.
    CObject* start = nullptr;

private:
    CObject* mRoot;
};

void BM_FindObject(benchmark::State& state)
{
    setUpObjectModel();
    LookupFixture fixture(state);
    // Argument 1 selects the relative paths and 0 the full names. Both are looked up from the same
    // leaf.
    const std::vector<CFlexString>& paths = state.range(0) ? fixture.relativePaths : fixture.absolutePaths;
    std::size_t index = 0;
    for (auto _ : state) {
        CObject* found = fixture.start->findObject(paths[index++ & 1023]);
        if (!found)
            state.SkipWithError("path not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "relative paths (^^panel-n.row#m)" : "full names (panel-n.row#m)");
}
BENCHMARK(BM_FindObject)->ArgName("relative")->Arg(0)->Arg(1);

void BM_ResolveMissing(benchmark::State& state)
{
    setUpObjectModel();
    LookupFixture fixture(state);
    // Declared outside the loop so that one string object receives all the results.
    CFlexString fullName;
    std::size_t index = 0;
    for (auto _ : state) {
        fixture.start->resolveFullName(fullName, fixture.missingPaths[index++ & 1023]);
        // Using the result keeps the compiler from dropping the call. A missing object is the
        // expected case here, so nothing is checked.
        benchmark::DoNotOptimize(fullName.length());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("full names of missing objects");
}
BENCHMARK(BM_ResolveMissing);

} // namespace

int main(int argc, char** argv)
{
    printConfiguration();
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows, so whatever is left is unknown.
    // Stopping here keeps a mistyped option from starting a full run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
