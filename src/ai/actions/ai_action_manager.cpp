/*
 * Keeps a level's AI actions in a fixed array of slots and resolves handles by slot and id
 * together, so a reused slot does not answer to an old handle. ResetForLevel prepares the table,
 * Step then moves the turn cursors and deletes actions without holders, and Teardown empties it.
 * Saving runs in numbered passes over the same slots: pass 1 must have rebuilt the objects from
 * their class hashes before the later passes can read fields into them.
 */
#include "ai/actions/ai_action_manager.h"

#include <new>

#include "ai/actions/ai_action.h"
#include "ai/ai_graph_pools.h"
#include "ai/ai_stream.h"
#include "app/game_setup.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"

namespace {

bool Refuse(const char* reason) {
  LOG_ERROR("ai", "saved action table refused: %s", reason);
  return false;
}

// Makes the list empty without touching its nodes.
void ForgetList(CList<uint32_t>& list) { new (&list) CList<uint32_t>(); }

}  // namespace

CAIActionManager& CAIActionManager::Get() {
  static CAIActionManager manager;
  return manager;
}

CAIActionManager::~CAIActionManager() {
  for (TurnList& list : turns_) {
    ForgetList(list.tickets);
    list.cursor = nullptr;
  }
}

CAIAction* CAIActionManager::Find(CAIActionHandle handle) const {
  // Id 0 is refused outright, so an empty handle finds nothing. The comparison below uses the
  // action's own id: once slot 9 has passed from action 40 to action 57, the handle {9, 40} gives
  // null.
  if (handle.slot < 0 || handle.slot >= kSlots || handle.id == 0) return nullptr;
  CAIAction* action = slots_[handle.slot].action;
  if (action == nullptr) return nullptr;
  return action->id == handle.id ? action : nullptr;
}

CAIActionHandle CAIActionManager::MakeHandle(const CAIAction* action) const {
  if (action == nullptr) return CAIActionHandle::None();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots_[slot].action == action) return CAIActionHandle{slot, action->id};
  }
  return CAIActionHandle::None();
}

bool CAIActionManager::RegisterFactory(uint32_t hash, Factory factory) {
  return factories_.Insert(hash, factory) != nullptr;
}

CAIAction* CAIActionManager::CreateByHash(uint32_t hash) const {
  const CTreeMapNode<Factory>* node = factories_.Find(hash);
  return node != nullptr && node->value != nullptr ? node->value() : nullptr;
}

int CAIActionManager::FindFreeSlot(bool local) const {
  // The two ranges do not overlap, so local actions can fill slots 0 to 3 without taking room from
  // the synchronised ones.
  const int first = local ? 0 : kLocalSlots;
  const int end = local ? kLocalSlots : kSlots;
  for (int slot = first; slot < end; ++slot) {
    if (slots_[slot].action == nullptr) return slot;
  }
  return -1;
}

uint32_t CAIActionManager::TakeId(bool local) {
  // Local actions share id 1, which is why the running counter begins at 2.
  if (local) return 1;
  return next_id_++;
}

void CAIActionManager::Store(int slot, CAIAction* action, uint32_t id) {
  slots_[slot].action = action;
  slots_[slot].id = id;
}

void CAIActionManager::Discard(CAIActionHandle handle) {
  CAIAction* action = Find(handle);
  // A stale handle finds nothing here, so the slot's new occupant is left alone; an action that is
  // still held stays as well.
  if (action == nullptr || action->holders != 0) return;
  DestroyAction(action);
  slots_[handle.slot] = Slot{};
}

int CAIActionManager::UsedSlotCount() const {
  int used = 0;
  for (const Slot& slot : slots_) used += slot.action != nullptr ? 1 : 0;
  return used;
}

void CAIActionManager::DestroyAction(CAIAction* action) {
  if (action == nullptr) return;
  // Destructor and release are separate steps because the actions are built by placement new in
  // blocks from MemAlloc.
  action->~CAIAction();
  MemFree(action);
}

void CAIActionManager::Step() {
  for (TurnList& list : turns_) {
    if (list.tickets.Count() == 0) continue;
    // After the last node the cursor is null for one step, then starts again at the head. Three
    // tickets therefore make a round of four steps, and in the fourth IsCurrent is false for each
    // of them.
    list.cursor = list.cursor == nullptr ? list.tickets.Head() : list.cursor->next;
  }
  for (Slot& slot : slots_) {
    // An action that was queued but not added to a holder before this step is deleted here.
    if (slot.action != nullptr && slot.action->holders == 0) {
      DestroyAction(slot.action);
      slot = Slot{};
    }
  }
}

bool CAIActionManager::ResetForLevel() {
  TraceCall("CAIActionManager::ResetForLevel");
  next_ticket_ = 1;
  // Ids 0 and 1 are taken: 0 means no action and 1 means a local one.
  next_id_ = 2;
  for (Slot& slot : slots_) slot = Slot{};
  for (TurnList& list : turns_) {
    ForgetList(list.tickets);
    list.cursor = nullptr;
  }
  // The path graphs' pools, with the capacities of the level being loaded.
  const CGameSetup* setup = CGameSetup::Get();
  const bool pools = CAIGraphPools::Get().CreateForLevel(setup != nullptr ? setup->LevelId() : 0);
  LOG_DEBUG("ai", "action table reset for the level: %d action classes registered, %d slots free, ids from 2",
            FactoryCount(), kSlots);
  return pools;
}

void CAIActionManager::Teardown() {
  CAIGraphPools::Get().Release();
  for (Slot& slot : slots_) {
    DestroyAction(slot.action);
    slot = Slot{};
  }
  for (TurnList& list : turns_) {
    // Clear gives the nodes back, unlike the forgetting at level start, where their memory has
    // already gone.
    list.tickets.Clear();
    list.cursor = nullptr;
  }
}

uint32_t CAIActionManager::TakeTicket(int list) {
  const uint32_t ticket = next_ticket_++;
  // A new ticket goes in ahead of a cursor that is already under way, so it waits for the next
  // round. An index outside the lists still uses up a number but joins no list.
  if (list >= 0 && list < kTurnLists) turns_[list].tickets.PushFront(ticket);
  return ticket;
}

bool CAIActionManager::IsCurrent(int list, uint32_t ticket) const {
  if (list < 0 || list >= kTurnLists) return false;
  const CListNode<uint32_t>* cursor = turns_[list].cursor;
  return cursor != nullptr && cursor->value == ticket;
}

bool CAIActionManager::SerializeTurnList(TurnList& list, CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(list.tickets.Count()), 32);
    int32_t position = -1;
    int32_t index = 0;
    for (const CListNode<uint32_t>* node = list.tickets.Head(); node != nullptr; node = node->next, ++index) {
      stream.WriteBits(node->value, 32);
      // The cursor is saved as its place in the list, since a pointer means nothing after a load;
      // -1 stands for no cursor.
      if (position < 0 && list.cursor != nullptr && node->value == list.cursor->value) position = index;
    }
    stream.WriteBits(static_cast<uint32_t>(position), 32);
    return true;
  }
  if (pass != 5) return true;
  list.tickets.Clear();
  list.cursor = nullptr;
  const uint32_t count = stream.ReadBits(32);
  if (count > kMaxTickets) return Refuse("a turn list holds more tickets than the actors can take");
  // The extra 32 bits are the cursor position after the tickets: two tickets need 96 bits.
  if (uint64_t{count} * 32 + 32 > StreamBitsLeft(stream))
    return Refuse("a turn list runs past the end of the stream");
  for (uint32_t i = 0; i < count; ++i) list.tickets.PushBack(stream.ReadBits(32));
  const int32_t position = static_cast<int32_t>(stream.ReadBits(32));
  // A position outside the list leaves the list without a cursor.
  if (position >= 0 && static_cast<uint32_t>(position) < count) {
    CListNode<uint32_t>* node = list.tickets.Head();
    for (int32_t i = 0; i < position; ++i) node = node->next;
    list.cursor = node;
  }
  return true;
}

bool CAIActionManager::Serialize(CBitStream& stream, int pass) {
  // The turn lists come ahead of the counters and slots in the stream, and reading keeps the same
  // order.
  for (TurnList& list : turns_) {
    if (!SerializeTurnList(list, stream, pass)) return false;
  }
  if (pass == 4) {
    stream.WriteBits(next_ticket_, 32);
    stream.WriteBits(next_id_, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 64) return Refuse("the counters are cut short");
    next_ticket_ = stream.ReadBits(32);
    next_id_ = stream.ReadBits(32);
  }
  for (int index = 0; index < kSlots; ++index) {
    Slot& slot = slots_[index];
    if (pass == 0) {
      // Hash 0 marks an empty slot, and pass 1 builds no object for it.
      uint32_t hash = 0;
      if (slot.action != nullptr) slot.action->GetTypeHash(hash);
      stream.WriteBits(hash, 32);
      stream.WriteBits(slot.id, 32);
    } else if (pass == 1) {
      DestroyAction(slot.action);
      slot = Slot{};
      if (StreamBitsLeft(stream) < 64) return Refuse("the slots are cut short");
      const uint32_t hash = stream.ReadBits(32);
      const uint32_t id = stream.ReadBits(32);
      if (hash != 0) {
        // A class's fields cannot be skipped without the class, so an unknown
        // class ends the load.
        CAIAction* action = CreateByHash(hash);
        if (action == nullptr) {
          LOG_ERROR("ai", "saved action table refused: slot %d holds an unknown action class %08X", index,
                    hash);
          return false;
        }
        // The slot takes the action before the id is checked, so that after a refusal the table
        // still owns it and can delete it.
        slot.action = action;
        // Local slots must hold id 1 and the others must not: slot 2 with id 7 and slot 9 with id
        // 1 are both refused.
        if (id == 0 || (index < kLocalSlots) != (id == 1)) {
          LOG_ERROR("ai", "saved action table refused: slot %d holds id %u", index, id);
          slot.id = id;
          return false;
        }
      }
      slot.id = id;
    }
    if (slot.action != nullptr && !slot.action->Serialize(stream, pass)) {
      LOG_ERROR("ai", "saved action table refused: the %s in slot %d does not read",
                slot.action->GetClassName(), index);
      return false;
    }
  }
  return true;
}
