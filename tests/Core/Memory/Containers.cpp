/*
 * Pins down the exact behaviour of the containers: when storage grows, when it leaves the object
 * for the heap, who deletes owned items, and how the tree map keeps its order and balance. The
 * array tests append, shrink, copy and move, comparing capacities with literal growth steps, so a
 * changed growth rule shows up here first. The map tests share helpers that walk the nodes and
 * check colours, parent links, key ranges and the count after changes. Several tests also keep
 * node addresses, because a node must stay where it is until its own key is erased.
 */
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

using qlx::CFlexString;
using qlx::CInlineArray;
using qlx::CInlineBuf;
using qlx::COwnedArray;
using qlx::CTreeMap;

namespace {

// Sixteen bytes wide, so four of them fill 64 bytes exactly; this probes the inline limit at its
// very edge.
struct Record16 {
    std::int64_t id;
    std::int64_t value;
};

// The capacities seen while appending count elements one at a time, and the last capacity that
// was still inline.
template <class T>
void growByAppending(int count, std::vector<int>& capacities, int& lastInlineCapacity)
{
    // The array starts with capacity 0, so the first add already records a step, 1. The caller
    // passes capacities in empty, since its last entry is what each new capacity is compared with.
    CInlineArray<T> array;
    lastInlineCapacity = 0;
    for (int i = 0; i < count; ++i) {
        array.add();
        if (capacities.empty() || capacities.back() != array.capacity())
            capacities.push_back(array.capacity());
        // Overwritten on each pass that is still inline, so the value left at the end is the
        // largest inline step. It stays 0 if the elements were never inline.
        if (array.isInline())
            lastInlineCapacity = array.capacity();
    }
}

// An owned item that reports its deletion.
struct Tracked : qlx::CPooled {
    // Keeps a reference to the caller's vector, which must therefore outlive every item that
    // reports into it.
    Tracked(int id, std::vector<int>& deleted) : id(id), deleted(deleted) {}
    virtual ~Tracked() { deleted.push_back(id); }
    int id;
    std::vector<int>& deleted;
};

} // namespace

// Runs one growth sequence over four element sizes. The steps follow n + n * 10 / 16 + 1 in whole
// numbers: 12 gives 12 + 7 + 1 = 20. The inline limits agree with 64 bytes of storage in the
// object: seven pointers take 56 bytes on a 64-bit platform, while twelve would take 96.
TEST(InlineArray, GrowthStepsAndTheMoveToTheHeap)
{
    const std::vector<int> steps = {1, 2, 4, 7, 12, 20, 33, 54, 88, 144};
    const struct {
        const char* name;
        void (*grow)(int, std::vector<int>&, int&);
        int lastInlineCapacity;
    } cases[] = {
        {"pointers", growByAppending<void*>, 7},
        {"four-byte values", growByAppending<std::int32_t>, 12},
        {"16-byte records", growByAppending<Record16>, 4},
        {"bytes", growByAppending<std::uint8_t>, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> capacities;
        int lastInline = 0;
        // The step from 88 to 144 comes with the 89th element, and 144 elements fill it exactly.
        // One more append would add a step that the expected list does not have.
        c.grow(144, capacities, lastInline);
        EXPECT_EQ(capacities, steps);
        EXPECT_EQ(lastInline, c.lastInlineCapacity);
    }

    // The eighth pointer moves the elements to a block of 12, unchanged.
    CInlineArray<void*> pointers;
    // Counting from 1 keeps null out of the array, so the search for nullptr below has to fail.
    for (std::intptr_t i = 1; i <= 7; ++i)
        pointers.append(reinterpret_cast<void*>(i * 16));
    EXPECT_TRUE(pointers.isInline());
    EXPECT_EQ(pointers.capacity(), 7);
    pointers.append(reinterpret_cast<void*>(8 * 16));
    EXPECT_FALSE(pointers.isInline());
    EXPECT_EQ(pointers.capacity(), 12);
    for (std::intptr_t i = 1; i <= 8; ++i)
        EXPECT_EQ(pointers[int(i - 1)], reinterpret_cast<void*>(i * 16));
    EXPECT_EQ(pointers.indexOf(reinterpret_cast<void*>(5 * 16)), 4);
    EXPECT_EQ(pointers.indexOf(nullptr), -1);
}

TEST(InlineArray, EnsureCapacitySetCapacityRemoveAtAndAssign)
{
    CInlineArray<int> array;
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.data(), nullptr);
    // Walks the growth steps to the first one that is large enough, 1, 2, 4, 7, 12, instead of
    // reserving exactly 10. The count stays 0, as only storage is made.
    array.ensureCapacity(10);
    EXPECT_EQ(array.capacity(), 12);
    EXPECT_EQ(array.count(), 0);
    array.ensureCapacity(12);
    EXPECT_EQ(array.capacity(), 12);
    array.ensureCapacity(13); // 12 -> 20
    EXPECT_EQ(array.capacity(), 20);

    for (int i = 0; i < 5; ++i)
        array.append(i * 10);
    array.removeAt(1);
    array.removeAt(3); // the last one
    // From 0, 10, 20, 30, 40 the first removal leaves 0, 20, 30, 40; index 3 is then the 40, which
    // has nothing behind it to shift.
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{0, 20, 30}));

    // An element of the array itself may be appended while the array grows.
    CInlineArray<int> self;
    // The argument below refers into the array's own storage. If growth released that storage
    // before the value was read, something other than 7 could be appended.
    self.append(7);
    for (int i = 0; i < 20; ++i)
        self.append(self[0]);
    EXPECT_EQ(self.indexOf(0), -1);

    // Heap storage stays on the heap when it shrinks, and the count follows the capacity down.
    array.setCapacity(2);
    // Two ints would fit in the object again, but a shrinking array does not move back inline.
    EXPECT_EQ(array.capacity(), 2);
    EXPECT_EQ(array.count(), 2);
    EXPECT_FALSE(array.isInline());
    EXPECT_EQ(array[1], 20);

    CInlineArray<int> copy;
    copy.assign(self); // count 21: growth steps 1, 2, 4, 7, 12, 20, 33
    EXPECT_EQ(copy.capacity(), 33);
    EXPECT_EQ(copy.count(), 21);
    // Writing to the copy shows that the two arrays share no storage.
    copy[0] = 99;
    EXPECT_EQ(self[0], 7);

    CInlineArray<int> moved(std::move(copy));
    EXPECT_EQ(moved.count(), 21);
    EXPECT_EQ(copy.count(), 0);
    // Raising the count from 21 to 23 exposes slots 21 and 22, which must read as zero and not as
    // leftover memory.
    moved.setCount(23);
    EXPECT_EQ(moved[22], 0);
}

// The limit is counted in bytes, not elements: 64 single bytes stay inline and 65 do not, just as
// 8 doubles (64 bytes) do and 9 (72 bytes) do not.
TEST(InlineBuf, AllocateResizeAndTakeOver)
{
    CInlineBuf<std::uint8_t> bytes;
    EXPECT_EQ(bytes.data(), nullptr);
    bytes.resize(64); // null data: set up inline
    EXPECT_TRUE(bytes.isInline());
    for (int i = 0; i < 64; ++i)
        bytes[i] = std::uint8_t(i);
    bytes.resize(65);
    EXPECT_FALSE(bytes.isInline());
    bytes.resize(3); // shrinking keeps the heap block
    EXPECT_FALSE(bytes.isInline());
    EXPECT_EQ(bytes[2], 2);

    // The source is still on the heap with 3 bytes, so this tells a copy that picks storage by
    // size from one that repeats the source's choice.
    CInlineBuf<std::uint8_t> copy(bytes);
    EXPECT_TRUE(copy.isInline()); // set up afresh for its size
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(copy[2], 2);

    CInlineBuf<std::uint8_t> taker;
    taker.allocate(200);
    taker.takeOver(bytes); // frees its own block, takes the other's
    EXPECT_EQ(taker.size(), 3);
    EXPECT_EQ(taker[1], 1);
    EXPECT_EQ(bytes.size(), 0);
    EXPECT_EQ(bytes.data(), nullptr);

    // Two bytes lie inside the small object itself, so there is no block whose pointer could be
    // handed over. The taker also has to leave the heap block it got from the previous step.
    CInlineBuf<std::uint8_t> small;
    small.allocate(2);
    small[0] = 42;
    taker.takeOver(small); // inline bytes are copied into the taker's own storage
    EXPECT_TRUE(taker.isInline());
    EXPECT_EQ(taker[0], 42);
    EXPECT_EQ(small.data(), nullptr);

    CInlineBuf<double> doubles;
    doubles.allocate(8);
    EXPECT_TRUE(doubles.isInline());
    doubles.allocate(9);
    EXPECT_FALSE(doubles.isInline());
}

// Follows the order of deletions through the ids that the items push into the vector. The inner
// scope ends the array's life before the last check, while the vector is still alive.
TEST(OwnedArray, DeletesItsItems)
{
    std::vector<int> deleted;
    {
        COwnedArray<Tracked> items;
        for (int id = 1; id <= 3; ++id)
            items.addNew(id, deleted);
        items.removeAt(0);
        EXPECT_EQ(deleted, (std::vector<int>{1}));
        ASSERT_EQ(items.count(), 2);
        EXPECT_EQ(items[0]->id, 2);
        EXPECT_EQ(items[1]->id, 3);

        // The slots now become 2, 3, null, 4, 5 by id. Cutting the count to 4 therefore deletes
        // only id 5, and the null slot stays in the middle for the destructor to step over.
        items.append(nullptr);
        items.append(new Tracked(4, deleted));
        items.append(new Tracked(5, deleted));
        items.setCount(4); // deletes the fifth
        EXPECT_EQ(deleted, (std::vector<int>{1, 5}));
        items.setCount(6); // two null slots
        EXPECT_EQ(items[5], nullptr);
    }
    // The rest from the last slot to the first, null slots skipped.
    EXPECT_EQ(deleted, (std::vector<int>{1, 5, 4, 3, 2}));
}

// Items match by their characters, whatever width they are stored in, and a copied list owns new
// strings that keep the width of the originals.
TEST(OwnedArray, StringListsCopyAndSearchAcrossWidths)
{
    COwnedArray<CFlexString> list;
    list.addNew("alpha");
    list.addNew(u"beta");
    // The 8-bit byte E9 stands for the character U+00E9, which is why the UTF-16 search below
    // finds this item.
    list.addCopy(CFlexString("\xE9t\xE9"));
    list.addNew();
    EXPECT_EQ(list.indexOf("beta"), 1); // a UTF-16 item equals the 8-bit text
    EXPECT_EQ(list.indexOf(CFlexString(u"\u00E9t\u00E9")), 2);
    EXPECT_EQ(list.indexOf(""), 3);
    EXPECT_EQ(list.indexOf("gamma"), -1);
    EXPECT_TRUE(list[1]->isWide());

    // A null slot has no string to clone, so the copy must carry it over as null and still count
    // it.
    list.append(nullptr);
    COwnedArray<CFlexString> copy(list); // storage for exactly the count
    EXPECT_EQ(copy.capacity(), 5);
    EXPECT_EQ(copy[4], nullptr);
    copy[0]->appendChars("!");
    EXPECT_EQ(*list[0], "alpha");
    EXPECT_NE(copy[1], list[1]);
    EXPECT_EQ(*copy[1], "beta");
    EXPECT_TRUE(copy[1]->isWide());

    COwnedArray<CFlexString> assigned;
    // Gives the target an item of its own, so the assignment has to replace content and not just
    // fill an empty list.
    assigned.addNew("old");
    assigned = list; // growth steps to the count: 1, 2, 4, 7
    EXPECT_EQ(assigned.capacity(), 7);
    EXPECT_EQ(assigned.count(), 5);
    EXPECT_EQ(*assigned[2], "\xE9t\xE9");

    COwnedArray<CFlexString> taken(std::move(assigned));
    EXPECT_EQ(taken.count(), 5);
    EXPECT_EQ(assigned.count(), 0);
}

TEST(TreeMap, OrderAndLookup)
{
    CTreeMap<CFlexString, int> map;
    EXPECT_EQ(map.first(), nullptr);
    EXPECT_TRUE(map.begin() == map.end());

    map.findOrInsert("b")->value = 2;
    map.findOrInsert("a")->value = 1;
    map.findOrInsert("c")->value = 3;
    // Kept as a node pointer so that the later lookups can be shown to return this very node and
    // not an equal one.
    auto* b = map.find("b");
    EXPECT_EQ(map.findOrInsert(CFlexString("b")), b);
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(map.findOrInsert(CFlexString(u"b")), b); // 8-bit and UTF-16 keys are one entry
    EXPECT_EQ(map.find(CFlexString(u"c"))->value, 3);
    EXPECT_EQ(map.find("d"), nullptr);
    EXPECT_EQ(map.count(), 3);

    std::string order;
    for (const auto& node : map)
        order += node.key.toUtf8();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(map.findOrInsert("new")->value, 0); // a new value is value-initialised
    EXPECT_FALSE(map.findOrInsert("new")->key.isWide());

    // Signed order is needed here: compared as unsigned numbers, -1 would come after 1.
    CTreeMap<int, int> integers;
    integers.findOrInsert(1);
    integers.findOrInsert(-1);
    EXPECT_EQ(integers.first()->key, -1);

    // The addresses belong to one array, so their order is defined. They go in as 2, 0, 1 and must
    // come out by address.
    int storage[3];
    CTreeMap<int*, int> pointers;
    pointers.findOrInsert(&storage[2]);
    pointers.findOrInsert(&storage[0]);
    pointers.findOrInsert(&storage[1]);
    std::vector<int*> addresses;
    for (const auto& node : pointers)
        addresses.push_back(node.key);
    EXPECT_EQ(addresses, (std::vector<int*>{&storage[0], &storage[1], &storage[2]}));

    CTreeMap<double, CFlexString> doubles;
    doubles.findOrInsert(2.5)->value = "x";
    doubles.findOrInsert(-0.5);
    EXPECT_EQ(doubles.first()->key, -0.5);
    EXPECT_EQ(doubles.find(2.5)->value, "x");
}

namespace {

using IntMap = CTreeMap<int, int>;
using Node = IntMap::Node;

// Checks the red-black rules and the links below node; returns the black height.
int checkSubtree(const Node* node, const Node* parent, const int* low, const int* high, int& nodeCount)
{
    // A missing child counts as a black leaf of height 1, so a single black node has height 2.
    if (!node)
        return 1;
    ++nodeCount;
    EXPECT_EQ(node->parent, parent);
    EXPECT_TRUE(node->colour == IntMap::kBlack || node->colour == IntMap::kRed);
    // The bounds come from the nearest ancestors on either side, so a key is also caught when it
    // suits its parent but lies in the wrong subtree further up. They are strict, which rules out
    // duplicate keys too.
    if (low) {
        EXPECT_GT(node->key, *low);
    }
    if (high) {
        EXPECT_LT(node->key, *high);
    }
    if (node->colour == IntMap::kRed) {
        EXPECT_FALSE(node->left && node->left->colour == IntMap::kRed) << "red-red at " << node->key;
        EXPECT_FALSE(node->right && node->right->colour == IntMap::kRed) << "red-red at " << node->key;
    }
    // Going left, this key becomes the upper bound and the lower one is passed on; going right, it
    // is the other way round.
    const int leftHeight = checkSubtree(node->left, node, low, &node->key, nodeCount);
    const int rightHeight = checkSubtree(node->right, node, &node->key, high, nodeCount);
    EXPECT_EQ(leftHeight, rightHeight) << "black heights differ at " << node->key;
    // Only black nodes add to the height. The left height stands for both sides, since a
    // difference has already been reported.
    return leftHeight + (node->colour == IntMap::kBlack ? 1 : 0);
}

// Checks the whole tree from the root, which must be black and have no parent. An empty map passes
// with no nodes and a count of 0. Comparing the nodes met with count() catches a counter that
// drifts from the links.
void checkTree(const IntMap& map)
{
    if (map.root()) {
        EXPECT_EQ(map.root()->colour, IntMap::kBlack);
    }
    int nodeCount = 0;
    checkSubtree(map.root(), nullptr, nullptr, nullptr, nodeCount);
    EXPECT_EQ(nodeCount, map.count());
}

// Same keys, colours and shape.
bool sameShape(const Node* a, const Node* b)
{
    // Two missing nodes match; one missing node against a present one does not.
    if (!a || !b)
        return a == b;
    return a->key == b->key && a->value == b->value && a->colour == b->colour && sameShape(a->left, b->left) &&
           sameShape(a->right, b->right);
}

} // namespace

// Plays the same random steps on the map and on a std::map that remembers each node's address. The
// fixed seed makes a failure repeatable.
TEST(TreeMap, RandomInsertAndEraseKeepTheInvariantsAndTheNodes)
{
    std::mt19937 random(20240611);
    IntMap map;
    std::map<int, Node*> expected; // key -> node address; the value is always key * 3
    for (int step = 0; step < 12000; ++step) {
        const int key = int(random() % 3000);
        // Three steps in five insert. The map therefore drifts towards the size where 0.6 of the
        // free keys balances 0.4 of the used ones, about 1800 of the 3000 keys, and both kinds of
        // step keep meeting present and absent keys.
        const bool insert = random() % 5 < 3;
        if (insert) {
            Node* node = map.findOrInsert(key);
            if (auto known = expected.find(key); known != expected.end()) {
                // Inserting a known key must hand back the existing node. Its value is not written
                // again, so the walk below would notice if the map had reset it.
                ASSERT_EQ(node, known->second);
            } else {
                node->value = key * 3;
                expected[key] = node;
            }
        } else if (auto known = expected.find(key); known != expected.end()) {
            map.erase(known->second);
            expected.erase(known);
        } else {
            ASSERT_FALSE(map.eraseKey(key));
        }
        // The full check visits every node, so it runs at every 400th step and then at each of the
        // last 99 steps.
        if (step % 400 == 0 || step > 11900) {
            checkTree(map);
            ASSERT_EQ(map.count(), int(expected.size()));
            auto next = expected.begin();
            for (auto& node : map) { // the in-order walk meets every node at its old address
                ASSERT_NE(next, expected.end());
                ASSERT_EQ(&node, next->second);
                ASSERT_EQ(node.value, node.key * 3);
                ++next;
            }
            ASSERT_EQ(next, expected.end());
        }
    }
    // Erasing while walking, through the successor that erase returns.
    for (Node* node = map.first(); node;)
        node = node->key % 2 ? map.erase(node) : IntMap::nextNode(node);
    // The walk above did not update expected, which still lists erased odd keys. Its node
    // addresses must not be followed from here on.
    checkTree(map);
    for (const auto& node : map)
        EXPECT_EQ(node.key % 2, 0);
}

// A node with two children is replaced in the tree by its successor. Callers hold node pointers,
// so the successor node itself has to be relinked; copying its key and value into the erased node
// would leave those pointers wrong.
TEST(TreeMap, EraseOfANodeWithTwoChildrenRelinksInsteadOfMovingKeys)
{
    // Each row puts the successor in a different place. In the last one, erasing 20 brings up 30,
    // whose own right child 35 must take over the place that 30 leaves.
    const struct {
        const char* name;
        std::vector<int> keys;
        int erased;
    } cases[] = {
        {"the successor is the right child", {20, 10, 30}, 20},
        {"the successor lies deeper", {20, 10, 40, 5, 15, 30, 50, 25}, 20},
        {"a red inner node", {50, 20, 80, 10, 30, 70, 90, 25, 35, 5}, 20},
        {"the successor has a right child", {20, 10, 40, 30, 50, 35}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntMap map;
        std::map<int, Node*> addresses;
        for (int key : c.keys) {
            Node* node = map.findOrInsert(key);
            node->value = -key;
            addresses[key] = node;
        }
        Node* victim = map.find(c.erased);
        // Guards the table: if a key list built another shape, the erase would take a simpler path
        // and the row would prove nothing.
        ASSERT_TRUE(victim->left && victim->right);
        // The victim's node is gone after this, so the checks below go by the key from the table.
        map.erase(victim);
        addresses.erase(c.erased);
        checkTree(map);
        auto next = addresses.begin();
        // Comparing address and value together tells a relinked node from one that had another
        // node's content moved into it.
        for (auto& node : map) {
            EXPECT_EQ(&node, next->second);
            EXPECT_EQ(node.value, -node.key);
            ++next;
        }
        EXPECT_EQ(next, addresses.end());
        EXPECT_EQ(map.find(c.erased), nullptr);
    }
}

// Covers erasures where the root changes, a single child moves up, or nothing at all is left.
TEST(TreeMap, EraseAtTheEdges)
{
    const struct {
        const char* name;
        std::vector<int> keys;
        int erased;
    } cases[] = {
        {"the root over a red right child", {1, 2}, 1},
        {"the root over a red left child", {2, 1}, 2},
        {"the red leaf", {1, 2}, 2},
        {"the only node", {1}, 1},
        {"a black leaf", {4, 2, 6, 1, 3, 5, 7, 8}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntMap map;
        for (int key : c.keys)
            map.findOrInsert(key)->value = -key;
        EXPECT_TRUE(map.eraseKey(c.erased));
        // The second attempt must find nothing, and the count below must have dropped by one, not
        // two.
        EXPECT_FALSE(map.eraseKey(c.erased));
        checkTree(map);
        EXPECT_EQ(map.count(), int(c.keys.size()) - 1);
        for (const auto& node : map)
            EXPECT_EQ(node.value, -node.key);
    }
}

// A copy repeats the source's shape and colours node for node instead of inserting the keys again,
// which could balance differently.
TEST(TreeMap, CopiesKeepTheShapeAndAreIndependent)
{
    IntMap source;
    std::mt19937 random(7);
    // Some of the 300 draws may repeat a key and just overwrite its value, so the tests compare
    // counts with the source and not with 300. The values are never negative, which leaves -1 free
    // as a marker.
    for (int i = 0; i < 300; ++i)
        source.findOrInsert(int(random() % 1000))->value = i;

    IntMap copy(source);
    EXPECT_EQ(copy.count(), source.count());
    EXPECT_TRUE(sameShape(copy.root(), source.root()));
    EXPECT_NE(copy.root(), source.root());
    checkTree(copy);

    const int firstKey = source.first()->key;
    // Changes a value, removes the root and adds a key in the copy. Drawn keys stay below 1000, so
    // 5000 is certainly new, and none of the three changes may reach the source.
    copy.find(firstKey)->value = -1;
    copy.erase(copy.find(copy.root()->key));
    copy.findOrInsert(5000);
    EXPECT_NE(source.find(firstKey)->value, -1);
    EXPECT_EQ(source.find(5000), nullptr);
    checkTree(source);

    IntMap assigned;
    // An entry present beforehand shows that assignment replaces the old tree and does not merge
    // into it.
    assigned.findOrInsert(1);
    assigned = source;
    EXPECT_TRUE(sameShape(assigned.root(), source.root()));
    EXPECT_EQ(assigned.count(), source.count());
    assigned = IntMap();
    EXPECT_EQ(assigned.root(), nullptr);
    EXPECT_EQ(assigned.count(), 0);

    // Values that own storage are copied deeply and freed with their nodes.
    CTreeMap<CFlexString, COwnedArray<CFlexString>> lists;
    lists.findOrInsert("masks")->value.addNew("*.wav");
    lists.findOrInsert(u"names")->value.addNew(CFlexString(std::u16string(40, u'n').c_str()));
    CTreeMap<CFlexString, COwnedArray<CFlexString>> listsCopy(lists);
    listsCopy.find("masks")->value.addNew("*.aif");
    EXPECT_EQ(lists.find("masks")->value.count(), 1);
    EXPECT_EQ(listsCopy.find("masks")->value.count(), 2);
    // Erasing the copied entry frees its list and string. The source's string must still be there
    // with its 40 characters, which a shared pointer to the same storage would not allow.
    EXPECT_TRUE(listsCopy.eraseKey("names"));
    EXPECT_EQ(lists.find("names")->value[0]->length(), 40);
}
