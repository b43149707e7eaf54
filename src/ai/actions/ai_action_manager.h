#pragma once
// The action table: every AI action of a level lives in one of its 128 slots
// and is referred to by handle. The table hands out action ids, deletes an
// action once no actor list holds it, keeps the factories of the action
// classes by the hash of their names (to recreate actions from a saved
// table), and runs five turn lists through which the AI spreads periodic
// work of its actors over frames.
//
// Slots 0 to 3 hold local actions only (those that exist on this console
// alone, id 1); synchronised actions take slots 4 to 127 and the running id.
#include <cstddef>
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/containers/list.h"
#include "core/containers/tree_map.h"

class CAIAction;
class CBitStream;

class CAIActionManager {
 public:
  static constexpr int kSlots = 128;
  static constexpr int kLocalSlots = 4;
  static constexpr int kTurnLists = 5;
  // Tickets come from at most 256 actors, four each.
  static constexpr uint32_t kMaxTickets = 4 * 256;
  // Allocates and constructs an empty action of one class.
  using Factory = CAIAction* (*)();

  struct Slot {
    CAIAction* action = nullptr;
    uint32_t id = 0;
  };

  // A list of tickets, newest first, with its cursor.
  struct TurnList {
    CList<uint32_t> tickets;
    CListNode<uint32_t>* cursor = nullptr;
  };

  // The program's table, built on first use (by the first registration).
  static CAIActionManager& Get();

  CAIActionManager() = default;
  // Releases the factory map. The slots and turn lists are forgotten, not
  // freed: each level end has emptied them, and what a level left went with
  // its memory.
  ~CAIActionManager();
  CAIActionManager(const CAIActionManager&) = delete;
  CAIActionManager& operator=(const CAIActionManager&) = delete;

  // The action of the handle: null for a slot outside 0..127, id 0, an empty
  // slot or a slot whose action has another id.
  CAIAction* Find(CAIActionHandle handle) const;
  // The slot holding the action and the action's id; {-1, 0} for null or an
  // action in no slot.
  CAIActionHandle MakeHandle(const CAIAction* action) const;
  CAIActionHandle HandleOf(const CAIAction* action) const { return MakeHandle(action); }

  // Enters a class's factory under the hash of its name; an existing hash
  // keeps its first factory (false).
  bool RegisterFactory(uint32_t hash, Factory factory);
  // A new action of the class with that hash; null when no class has it.
  CAIAction* CreateByHash(uint32_t hash) const;
  CAIAction* CreateByClassHash(uint32_t hash) const { return CreateByHash(hash); }
  int32_t FactoryCount() const { return factories_.Count(); }
  // Calls `visit(hash, factory)` for every registered class in key order.
  template <class Visit>
  void ForEachFactory(Visit visit) const {
    VisitFactories(factories_.Root(), visit);
  }

  // The first free slot for a request (from 0 for a local one, which may use
  // slots 0 to 3 only; from 4 otherwise), or -1.
  int FindFreeSlot(bool local) const;
  // Id 1 for a local action; otherwise the next id, which then goes up.
  uint32_t TakeId(bool local);
  // Puts the action into the slot under the id.
  void Store(int slot, CAIAction* action, uint32_t id);
  // Deletes at once the action under the handle when no list holds it (a
  // plan probe whose answer was read in the frame it was made), freeing its
  // slot as the next step would.
  void Discard(CAIActionHandle handle);

  // The frame step: the turn lists' cursors move on, then every action that
  // no list holds is deleted and its slot emptied.
  void Step();
  // The table's share of a snapshot, by passes (see the .cpp). False when a
  // read is refused; a refused read may leave the table partly read.
  bool Serialize(CBitStream& stream, int pass);
  // Level start: ticket counter 1, id counter 2, every slot {null, 0} and
  // the turn lists forgotten, without deleting anything (what they held went
  // with the last level's memory); then the path graphs' three pools made
  // with the level's capacities. False when a pool's memory was refused
  // (`CAIGraphPools::FailedPool` names it): the level cannot load.
  bool ResetForLevel();
  // Level end: deletes every action in the slots, empties them and the turn
  // lists.
  void Teardown();

  // Takes the next ticket into a turn list (at its head) and answers it.
  uint32_t TakeTicket(int list);
  // True when the list's cursor holds the ticket.
  bool IsCurrent(int list, uint32_t ticket) const;
  const TurnList& Turns(int list) const { return turns_[list]; }

  const Slot& SlotAt(int slot) const { return slots_[slot]; }
  int UsedSlotCount() const;
  uint32_t NextId() const { return next_id_; }
  uint32_t NextTicket() const { return next_ticket_; }

  // Deletes one action (its destructor, then its memory).
  static void DestroyAction(CAIAction* action);

 private:
  template <class Visit>
  static void VisitFactories(const CTreeMapNode<Factory>* node, Visit& visit) {
    if (node == nullptr) return;
    VisitFactories(node->left, visit);
    visit(node->key, node->value);
    VisitFactories(node->right, visit);
  }
  bool SerializeTurnList(TurnList& list, CBitStream& stream, int pass);

  TurnList turns_[kTurnLists];
  uint32_t next_ticket_ = 1;
  CTreeMap<Factory> factories_;
  uint32_t next_id_ = 2;
  Slot slots_[kSlots];
};
