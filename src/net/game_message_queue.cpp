/*
 * Keeps copies of message blocks in a fixed pool of nodes, threaded into a list that the sorted
 * insertions hold in ascending due turn. An insertion may first evict a node by policy, then finds
 * the place, takes a free node and copies the block in. A single cursor is shared by iteration,
 * removal and the tail lookup, so these disturb one another. Block pointers handed out point into
 * the pool, and their contents change once the node is reused.
 */
#include "net/game_message_queue.h"

// Replaces the former pool, so block pointers taken from it become invalid.
void CGameMessageBlockQueue::Create(uint32_t capacity) {
  nodes_ = std::make_unique<Node[]>(capacity);
  capacity_ = capacity;
  head_ = nullptr;
  cursor_ = nullptr;
}

void CGameMessageBlockQueue::Destroy() {
  nodes_.reset();
  capacity_ = 0;
  head_ = nullptr;
  cursor_ = nullptr;
}

void CGameMessageBlockQueue::Reset() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    nodes_[i].in_use = 0;
    nodes_[i].next = nullptr;
  }
  head_ = nullptr;
  cursor_ = nullptr;
}

// Does not unlink: the caller must have read next and detached the node already. The block's bytes
// stay until the node is reused.
void CGameMessageBlockQueue::Release(Node* node) {
  node->in_use = 0;
  node->next = nullptr;
}

CGameMessageBlockQueue::Node* CGameMessageBlockQueue::FindFreeNode() {
  for (uint32_t i = 0; i < capacity_; ++i)
    if (nodes_[i].in_use == 0) return &nodes_[i];
  return nullptr;
}

bool CGameMessageBlockQueue::IsFull() const {
  for (uint32_t i = 0; i < capacity_; ++i)
    if (nodes_[i].in_use == 0) return false;
  return true;
}

uint32_t CGameMessageBlockQueue::CountNodes() const {
  uint32_t count = 0;
  for (const Node* node = head_; node != nullptr; node = node->next) ++count;
  return count;
}

void CGameMessageBlockQueue::MakeRoom(QueueFullPolicy policy) {
  // A full pool with an empty list means capacity 0, where there is nothing to evict.
  if (!IsFull() || head_ == nullptr) return;
  if (policy == QueueFullPolicy::kDropOldest)
    PopHead();
  else if (policy == QueueFullPolicy::kDropNewest)
    DropTail();
}

void CGameMessageBlockQueue::PopHead() {
  if (head_ == nullptr) return;
  Node* old = head_;
  head_ = old->next;
  if (cursor_ == old) cursor_ = head_;
  Release(old);
}

void CGameMessageBlockQueue::DropTail() {
  if (head_ == nullptr) return;
  Node* previous = nullptr;
  Node* node = head_;
  while (node->next != nullptr) {
    previous = node;
    node = node->next;
  }
  if (previous == nullptr)
    head_ = nullptr;
  else
    previous->next = nullptr;
  if (cursor_ == node) cursor_ = nullptr;
  Release(node);
}

// The cursor already stands on the successor afterwards, so a loop goes on with Current; calling
// Next would skip a block.
void CGameMessageBlockQueue::RemoveAtCursor() {
  if (cursor_ == nullptr) return;
  Node* node = cursor_;
  Node* next = node->next;
  if (head_ == node) {
    head_ = next;
  } else {
    Node* previous = head_;
    while (previous != nullptr && previous->next != node) previous = previous->next;
    if (previous == nullptr) return;  // not in the list
    previous->next = next;
  }
  Release(node);
  cursor_ = next;
}

CGameMessageBlock* CGameMessageBlockQueue::TailBlock() {
  if (head_ == nullptr) return nullptr;
  Node* previous = nullptr;
  Node* node = head_;
  while (node->next != nullptr) {
    previous = node;
    node = node->next;
  }
  // With a single node the cursor becomes null although a block is returned.
  cursor_ = previous;
  return &node->block;
}

CGameMessageBlock* CGameMessageBlockQueue::First() {
  cursor_ = head_;
  return Current();
}

CGameMessageBlock* CGameMessageBlockQueue::Next() {
  if (cursor_ != nullptr) cursor_ = cursor_->next;
  return Current();
}

// Stops at the first later turn, so it needs a sorted list. With due turns 5, 7, 7, 9, a due of 7
// gives the second 7 and a due of 4 gives null.
CGameMessageBlockQueue::Node* CGameMessageBlockQueue::LastNotAfter(uint32_t due) const {
  Node* last = nullptr;
  for (Node* node = head_; node != nullptr && node->block.due_turn <= due; node = node->next) last = node;
  return last;
}

bool CGameMessageBlockQueue::LinkCopy(Node* previous, const CGameMessageBlock& block) {
  Node* node = FindFreeNode();
  if (node == nullptr) return false;
  node->in_use = 1;
  node->block.CopyFrom(block);
  if (previous == nullptr) {
    node->next = head_;
    head_ = node;
  } else {
    node->next = previous->next;
    previous->next = node;
  }
  return true;
}

bool CGameMessageBlockQueue::InsertSorted(QueueFullPolicy policy, const CGameMessageBlock& block) {
  for (Node* node = head_; node != nullptr && node->block.due_turn <= block.due_turn; node = node->next) {
    if (node->block.due_turn == block.due_turn && node->block.sender_id == block.sender_id &&
        node->block.payload[0] == block.payload[0]) {
      // The repeat is looked for before MakeRoom, so overwriting one in a full queue evicts
      // nothing.
      node->block.CopyFrom(block);
      node->in_use = 1;
      return true;
    }
  }
  MakeRoom(policy);
  // The place is searched after MakeRoom, since eviction may release the very node that would have
  // come before.
  LinkCopy(LastNotAfter(block.due_turn), block);
  return false;
}

bool CGameMessageBlockQueue::InsertInOrder(QueueFullPolicy policy, const CGameMessageBlock& block) {
  MakeRoom(policy);
  return LinkCopy(LastNotAfter(block.due_turn), block);
}

bool CGameMessageBlockQueue::MergeInsert(const CGameMessageBlock& block) {
  if (block.record_count == 0) return true;
  for (Node* node = head_; node != nullptr && node->block.due_turn <= block.due_turn; node = node->next) {
    if (node->block.due_turn == block.due_turn && node->block.sender_id == block.sender_id &&
        node->block.MergeFrom(block)) {
      ++node->in_use;
      return true;
    }
  }
  return LinkCopy(LastNotAfter(block.due_turn), block);
}

// Compares neither due turn nor sender: blocks keep their order of arrival, and the list is sorted
// only if they arrive sorted.
bool CGameMessageBlockQueue::AppendOrMerge(const CGameMessageBlock& block) {
  if (block.record_count == 0) return true;
  Node* tail = head_;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  if (tail != nullptr && tail->block.MergeFrom(block)) {
    ++tail->in_use;
    return true;
  }
  return LinkCopy(tail, block);
}
