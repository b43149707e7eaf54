#pragma once
// Ordered map built as a red-black tree of separately allocated nodes (from
// MemAlloc). Keys are unique: inserting a key that is present changes nothing
// and returns null, so the first entry for a key wins. 32-bit keys order as
// unsigned numbers; pair keys order by their first word, then their second.
//
// Nodes carry a use count (1 when new): erasing drops the tree's use, and a
// node is destroyed when its count reaches 0, so a holder that added a use
// keeps an erased node alive until it drops that use.
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory/mem_alloc.h"

struct TreeMapPairKey {
  uint32_t first;
  uint32_t second;
  bool operator==(const TreeMapPairKey&) const = default;
};

inline bool TreeMapKeyLess(uint32_t a, uint32_t b) { return a < b; }
inline bool TreeMapKeyLess(const TreeMapPairKey& a, const TreeMapPairKey& b) {
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

template <typename V, typename K = uint32_t>
struct CTreeMapNode {
  CTreeMapNode* left;
  CTreeMapNode* right;
  CTreeMapNode* parent;
  K key;
  V value;
  bool black;
  bool inTree;
  int16_t uses;

  bool IsInTree() const { return inTree; }
  int UseCount() const { return uses; }
  void AddUse() { ++uses; }
  // Drops one use; the node is destroyed when none is left.
  static void DropUse(CTreeMapNode* node) {
    if (--node->uses <= 0) {
      node->value.~V();
      node->key.~K();
      MemFree(node);
    }
  }
};

template <typename V, typename K = uint32_t>
class CTreeMap {
 public:
  using Node = CTreeMapNode<V, K>;

  CTreeMap() = default;
  ~CTreeMap() { ReleaseAll(); }
  CTreeMap(const CTreeMap&) = delete;
  CTreeMap& operator=(const CTreeMap&) = delete;
  CTreeMap(CTreeMap&& other) noexcept : m_count(other.m_count), m_root(other.m_root) {
    other.m_count = 0;
    other.m_root = nullptr;
  }

  int32_t Count() const { return m_count; }
  Node* Root() const { return m_root; }

  // The new node, or null when the key is present (nothing changes then).
  Node* Insert(const K& key, const V& value) {
    Node* parent = nullptr;
    bool left = false;
    for (Node* n = m_root; n;) {
      parent = n;
      if (TreeMapKeyLess(key, n->key)) {
        left = true;
        n = n->left;
      } else if (TreeMapKeyLess(n->key, key)) {
        left = false;
        n = n->right;
      } else {
        return nullptr;
      }
    }
    Node* node = static_cast<Node*>(MemAlloc(sizeof(Node)));
    node->left = node->right = nullptr;
    node->parent = parent;
    new (&node->key) K(key);
    new (&node->value) V(value);
    node->black = false;
    node->inTree = true;
    node->uses = 1;
    if (!parent)
      m_root = node;
    else if (left)
      parent->left = node;
    else
      parent->right = node;
    InsertFixup(node);
    ++m_count;
    return node;
  }

  Node* Find(const K& key) const {
    for (Node* n = m_root; n;) {
      if (TreeMapKeyLess(key, n->key))
        n = n->left;
      else if (TreeMapKeyLess(n->key, key))
        n = n->right;
      else
        return n;
    }
    return nullptr;
  }

  // Erases the key's node when present; true when one was erased.
  bool EraseKey(const K& key) {
    Node* node = Find(key);
    if (!node) return false;
    EraseNode(node);
    return true;
  }

  // Unlinks a node of this map, rebalances and drops the tree's use of it.
  // A node that is no longer in a tree is ignored.
  void EraseNode(Node* node) {
    if (!node || !node->inTree) return;
    node->inTree = false;
    Unlink(node);
    --m_count;
    node->left = node->right = node->parent = nullptr;
    Node::DropUse(node);
  }

  // Releases every node of the tree that holds `node` (children before their
  // parent, the root last). The owner then resets its root and count, which
  // ReleaseAll does.
  static void ReleaseTree(Node* node) {
    if (!node) return;
    while (node->parent) node = node->parent;
    ReleaseSubtree(node);
  }
  void ReleaseAll() {
    ReleaseTree(m_root);
    ForgetNodes();
  }
  // Resets the header without touching the nodes (after ReleaseTree).
  void ForgetNodes() {
    m_root = nullptr;
    m_count = 0;
  }

  static Node* Leftmost(Node* node) {
    if (node)
      while (node->left) node = node->left;
    return node;
  }
  static Node* Rightmost(Node* node) {
    if (node)
      while (node->right) node = node->right;
    return node;
  }
  static Node* Successor(Node* node) {
    if (!node) return nullptr;
    if (node->right) return Leftmost(node->right);
    Node* parent = node->parent;
    while (parent && node == parent->right) node = parent, parent = parent->parent;
    return parent;
  }
  static Node* Predecessor(Node* node) {
    if (!node) return nullptr;
    if (node->left) return Rightmost(node->left);
    Node* parent = node->parent;
    while (parent && node == parent->left) node = parent, parent = parent->parent;
    return parent;
  }
  Node* First() const { return Leftmost(m_root); }
  Node* Last() const { return Rightmost(m_root); }

  // Checks order, parent links, colours, black heights and the count.
  bool CheckInvariants() const {
    if (m_root && (!m_root->black || m_root->parent)) return false;
    int32_t nodes = 0;
    if (BlackHeight(m_root, nodes) < 0) return false;
    if (nodes != m_count) return false;
    for (Node* n = First(); n; n = Successor(n)) {
      Node* next = Successor(n);
      if (next && !TreeMapKeyLess(n->key, next->key)) return false;
    }
    return true;
  }

 private:
  static void ReleaseSubtree(Node* node) {
    if (!node) return;
    ReleaseSubtree(node->left);
    ReleaseSubtree(node->right);
    node->left = node->right = node->parent = nullptr;
    node->inTree = false;
    Node::DropUse(node);
  }

  static int BlackHeight(const Node* n, int32_t& nodes) {
    if (!n) return 1;
    ++nodes;
    if (!n->inTree) return -1;
    if (n->left && (n->left->parent != n || !TreeMapKeyLess(n->left->key, n->key))) return -1;
    if (n->right && (n->right->parent != n || !TreeMapKeyLess(n->key, n->right->key))) return -1;
    if (!n->black && ((n->left && !n->left->black) || (n->right && !n->right->black))) return -1;
    const int l = BlackHeight(n->left, nodes);
    const int r = BlackHeight(n->right, nodes);
    if (l < 0 || r < 0 || l != r) return -1;
    return l + (n->black ? 1 : 0);
  }

  static bool IsBlack(const Node* n) { return !n || n->black; }

  void Replace(Node* old, Node* replacement) {
    if (!old->parent)
      m_root = replacement;
    else if (old == old->parent->left)
      old->parent->left = replacement;
    else
      old->parent->right = replacement;
  }

  void RotateLeft(Node* x) {
    Node* y = x->right;
    x->right = y->left;
    if (y->left) y->left->parent = x;
    y->parent = x->parent;
    Replace(x, y);
    y->left = x;
    x->parent = y;
  }

  void RotateRight(Node* x) {
    Node* y = x->left;
    x->left = y->right;
    if (y->right) y->right->parent = x;
    y->parent = x->parent;
    Replace(x, y);
    y->right = x;
    x->parent = y;
  }

  void InsertFixup(Node* x) {
    while (x != m_root && !x->parent->black) {
      Node* p = x->parent;
      Node* g = p->parent;
      if (p == g->left) {
        Node* uncle = g->right;
        if (!IsBlack(uncle)) {
          p->black = true;
          uncle->black = true;
          g->black = false;
          x = g;
        } else {
          if (x == p->right) {
            x = p;
            RotateLeft(x);
            p = x->parent;
          }
          p->black = true;
          g->black = false;
          RotateRight(g);
        }
      } else {
        Node* uncle = g->left;
        if (!IsBlack(uncle)) {
          p->black = true;
          uncle->black = true;
          g->black = false;
          x = g;
        } else {
          if (x == p->left) {
            x = p;
            RotateRight(x);
            p = x->parent;
          }
          p->black = true;
          g->black = false;
          RotateLeft(g);
        }
      }
    }
    m_root->black = true;
  }

  // Removes z from the tree. A node with two children is replaced by its
  // in-order successor, which is relinked into z's place and takes z's colour;
  // keys and values never move between nodes.
  void Unlink(Node* z) {
    Node* y = z;
    Node* x = nullptr;
    Node* xParent = nullptr;
    if (!z->left) {
      x = z->right;
    } else if (!z->right) {
      x = z->left;
    } else {
      y = Leftmost(z->right);
      x = y->right;
    }
    bool removedBlack;
    if (y != z) {
      z->left->parent = y;
      y->left = z->left;
      if (y != z->right) {
        xParent = y->parent;
        if (x) x->parent = y->parent;
        y->parent->left = x;
        y->right = z->right;
        z->right->parent = y;
      } else {
        xParent = y;
      }
      Replace(z, y);
      y->parent = z->parent;
      removedBlack = y->black;
      y->black = z->black;
    } else {
      xParent = z->parent;
      if (x) x->parent = z->parent;
      Replace(z, x);
      removedBlack = z->black;
    }
    if (!removedBlack) return;
    while (x != m_root && IsBlack(x)) {
      if (x == xParent->left) {
        Node* w = xParent->right;
        if (!w->black) {
          w->black = true;
          xParent->black = false;
          RotateLeft(xParent);
          w = xParent->right;
        }
        if (IsBlack(w->left) && IsBlack(w->right)) {
          w->black = false;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (IsBlack(w->right)) {
            w->left->black = true;
            w->black = false;
            RotateRight(w);
            w = xParent->right;
          }
          w->black = xParent->black;
          xParent->black = true;
          if (w->right) w->right->black = true;
          RotateLeft(xParent);
          break;
        }
      } else {
        Node* w = xParent->left;
        if (!w->black) {
          w->black = true;
          xParent->black = false;
          RotateRight(xParent);
          w = xParent->left;
        }
        if (IsBlack(w->right) && IsBlack(w->left)) {
          w->black = false;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (IsBlack(w->left)) {
            w->right->black = true;
            w->black = false;
            RotateLeft(w);
            w = xParent->left;
          }
          w->black = xParent->black;
          xParent->black = true;
          if (w->left) w->left->black = true;
          RotateRight(xParent);
          break;
        }
      }
    }
    if (x) x->black = true;
  }

  int32_t m_count = 0;
  Node* m_root = nullptr;
};

// Walks a map in key order; the steps update the current node in place.
template <typename V, typename K = uint32_t>
class MapIterator {
 public:
  using Map = CTreeMap<V, K>;
  using Node = typename Map::Node;

  explicit MapIterator(const Map& map) : m_map(&map), m_current(map.First()) {}
  const Map* GetMap() const { return m_map; }
  Node* Current() const { return m_current; }
  Node* First() { return m_current = m_map->First(); }
  Node* Last() { return m_current = m_map->Last(); }
  // In-order successor; null after the last node.
  Node* Next() { return m_current = Map::Successor(m_current); }
  // In-order predecessor; null before the first node.
  Node* Prev() { return m_current = Map::Predecessor(m_current); }

 private:
  const Map* m_map;
  Node* m_current;
};

template <typename V>
using CPairTreeMap = CTreeMap<V, TreeMapPairKey>;
