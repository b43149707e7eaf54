#pragma once
// Game-mode map objects: the small rule objects that co-operative and
// versus matches place on the map besides the scene (flags and their
// stands, explosive targets, capturable nodes, hills, the match timer,
// cursor triggers, weapon posts), and the inventory every unit carries its
// items in. The game-mode registry (script/npc/game_mode_registry.h) makes
// them through one factory per type id, keeps them in creation order, steps
// them every frame and saves them with the world.
//
// Objects name each other by id, never by pointer: an item's holder, a
// container's items and a core's inventory are ids, looked up in the
// registry and checked for their kind on every read, so a stale or damaged
// id reads as none.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/memory/allocator.h"
#include "core/text/crc_string.h"

class CBitStream;
class CCore;
class CModeContainer;

// The type ids.
enum ModeObjectType : uint32_t {
  kModeContainer = 5,
  kModeUnitInventory = 6,
  kModeItem = 7,
  kModeHill = 8,
  kModeTimer = 9,
  kModeTimedObjective = 10,
  kModeCapturableNode = 11,
  kModeCursorTrigger = 12,
  kModeWeaponPost = 13,
  kModeFlagStand = 14,
  kModeFlag = 15,
  kModeExplosiveTarget = 16,
  kModeExplosiveItem = 17,
};

inline constexpr uint32_t kModeKeyUnknown = CrcStringConst("GameObject.Unknown");
inline constexpr uint32_t kInventoryKeyUnknown = CrcStringConst("code.inventory.unknown");
inline constexpr uint32_t kModeAnyFaction = CrcStringConst("ANY_FACTION");
inline constexpr uint32_t kModeNoFaction = CrcStringConst("NO_FACTION");
// An unset text key or trigger name ("<None>" and "<NONE>" hash alike).
inline constexpr uint32_t kModeNoneName = CrcStringConst("<None>");
inline bool IsUnsetName(uint32_t name) { return name == 0 || name == kModeNoneName; }
// Cursor-target ids of game-mode objects sit above the scripts' own.
inline constexpr int32_t kModeTargetIdBase = 0x10000;

class CModeObject : public CMemObject {
 public:
  CModeObject(int32_t object_id, bool made_while_loading)
      : id(object_id), placed(made_while_loading ? 1 : 0) {}
  virtual ~CModeObject() = default;
  CModeObject(const CModeObject&) = delete;
  CModeObject& operator=(const CModeObject&) = delete;

  // Passes 0/1 the values, 2/3 the references (even writes, odd reads).
  // False when a read finds a value it cannot take (the load names the
  // object and refuses).
  virtual bool Serialize(CBitStream& stream, int pass);
  virtual void Update(float) {}
  virtual void Reset();
  virtual void Enable() { enabled = 1; }
  virtual void Disable() { enabled = 0; }
  // The core's unit acts on the object.
  virtual void Use(CCore*) {}
  virtual bool CanUse(const CCore*) const { return true; }
  // The CrcString of the kind's text key, shown for the object under the
  // command cursor.
  virtual uint32_t GetTypeKey() const { return kModeKeyUnknown; }
  // The bits pass 1 reads at the least (the load checks them before it reads).
  virtual uint32_t ValueBits() const { return 3 * 32 + 2; }

  bool IsEnabled() const { return enabled != 0; }

  uint32_t name_hash = 0;
  int32_t id = 0;
  uint32_t type_id = 0;
  uint8_t enabled = 1;
  uint8_t placed = 0;
};

// A positioned object that a container may hold.
class CModeItem : public CModeObject {
 public:
  CModeItem(int32_t object_id, bool made_while_loading);
  bool Serialize(CBitStream& stream, int pass) override;
  // A held item travels with its holder.
  void Update(float seconds) override;
  void Reset() override;
  uint32_t ValueBits() const override { return CModeObject::ValueBits() + 3 * 32; }

  virtual Vector3 GetPosition() const { return position; }
  virtual void SetPosition(const Vector3& at) { position = at; }
  // Held: takes the holder's position and leaves it.
  virtual void Drop();
  // Leaves the current holder and joins the new one (null: none) at the
  // end of its list.
  virtual void SetHolder(CModeContainer* container);
  virtual uint32_t GetInventoryKey() const { return kInventoryKeyUnknown; }

  // The holder, looked up by id and checked for a container kind; null for
  // none.
  CModeContainer* Holder() const;
  // Leaves the holder's list (when it lists the item) and clears the holder.
  void Detach();

  Vector3 position{0.0f, 0.0f, 0.0f};
  int32_t holder_id = -1;
};

// An object holding items (by id, in the order they joined).
class CModeContainer : public CModeItem {
 public:
  CModeContainer(int32_t object_id, bool made_while_loading);
  bool Serialize(CBitStream& stream, int pass) override;
  // The core whose inventory this is; null for a plain container.
  virtual CCore* GetOwnerCore() const { return nullptr; }

  // The item of the list's index (checked for an item kind); null past the
  // end or for an id that is no item.
  CModeItem* ItemAt(int index) const;
  CList<int32_t> items;
};

// A unit's inventory: follows the unit's AI actor while the unit is in the
// world.
class CUnitInventory final : public CModeContainer {
 public:
  CUnitInventory(int32_t object_id, bool made_while_loading);
  bool Serialize(CBitStream& stream, int pass) override;
  void Update(float seconds) override;
  CCore* GetOwnerCore() const override { return owner; }
  CCore* owner = nullptr;
};

// Item queries over a container's list (null containers hold nothing).
int CountItemsOfType(const CModeContainer* container, uint32_t type_id);
CModeItem* FindItemOfType(const CModeContainer* container, uint32_t type_id);
bool ContainsItem(const CModeContainer* container, const CModeItem* item);
CModeItem* GetFirstItem(const CModeContainer* container);
int GetItemCount(const CModeContainer* container);
// The owner faction lets the faction in: it is "ANY_FACTION" or the faction.
bool IsFactionAllowed(uint32_t owner_faction, uint32_t faction);

// The bits a reader may still take from the stream.
uint32_t ModeBitsLeft(const CBitStream& stream);

// Kind-checked views of an object (null for another kind or null).
CModeItem* AsItem(CModeObject* object);
CModeContainer* AsContainer(CModeObject* object);
CUnitInventory* AsInventory(CModeObject* object);
// The registry's object of the id seen as an item / a container.
CModeItem* FindItemById(int32_t id);
CModeContainer* FindContainerById(int32_t id);
