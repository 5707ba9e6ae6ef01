// The ordered map of the system (attributes, creators, class tables, resources, listeners,
// caches): a red-black tree of pooled nodes. Used by one thread at a time or under its owner's lock.
#pragma once

#include "Core/Memory/CBlockPool.h"

#include <cassert>
#include <functional>
#include <type_traits>
#include <utility>

namespace qlx {

// Owns its nodes. A node keeps its address from insertion to erasure (erasure relinks nodes and
// never moves keys or values), so a node pointer is both the iterator and a stable handle to its
// value. Keys that have a static K::compare(key, probe) (CFlexString: also against a const char*)
// are ordered by it, others by operator< (pointers by address).
template <class K, class V>
class CTreeMap : public CPooled {
public:
    static constexpr int kBlack = 0;
    static constexpr int kRed = 1;

    struct Node : CPooled {
        template <class KeyArg>
        Node(const KeyArg& keyArg, Node* parentNode) : parent(parentNode), key(keyArg)
        {
        }
        Node(const Node& source, Node* parentNode)
            : parent(parentNode), colour(source.colour), key(source.key), value(source.value)
        {
        }

        Node* left = nullptr;   // smaller keys
        Node* right = nullptr;  // greater keys
        Node* parent = nullptr; // null for the root
        int colour = kRed;      // kBlack or kRed
        const K key;
        V value{};
    };

    // In-order iteration over nodes through parent links: for (auto& node : map) node.key ...
    template <bool IsConst>
    class NodeIterator {
    public:
        using NodeType = std::conditional_t<IsConst, const Node, Node>;
        explicit NodeIterator(NodeType* node) : mNode(node) {}
        NodeType& operator*() const { return *mNode; }
        NodeType* operator->() const { return mNode; }
        NodeIterator& operator++()
        {
            mNode = nextNode(mNode);
            return *this;
        }
        bool operator==(const NodeIterator&) const = default;
        NodeType* node() const { return mNode; }

    private:
        NodeType* mNode;
    };
    using Iterator = NodeIterator<false>;
    using ConstIterator = NodeIterator<true>;

    CTreeMap() noexcept = default;
    // Copies keep the source's shape and colours node by node; no key is compared.
    CTreeMap(const CTreeMap& other) : CPooled(), mRoot(copySubtree(other.mRoot, nullptr)), mCount(other.mCount) {}
    CTreeMap(CTreeMap&& other) noexcept : CPooled(), mRoot(std::exchange(other.mRoot, nullptr)), mCount(std::exchange(other.mCount, 0)) {}
    CTreeMap& operator=(const CTreeMap& other)
    {
        if (this != &other) {
            clear();
            mRoot = copySubtree(other.mRoot, nullptr);
            mCount = other.mCount;
        }
        return *this;
    }
    CTreeMap& operator=(CTreeMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            mRoot = std::exchange(other.mRoot, nullptr);
            mCount = std::exchange(other.mCount, 0);
        }
        return *this;
    }
    ~CTreeMap() { freeSubtree(mRoot); }

    int count() const { return mCount; }
    bool isEmpty() const { return mCount == 0; }
    Node* root() const { return mRoot; }

    // The node with that key; a missing key gets a new node with a copy of the key (of type K
    // built from it) and a value-initialised value, in one descent.
    template <class Probe>
    Node* findOrInsert(const Probe& key)
    {
        Node* parent = nullptr;
        int order = 0;
        for (Node* node = mRoot; node;) {
            order = compareKey(node->key, key);
            if (order == 0)
                return node;
            parent = node;
            node = order > 0 ? node->left : node->right;
        }
        Node* node = new Node(key, parent);
        if (!parent)
            mRoot = node;
        else if (order < 0)
            parent->right = node;
        else
            parent->left = node;
        ++mCount;
        insertFixup(node);
        return node;
    }
    // The node with that key, or null; never inserts.
    template <class Probe>
    Node* find(const Probe& key)
    {
        return findNode(key);
    }
    template <class Probe>
    const Node* find(const Probe& key) const
    {
        return findNode(key);
    }

    // The node of the greatest key not above probe, else the node of the smallest key; null for an
    // empty map (the hit test of ordered positions, such as lines by their top).
    template <class Probe>
    Node* findAtOrBelow(const Probe& probe) const
    {
        Node* found = nullptr;
        for (Node* node = mRoot; node;) {
            if (compareKey(node->key, probe) <= 0) {
                found = node;
                node = node->right;
            } else {
                node = node->left;
            }
        }
        return found ? found : first();
    }

    // The node of the smallest key; null for an empty map.
    Node* first() const
    {
        return mRoot ? leftmost(mRoot) : nullptr;
    }
    // The in-order successor; null after the greatest key.
    template <class N>
    static N* nextNode(N* node)
    {
        if (node->right)
            return leftmost(node->right);
        while (node->parent && node == node->parent->right)
            node = node->parent;
        return node->parent;
    }
    Iterator begin() { return Iterator(first()); }
    Iterator end() { return Iterator(nullptr); }
    ConstIterator begin() const { return ConstIterator(first()); }
    ConstIterator end() const { return ConstIterator(nullptr); }

    // Erases a node of this map and returns its successor (for erasing while iterating).
    Node* erase(Node* node)
    {
        Node* next = nextNode(node);
        eraseNode(node);
        delete node;
        --mCount;
        return next;
    }
    // Erases the entry of that key; false when there is none.
    template <class Probe>
    bool eraseKey(const Probe& key)
    {
        Node* node = findNode(key);
        if (!node)
            return false;
        erase(node);
        return true;
    }
    // Deletes every node.
    void clear()
    {
        freeSubtree(mRoot);
        mRoot = nullptr;
        mCount = 0;
    }

private:
    template <class Probe>
    static int compareKey(const K& key, const Probe& probe)
    {
        if constexpr (requires { K::compare(key, probe); }) {
            return K::compare(key, probe);
        } else {
            std::less<> less;
            return less(key, probe) ? -1 : less(probe, key) ? 1 : 0;
        }
    }
    template <class Probe>
    Node* findNode(const Probe& key) const
    {
        Node* node = mRoot;
        while (node) {
            const int order = compareKey(node->key, key);
            if (order == 0)
                break;
            node = order > 0 ? node->left : node->right;
        }
        return node;
    }

    template <class N>
    static N* leftmost(N* node)
    {
        while (node->left)
            node = node->left;
        return node;
    }
    static bool isRed(const Node* node) { return node && node->colour == kRed; }
    static Node*& child(Node* node, bool right) { return right ? node->right : node->left; }

    // Points the link that held node (its parent's, or the root) at replacement.
    void replaceInParent(Node* node, Node* replacement)
    {
        if (!node->parent)
            mRoot = replacement;
        else
            child(node->parent, node == node->parent->right) = replacement;
    }
    // Moves node down to one side; its child from the other side takes its place.
    void rotate(Node* node, bool downToRight)
    {
        Node* riser = child(node, !downToRight);
        Node* inner = child(riser, downToRight);
        child(node, !downToRight) = inner;
        if (inner)
            inner->parent = node;
        replaceInParent(node, riser);
        riser->parent = node->parent;
        child(riser, downToRight) = node;
        node->parent = riser;
    }

    void insertFixup(Node* node)
    {
        while (isRed(node->parent)) {
            Node* parent = node->parent;
            Node* grandparent = parent->parent;
            const bool parentIsRight = parent == grandparent->right;
            Node* uncle = child(grandparent, !parentIsRight);
            if (isRed(uncle)) {
                parent->colour = kBlack;
                uncle->colour = kBlack;
                grandparent->colour = kRed;
                node = grandparent;
                continue;
            }
            if (node == child(parent, !parentIsRight)) {
                node = parent;
                rotate(node, parentIsRight);
                parent = node->parent;
            }
            parent->colour = kBlack;
            grandparent->colour = kRed;
            rotate(grandparent, !parentIsRight);
        }
        mRoot->colour = kBlack;
    }

    // Unlinks node and rebalances; the node itself is not freed.
    void eraseNode(Node* node)
    {
        if (node->left && node->right)
            swapWithSuccessor(node);
        if (node->colour == kBlack)
            eraseFixup(node);
        Node* orphan = node->left ? node->left : node->right;
        replaceInParent(node, orphan);
        if (orphan) {
            orphan->parent = node->parent;
            if (!orphan->parent)
                orphan->colour = kBlack;
        }
    }
    // Exchanges node's colour and position with its in-order successor by relinking, so that no
    // key or value moves; node then has no left child.
    void swapWithSuccessor(Node* node)
    {
        Node* successor = leftmost(node->right);
        std::swap(node->colour, successor->colour);
        Node* const nodeParent = node->parent;
        Node* const nodeLeft = node->left;
        Node* const nodeRight = node->right;
        Node* const successorParent = successor->parent;
        Node* const successorRight = successor->right;

        replaceInParent(node, successor);
        successor->parent = nodeParent;
        successor->left = nodeLeft;
        nodeLeft->parent = successor;
        if (successor == nodeRight) {
            successor->right = node;
            node->parent = successor;
        } else {
            successor->right = nodeRight;
            nodeRight->parent = successor;
            successorParent->left = node;
            node->parent = successorParent;
        }
        node->left = nullptr;
        node->right = successorRight;
        if (successorRight)
            successorRight->parent = node;
    }
    // Rebalances before a black node with at most one child is unlinked: the node's position is
    // the one short of a black, and its own colour is never read.
    void eraseFixup(Node* node)
    {
        Node* deficient = node;
        while (deficient != mRoot && (deficient == node || !isRed(deficient))) {
            Node* parent = deficient->parent;
            const bool isRight = deficient == parent->right;
            Node* sibling = child(parent, !isRight);
            assert(sibling);
            if (isRed(sibling)) {
                sibling->colour = kBlack;
                parent->colour = kRed;
                rotate(parent, isRight);
                sibling = child(parent, !isRight);
            }
            if (!isRed(sibling->left) && !isRed(sibling->right)) {
                sibling->colour = kRed;
                deficient = parent;
                continue;
            }
            if (!isRed(child(sibling, !isRight))) {
                // The red near child rises; it takes the parent's colour below.
                sibling->colour = kRed;
                rotate(sibling, !isRight);
                sibling = child(parent, !isRight);
            }
            sibling->colour = parent->colour;
            parent->colour = kBlack;
            child(sibling, !isRight)->colour = kBlack;
            rotate(parent, isRight);
            deficient = mRoot;
        }
        if (deficient != node)
            deficient->colour = kBlack;
    }

    // Pre-order copy keeping shape and colours.
    static Node* copySubtree(const Node* source, Node* parent)
    {
        if (!source)
            return nullptr;
        Node* node = new Node(*source, parent);
        node->left = copySubtree(source->left, node);
        node->right = copySubtree(source->right, node);
        return node;
    }
    // Post-order: both subtrees, then the node (value, then key, then the block).
    static void freeSubtree(Node* node)
    {
        if (!node)
            return;
        freeSubtree(node->left);
        freeSubtree(node->right);
        delete node;
    }

    Node* mRoot = nullptr;
    int mCount = 0;
};

} // namespace qlx
