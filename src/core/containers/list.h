#pragma once
// Doubly linked list whose nodes come from MemAlloc. A node holds the value
// first and the two links after it, so a record kept in a list is its node.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/mem_alloc.h"

template <typename T>
struct CListNode {
  T value;
  CListNode* next;
  CListNode* prev;

  // The node that holds a value (the value sits at the node's start).
  static CListNode* FromValue(T* v) { return reinterpret_cast<CListNode*>(v); }
};

template <typename T>
class CList {
 public:
  using Node = CListNode<T>;

  // Current node and the list; each step returns the current node and moves on.
  class Iterator {
   public:
    Iterator() = default;
    Iterator(Node* current, CList* list) : m_current(current), m_list(list) {}
    Node* Current() const { return m_current; }
    CList* List() const { return m_list; }
    Node* Step() {
      Node* node = m_current;
      if (node) m_current = node->next;
      return node;
    }

   private:
    Node* m_current = nullptr;
    CList* m_list = nullptr;
  };

  // Range-for over the values, head to tail.
  template <typename V, typename N>
  class ValueIterator {
   public:
    explicit ValueIterator(N* node) : m_node(node) {}
    V& operator*() const { return m_node->value; }
    ValueIterator& operator++() {
      m_node = m_node->next;
      return *this;
    }
    bool operator!=(const ValueIterator& other) const { return m_node != other.m_node; }

   private:
    N* m_node;
  };

  CList() = default;
  ~CList() { Clear(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  CList(CList&& other) noexcept { Take(other); }
  CList& operator=(CList&& other) noexcept {
    if (this != &other) {
      Clear();
      Take(other);
    }
    return *this;
  }

  int32_t Count() const { return m_count; }
  bool IsEmpty() const { return m_head == nullptr; }
  Node* Head() const { return m_head; }
  Node* Tail() const { return m_tail; }
  Iterator Begin() { return Iterator(m_head, this); }

  ValueIterator<T, Node> begin() { return ValueIterator<T, Node>(m_head); }
  ValueIterator<T, Node> end() { return ValueIterator<T, Node>(nullptr); }
  ValueIterator<const T, const Node> begin() const { return ValueIterator<const T, const Node>(m_head); }
  ValueIterator<const T, const Node> end() const { return ValueIterator<const T, const Node>(nullptr); }

  Node* PushBack(const T& value) { return LinkBack(NewNode(value)); }
  // A node with a default-constructed value, linked after the tail for the caller to fill.
  Node* PushBackEmpty() { return LinkBack(NewNode()); }
  Node* PushFront(const T& value) {
    Node* node = NewNode(value);
    ++m_count;
    node->prev = nullptr;
    node->next = m_head;
    if (m_head)
      m_head->prev = node;
    else
      m_tail = node;
    m_head = node;
    return node;
  }
  // A node with a default-constructed value linked after `after` (it becomes
  // the tail when `after` was the tail); a null `after` links it at the head.
  Node* InsertAfter(Node* after) {
    if (!after) {
      Node* node = NewNode();
      ++m_count;
      node->prev = nullptr;
      node->next = m_head;
      if (m_head)
        m_head->prev = node;
      else
        m_tail = node;
      m_head = node;
      return node;
    }
    Node* node = NewNode();
    ++m_count;
    node->prev = after;
    node->next = after->next;
    if (after->next)
      after->next->prev = node;
    else
      m_tail = node;
    after->next = node;
    return node;
  }

  Node* Find(const T& value) const {
    for (Node* n = m_head; n; n = n->next)
      if (n->value == value) return n;
    return nullptr;
  }
  // For lists of pointers to records that begin with a 32-bit key.
  Node* FindByKey(uint32_t key) const
    requires std::is_pointer_v<T>
  {
    for (Node* n = m_head; n; n = n->next) {
      if (!n->value) continue;
      uint32_t k;
      std::memcpy(&k, static_cast<const void*>(n->value), sizeof k);
      if (k == key) return n;
    }
    return nullptr;
  }
  // First node for which predicate(node, argument) is true.
  template <typename Predicate, typename Argument>
  Node* FindIf(Predicate predicate, Argument argument) const {
    for (Node* n = m_head; n; n = n->next)
      if (predicate(n, argument)) return n;
    return nullptr;
  }

  // Unlinks and frees the first node holding the value.
  bool Remove(const T& value) {
    Node* node = Find(value);
    if (!node) return false;
    RemoveNode(node);
    return true;
  }
  void RemoveNode(Node* node) {
    Unlink(node);
    DeleteNode(node);
  }
  // Removes the iterator's current node; the result continues at its next.
  Iterator EraseAt(Iterator it) {
    Node* node = it.Current();
    if (!node) return it;
    Node* next = node->next;
    RemoveNode(node);
    return Iterator(next, this);
  }

  void MoveToBack(Node* node) {
    if (!node || node == m_tail || m_count < 2) return;
    Unlink(node);
    LinkBack(node);
  }
  void MoveToFront(Node* node) {
    if (!node || node == m_head || m_count < 2) return;
    Unlink(node);
    ++m_count;
    node->prev = nullptr;
    node->next = m_head;
    m_head->prev = node;
    m_head = node;
  }

  // Empties the list from the head; each value's destructor runs with its node.
  void Clear() {
    ClearWith([](T&) {});
  }
  // Clear for lists of records that own resources (the record's destructor runs).
  void DestroyAll() { Clear(); }
  // Clear for lists of plain blocks from MemAlloc: each block goes back first.
  void FreeAll()
    requires std::is_pointer_v<T>
  {
    ClearWith([](T& v) { MemFree(v); });
  }
  // Clear for lists of owned objects: each one is deleted first.
  void DeleteAll()
    requires std::is_pointer_v<T>
  {
    ClearWith([](T& v) { delete v; });
  }
  // Clear for lists of reference-counted objects: each value drops one
  // reference (Release destroys it when its count falls to 0).
  void ClearReleasing()
    requires std::is_pointer_v<T>
  {
    ClearWith([](T& v) {
      if (v) v->Release();
    });
  }

 private:
  template <typename... Args>
  static Node* NewNode(Args&&... args) {
    Node* node = static_cast<Node*>(MemAlloc(sizeof(Node)));
    new (&node->value) T(std::forward<Args>(args)...);
    node->next = nullptr;
    node->prev = nullptr;
    return node;
  }
  static void DeleteNode(Node* node) {
    node->value.~T();
    MemFree(node);
  }
  Node* LinkBack(Node* node) {
    ++m_count;
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail)
      m_tail->next = node;
    else
      m_head = node;
    m_tail = node;
    return node;
  }
  void Unlink(Node* node) {
    --m_count;
    if (node == m_head) m_head = node->next;
    if (node == m_tail) m_tail = node->prev;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
  }
  template <typename Before>
  void ClearWith(Before before) {
    while (Node* node = m_head) {
      --m_count;
      m_head = node->next;
      if (m_head) m_head->prev = nullptr;
      before(node->value);
      DeleteNode(node);
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
  }
  void Take(CList& other) {
    m_count = other.m_count;
    m_tail = other.m_tail;
    m_head = other.m_head;
    other.m_count = 0;
    other.m_tail = nullptr;
    other.m_head = nullptr;
  }

  int32_t m_count = 0;
  Node* m_tail = nullptr;
  Node* m_head = nullptr;
};
