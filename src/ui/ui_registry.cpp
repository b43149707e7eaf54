/*
 * Keeps ten hash tables behind one program-wide object and turns names into values through them.
 * Names are hashed first, so the by-name calls end in the by-hash Find or Add, and ResolveBinding
 * only picks a table before it calls Find. The object is built during static initialisation by
 * whichever comes first, a registration or the initialiser below; a later Create empties it
 * instead of building a second one.
 */
#include "ui/ui_registry.h"

#include "core/debug/log.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"

namespace {

CUIRegistry*& RegistrySlot() {
  static CUIRegistry* registry = nullptr;
  return registry;
}

// Block size of a table asked to hold `entries`: the next power of two of
// slots, 12 bytes each.
uint32_t TableBytes(uint32_t entries) {
  // A request for 200 entries doubles up to 256 slots, while 2048 is already a power of two and
  // stays at 2048.
  uint32_t slots = 1;
  while (slots < entries) slots *= 2;
  return slots * CHashTable<CUIValue>::kSlotBytes;
}

uint32_t HashName(const char* name) { return name ? CrcString(0, name) : 0u; }

// Binding type -> table.
constexpr uint32_t kBindingTable[CUIRegistry::kBindingTypeCount] = {
    CUIRegistry::kNumberVariables, CUIRegistry::kBindingType1,      CUIRegistry::kTextVariables,
    CUIRegistry::kIndirectVariables, CUIRegistry::kBindingType4, CUIRegistry::kNumberVariables,
};

// Created before main, so that its blocks come from the runtime heap even
// when no static registration happens to reach it first.
[[maybe_unused]] const bool g_registry_built = (CUIRegistry::Get(), true);

}  // namespace

CUIRegistry::CUIRegistry() {
  for (uint32_t t = 0; t < kTableCount; ++t) {
    const uint32_t bytes = TableBytes(t == kTextVariables ? kRequestedTextEntries : kRequestedEntries);
    if (!tables_[t].Init(bytes)) LOG_ERROR(logcat::kCore, "ui registry: table %u could not be set up", t);
  }
}

CUIRegistry& CUIRegistry::Get() {
  // The check matters because Create empties a registry that already exists; calling it here
  // unconditionally would drop every registration on each access.
  CUIRegistry* registry = RegistrySlot();
  return registry ? *registry : Create();
}

CUIRegistry* CUIRegistry::Instance() { return RegistrySlot(); }

CUIRegistry& CUIRegistry::Create() {
  CUIRegistry*& slot = RegistrySlot();
  if (slot) {
    slot->ClearAll();
    return *slot;
  }
  if (CMemoryManager::Get().HeapExists())
    LOG_WARN(logcat::kCore, "ui registry: created after the engine heap; its tables will not survive a reset");
  // Never destroyed: late static destructors may still look names up.
  slot = new CUIRegistry();
  return *slot;
}

void CUIRegistry::ClearAll() {
  for (CHashTable<CUIValue>& table : tables_) table.Clear();
  textVariableCount_ = 0;
}

CUIValue CUIRegistry::Find(uint32_t table, uint32_t nameHash) const {
  if (table >= kTableCount) return {};
  const CUIValue* stored = tables_[table].Find(nameHash);
  if (!stored) return {};
  // The location is read again on each look-up, so a publisher can point it at another variable
  // without registering the name again. A null location gives an empty value instead of a read
  // through null.
  if (table == kIndirectVariables) {
    void* const* location = stored->VariableAs<void*>();
    return location ? CUIValue(*location) : CUIValue();
  }
  return *stored;
}

CUIValue CUIRegistry::FindByName(uint32_t table, const char* name) const { return Find(table, HashName(name)); }

CUIValue* CUIRegistry::Add(uint32_t table, uint32_t nameHash, CUIValue value) {
  if (table >= kTableCount) return nullptr;
  return tables_[table].Insert(nameHash, value);
}

CUIValue* CUIRegistry::AddByName(uint32_t table, const char* name, CUIValue value) {
  return Add(table, HashName(name), value);
}

void CUIRegistry::ClearTextVariables() {
  tables_[kTextVariables].Clear();
  textVariableCount_ = 0;
}

void* CUIRegistry::ResolveBinding(uint32_t bindingType, uint32_t nameHash) const {
  if (bindingType >= kBindingTypeCount) return nullptr;
  // Binding types are not table numbers: type 2 reads table 4, and types 0 and 5 share table 0.
  // Type 3 also gets the extra read that Find does for the indirect table.
  return Find(kBindingTable[bindingType], nameHash).Variable();
}

uint32_t CUIRegistry::Count(uint32_t table) const { return table < kTableCount ? tables_[table].Count() : 0; }

uint32_t CUIRegistry::Slots(uint32_t table) const { return table < kTableCount ? tables_[table].Capacity() : 0; }
