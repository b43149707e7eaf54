/*
 * Keeps the link between items and their containers, and saves map objects in four passes. The
 * link has two sides, the item's holder_id and the container's items list, and SetHolder and
 * Detach change both together. Ids are resolved through the registry and then narrowed by type_id,
 * so a lookup that fails gives null. Each Serialize runs its base class first, which fixes the
 * order of the stream. References are read in pass 3, when the objects they name must already be
 * in the registry.
 */
#include "world/mode_object.h"

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"

uint32_t ModeBitsLeft(const CBitStream& stream) {
  // Compares before subtracting, because a position past the end would otherwise come out as a
  // huge unsigned number.
  return stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0;
}

// --- CModeObject -----------------------------------------------------------

bool CModeObject::Serialize(CBitStream& stream, int pass) {
  if (pass == 0) {
    stream.WriteBits(name_hash, 32);
    stream.WriteBits(static_cast<uint32_t>(id), 32);
    stream.WriteBits(type_id, 32);
    stream.WriteBool(enabled != 0);
    stream.WriteBool(placed != 0);
  } else if (pass == 1) {
    // ValueBits is virtual, so this one check covers what the derived classes read in pass 1 as
    // well: 98 bits for a plain object, 194 for an item. A class that reads more values must raise
    // its ValueBits to match.
    if (ModeBitsLeft(stream) < ValueBits()) return false;
    name_hash = stream.ReadBits(32);
    const int32_t saved_id = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t saved_type = stream.ReadBits(32);
    enabled = stream.ReadBool() ? 1 : 0;
    placed = stream.ReadBool() ? 1 : 0;
    // Objects are made again in list order, so the saved id and kind are
    // the ones this object already has; anything else is a damaged share.
    if (saved_id != id || saved_type != type_id) return false;
  }
  return true;
}

// Leaves id, type_id and placed alone, as they say which object this is.
void CModeObject::Reset() {
  name_hash = 0;
  enabled = 1;
}

// The cast is unchecked, so type_id alone decides. Each kind listed must derive from CModeItem,
// and a new item kind missing here would read as null in every lookup by id. The timer is absent
// because it derives straight from CModeObject.
CModeItem* AsItem(CModeObject* object) {
  if (object == nullptr) return nullptr;
  switch (object->type_id) {
    case kModeContainer:
    case kModeUnitInventory:
    case kModeItem:
    case kModeHill:
    case kModeTimedObjective:
    case kModeCapturableNode:
    case kModeWeaponPost:
    case kModeFlagStand:
    case kModeFlag:
    case kModeExplosiveTarget:
    case kModeExplosiveItem:
      return static_cast<CModeItem*>(object);
    default:
      return nullptr;
  }
}

CModeContainer* AsContainer(CModeObject* object) {
  if (object == nullptr) return nullptr;
  const uint32_t type = object->type_id;
  // These kinds must also be in AsItem's list, since a container can itself be held as an item.
  return type == kModeContainer || type == kModeUnitInventory || type == kModeFlagStand
             ? static_cast<CModeContainer*>(object)
             : nullptr;
}

CUnitInventory* AsInventory(CModeObject* object) {
  return object != nullptr && object->type_id == kModeUnitInventory ? static_cast<CUnitInventory*>(object) : nullptr;
}

CModeItem* FindItemById(int32_t id) { return AsItem(CScriptManager::Get().GameModeRegistry().FindById(id)); }

CModeContainer* FindContainerById(int32_t id) {
  return AsContainer(CScriptManager::Get().GameModeRegistry().FindById(id));
}

// --- CModeItem -------------------------------------------------------------

CModeItem::CModeItem(int32_t object_id, bool made_while_loading) : CModeObject(object_id, made_while_loading) {
  // Constructors run from the base down and each overwrites type_id, so the most derived one wins:
  // an inventory goes through 7, then 5, and ends at 6.
  type_id = kModeItem;
}

CModeContainer* CModeItem::Holder() const { return FindContainerById(holder_id); }

void CModeItem::Detach() {
  // The list entry goes first, while holder_id still leads to the holder. If the holder can't be
  // found, the id is cleared all the same.
  if (CModeContainer* holder = Holder()) holder->items.Remove(id);
  holder_id = -1;
}

void CModeItem::SetHolder(CModeContainer* container) {
  // Detaching first keeps the item from standing in two lists. Joining the same container again
  // moves it to the end: with items {4, 9}, giving 4 the same holder leaves {9, 4}.
  Detach();
  if (container == nullptr) return;
  container->items.PushBack(id);
  holder_id = container->id;
}

void CModeItem::Drop() {
  CModeContainer* holder = Holder();
  if (holder == nullptr) return;
  // The position must be copied before Detach, which cuts the way to the holder. An item that is
  // not held keeps its position.
  position = holder->GetPosition();
  Detach();
}

void CModeItem::Update(float) {
  if (const CModeContainer* holder = Holder()) position = holder->GetPosition();
}

void CModeItem::Reset() {
  CModeObject::Reset();
  type_id = kModeItem;
  Detach();
}

bool CModeItem::Serialize(CBitStream& stream, int pass) {
  if (!CModeObject::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      stream.WriteVector3(position);
      return true;
    case 1:
      // These three floats need no length check here, as the base's pass 1 counted them through
      // ValueBits.
      position.x = stream.ReadFloat();
      position.y = stream.ReadFloat();
      position.z = stream.ReadFloat();
      return true;
    case 2:
      // Any negative id is written as -1, the one value for no holder.
      stream.WriteBits(static_cast<uint32_t>(holder_id < 0 ? -1 : holder_id), 32);
      return true;
    case 3: {
      if (ModeBitsLeft(stream) < 32) return false;
      const int32_t read = static_cast<int32_t>(stream.ReadBits(32));
      // A holder that is no container reads as none.
      holder_id = read >= 0 && FindContainerById(read) != nullptr ? read : -1;
      // A saved -1 is accepted as no holder. A saved 12 that names no container leaves holder_id
      // at -1, and as -1 is not 12 the load is refused.
      return read < 0 || holder_id == read;
    }
    default:
      return true;
  }
}

// --- CModeContainer --------------------------------------------------------

CModeContainer::CModeContainer(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeContainer;
}

CModeItem* CModeContainer::ItemAt(int index) const {
  int at = 0;
  for (int32_t item_id : items) {
    // The index counts list entries, not valid items, so a stale id gives null instead of the next
    // item. A negative index matches nothing.
    if (at++ == index) return FindItemById(item_id);
  }
  return nullptr;
}

bool CModeContainer::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(items.Count()), 32);
    // The order of the ids is kept, because ItemAt and GetFirstItem depend on it.
    for (int32_t item_id : items) stream.WriteBits(static_cast<uint32_t>(item_id), 32);
  } else if (pass == 3) {
    if (ModeBitsLeft(stream) < 32) return false;
    const uint32_t count = stream.ReadBits(32);
    // The count is checked in 64 bits before the old list is cleared; 0x08000000 ids of 32 bits
    // would wrap to 0 in 32-bit arithmetic.
    if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
    items.Clear();
    bool all_items = true;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t item_id = static_cast<int32_t>(stream.ReadBits(32));
      // Only items join the list: an id of another kind is left out and
      // refuses the load.
      if (FindItemById(item_id) != nullptr) {
        items.PushBack(item_id);
      } else {
        // The loop goes on after a bad id, so the whole list is taken from the stream before the
        // refusal.
        all_items = false;
      }
    }
    return all_items;
  }
  return true;
}

int CountItemsOfType(const CModeContainer* container, uint32_t type_id) {
  if (container == nullptr) return 0;
  int count = 0;
  for (int32_t item_id : container->items) {
    const CModeItem* item = FindItemById(item_id);
    count += item != nullptr && item->type_id == type_id ? 1 : 0;
  }
  return count;
}

CModeItem* FindItemOfType(const CModeContainer* container, uint32_t type_id) {
  if (container == nullptr) return nullptr;
  for (int32_t item_id : container->items) {
    CModeItem* item = FindItemById(item_id);
    if (item != nullptr && item->type_id == type_id) return item;
  }
  return nullptr;
}

bool ContainsItem(const CModeContainer* container, const CModeItem* item) {
  // Asks the container's list by id and does not look at the item's holder_id.
  return container != nullptr && item != nullptr && container->items.Find(item->id) != nullptr;
}

CModeItem* GetFirstItem(const CModeContainer* container) {
  // Null also when the first id no longer names an item, even if later ones do.
  return container != nullptr && container->items.Count() >= 1 ? container->ItemAt(0) : nullptr;
}

int GetItemCount(const CModeContainer* container) { return container != nullptr ? container->items.Count() : 0; }

bool IsFactionAllowed(uint32_t owner_faction, uint32_t faction) {
  return owner_faction == kModeAnyFaction || owner_faction == faction;
}

// --- CUnitInventory --------------------------------------------------------

CUnitInventory::CUnitInventory(int32_t object_id, bool made_while_loading)
    : CModeContainer(object_id, made_while_loading) {
  type_id = kModeUnitInventory;
}

void CUnitInventory::Update(float) {
  // Without an owner in the world the inventory keeps its last position. This replaces the item's
  // Update, so an inventory does not follow a holder; the items inside it copy its position in
  // their own Update.
  if (owner == nullptr || owner->GetSpawnState() != kCoreInWorld) return;
  if (const CAIActor* actor = owner->GetAIActor()) SetPosition(actor->GetPosition());
}

bool CUnitInventory::Serialize(CBitStream& stream, int pass) {
  if (!CModeContainer::Serialize(stream, pass)) return false;
  if (pass == 2) {
    // The owner follows the item list in the stream, so pass 3 must read it after the container's
    // part.
    WriteObjectRef(stream, owner);
  } else if (pass == 3) {
    owner = ReadObjectRefAs<CCore>(stream);
  }
  return true;
}
