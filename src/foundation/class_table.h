#pragma once
// The class table: the serialisable classes whose objects come into being
// during play (soldiers and civilians, their AI and scripts, projectiles,
// mounted weapons, the group members of the NPC scripts), so that a loaded
// whole-world snapshot can create them again from nothing. A snapshot stores
// each such object's class index; the loader calls the factory at that index.
//
// The indices are a saved format: the classes of kPlayCreatedClassNames take
// the indices of their position there, whatever order static initialisation
// runs their registrations in. The program's table (Get) reserves those
// entries when it is built and each class's registration fills its own entry;
// any other class is appended behind them.
//
// The table also carries the level's snapshot-used flag: set when a snapshot
// is saved or loaded, cleared by every teardown between application states.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/memory/mem_alloc.h"

class CSerializable;

// The fixed order of the registered classes; position = class index.
inline constexpr const char* kPlayCreatedClassNames[] = {
    "CAISoldier",      "CProjectile",    "CMountedWeapon", "CCivilian",     "CSoldier",
    "CCivilianScript", "CMedicScript",   "CMemberElite",   "CMemberFodder", "CMemberMP",
    "CMemberOfficer",  "CMemberPlayer",  "CMemberRegular", "CMemberRookie", "CMemberSoldier",
    // Unit scripts that cores create during play.
    "CNPCScript",      "CGroupMemberScript", "SoldierScript",
    // The AI prop, made by the debug console.
    "CAIProp",
};
inline constexpr int kPlayCreatedClassCount =
    static_cast<int>(sizeof(kPlayCreatedClassNames) / sizeof(kPlayCreatedClassNames[0]));

class CClassTable {
 public:
  static constexpr int kCapacity = 256;

  // Allocates an object of its class through the engine allocator,
  // constructs it (which gives it the next object id) and returns its
  // serialisable part; null when the allocation fails.
  using Factory = CSerializable* (*)();

  struct Entry {
    uint32_t name_hash = 0;  // CrcString(0, class name)
    Factory factory = nullptr;
  };

  // The program's table, built on first use with the entries of
  // kPlayCreatedClassNames reserved (hash set, no factory yet) and the flag
  // clear.
  static CClassTable& Get();

  // An empty table (count 0, flag clear) that reserves nothing.
  CClassTable() = default;
  CClassTable(const CClassTable&) = delete;
  CClassTable& operator=(const CClassTable&) = delete;

  // Registers a class and returns its index. A class of the fixed order whose
  // reserved entry has no factory yet takes that entry. Any other
  // registration is appended at the count; a full table (256 entries) adds
  // nothing and returns -1. Registrations are never checked for duplicates:
  // one class registered twice takes two indices.
  int Register(const char* class_name, Factory factory);

  int Count() const { return count_; }
  // True when 0 <= index < count.
  bool IsValidIndex(int64_t index) const { return index >= 0 && index < count_; }
  // The entry at `index`; null for an invalid index.
  const Entry* EntryAt(int64_t index) const { return IsValidIndex(index) ? &entries_[index] : nullptr; }
  // Calls the factory of entry `index`; null for an invalid index, an entry
  // without a factory, or a failed allocation.
  CSerializable* Create(int64_t index) const;

  bool SnapshotUsed() const { return snapshot_used_ != 0; }
  void SetSnapshotUsed() { snapshot_used_ = 1; }
  void ClearSnapshotUsed() { snapshot_used_ = 0; }
  bool IsSnapshotUsed() const { return SnapshotUsed(); }
  // Empties the live-object list (the objects untouched), puts object ids
  // back at their start (the next object gets id 2) and clears the snapshot
  // flag: what the teardown between application states does.
  void ResetSnapshot();
  // The factory of entry `index`; null for any index outside 0 to count - 1.
  Factory GetFactory(int32_t index) const { return IsValidIndex(index) ? entries_[index].factory : nullptr; }

 private:
  struct ReserveFixedOrder {};
  explicit CClassTable(ReserveFixedOrder);

  int32_t count_ = 0;
  Entry entries_[kCapacity];
  uint8_t snapshot_used_ = 0;
  // Entries 0..reserved_-1 belong to kPlayCreatedClassNames.
  int32_t reserved_ = 0;
};

// Runs one class's registration with the program's table at static
// initialisation and stores the index it received in the class's own index
// slot. The slot must be constant-initialised to -1 so that it reads as
// unregistered until this runs.
class CClassRegistrar {
 public:
  CClassRegistrar(const char* class_name, CClassTable::Factory factory, int& index_slot);
};

// The usual factory: the object's block comes from MemAlloc and the object
// is constructed in it.
template <class T>
CSerializable* CreateClassTableObject() {
  static_assert(alignof(T) <= 16, "MemAlloc aligns blocks to 16 bytes");
  void* block = MemAlloc(sizeof(T));
  if (block == nullptr) return nullptr;
  return new (block) T();
}

// Destroys an object that a class-table factory created: runs its destructor
// and gives its block back to the engine allocator. Null is ignored.
void DestroyClassTableObject(CSerializable* object);
