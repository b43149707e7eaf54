#pragma once
// A fixed pool of game-message blocks with a singly linked list through it,
// kept in ascending DueTurn. The pool is made once when the queue is created
// (outside the engine heap, so a queue lives across changes of application
// state); inserting and removing allocate nothing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/game_message_block.h"

enum class QueueFullPolicy : int {
  kKeep = 0,        // no free node: the insertion does nothing
  kDropOldest = 1,  // release the head first
  kDropNewest = 2,  // release the last node first
};

class CGameMessageBlockQueue {
 public:
  struct Node {
    Node* next = nullptr;
    CGameMessageBlock block;
    uint32_t in_use = 0;  // 0 free; an insertion sets 1, a merge adds 1
  };

  CGameMessageBlockQueue() = default;
  explicit CGameMessageBlockQueue(uint32_t capacity) { Create(capacity); }
  CGameMessageBlockQueue(const CGameMessageBlockQueue&) = delete;
  CGameMessageBlockQueue& operator=(const CGameMessageBlockQueue&) = delete;

  void Create(uint32_t capacity);
  void Destroy();
  // Every node free, head and cursor cleared.
  void Reset();

  // Inserts at the block's sorted place (after the blocks of the same due
  // turn). A node with the same DueTurn, the same sender and the same first
  // record kind is overwritten instead, and true is returned (the block is a
  // repeat). Returns false otherwise, also when no node was free.
  bool InsertSorted(QueueFullPolicy policy, const CGameMessageBlock& block);
  // Inserts at the block's sorted place, behind the blocks of the same due
  // turn, never replacing one. False when no node was free.
  bool InsertInOrder(QueueFullPolicy policy, const CGameMessageBlock& block);
  // A block without records is ignored. Otherwise its records are merged into
  // the node of the same DueTurn and sender when both fit together;
  // without such a node, or when they do not fit, the block takes a free
  // node behind the blocks of its due turn. False when it was lost (no free
  // node).
  bool MergeInsert(const CGameMessageBlock& block);
  // The waiting queue's entry: the block's records are merged into the last
  // node when both fit, else the block waits behind it. False when it was
  // lost (no free node).
  bool AppendOrMerge(const CGameMessageBlock& block);

  void PopHead();
  void DropTail();
  // Unlinks and releases the cursor's node; the cursor moves to its successor.
  void RemoveAtCursor();
  // The block of the last node (null when empty); the cursor is left on the
  // node before it.
  CGameMessageBlock* TailBlock();
  Node* FindFreeNode();
  // Frees a node by the policy when none is free.
  void MakeRoom(QueueFullPolicy policy);

  bool IsFull() const;
  bool IsEmpty() const { return head_ == nullptr; }
  uint32_t CountNodes() const;
  uint32_t Capacity() const { return capacity_; }

  CGameMessageBlock* HeadBlock() { return head_ != nullptr ? &head_->block : nullptr; }
  // Iteration: First puts the cursor on the head, Next moves it on; both
  // return the cursor's block or null at the end.
  CGameMessageBlock* First();
  CGameMessageBlock* Next();
  CGameMessageBlock* Current() { return cursor_ != nullptr ? &cursor_->block : nullptr; }

 private:
  // Links a free node holding a copy of `block` after `previous` (null: at
  // the head).
  bool LinkCopy(Node* previous, const CGameMessageBlock& block);
  // The last node whose DueTurn is not above `due` (null when the block goes
  // first).
  Node* LastNotAfter(uint32_t due) const;
  void Release(Node* node);

  std::unique_ptr<Node[]> nodes_;
  uint32_t capacity_ = 0;
  Node* head_ = nullptr;
  Node* cursor_ = nullptr;
};
