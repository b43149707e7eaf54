/*
 * Maps class indices to factories, so that code holding only a stored index can create the object.
 * The program's table starts with the fixed classes' hashes and no factories; each registrar then
 * hands over its factory and keeps the index it gets back. Because Get builds the table on its
 * first call, a registrar can run before any other static object of this program has touched it.
 */
#include "foundation/class_table.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"

static_assert(kPlayCreatedClassCount <= CClassTable::kCapacity, "the fixed classes fit the table");

namespace {

// Position of `name` in the fixed order, -1 when it is not there.
int FixedOrderIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kPlayCreatedClassCount; ++i) {
    if (std::strcmp(kPlayCreatedClassNames[i], name) == 0) return i;
  }
  return -1;
}

}  // namespace

CClassTable& CClassTable::Get() {
  static CClassTable table{ReserveFixedOrder{}};
  return table;
}

CClassTable::CClassTable(ReserveFixedOrder) {
  for (int i = 0; i < kPlayCreatedClassCount; ++i) {
    entries_[i].name_hash = CrcString(0, kPlayCreatedClassNames[i]);
    entries_[i].factory = nullptr;
  }
  count_ = kPlayCreatedClassCount;
  reserved_ = kPlayCreatedClassCount;
}

int CClassTable::Register(const char* class_name, Factory factory) {
  const int fixed = FixedOrderIndex(class_name);
  // "CProjectile" gets index 1 in the program's table, however many classes registered before it.
  // A second registration of it finds the factory set and is appended. In a default-constructed
  // table reserved_ is 0, so fixed names are appended too.
  if (fixed >= 0 && fixed < reserved_ && entries_[fixed].factory == nullptr) {
    entries_[fixed].factory = factory;
    return fixed;
  }
  if (count_ >= kCapacity) return -1;
  entries_[count_].name_hash = CrcString(0, class_name);
  entries_[count_].factory = factory;
  count_ += 1;
  return count_ - 1;
}

CSerializable* CClassTable::Create(int64_t index) const {
  const Entry* entry = EntryAt(index);
  if (entry == nullptr || entry->factory == nullptr) return nullptr;
  return entry->factory();
}

CClassRegistrar::CClassRegistrar(const char* class_name, CClassTable::Factory factory, int& index_slot) {
  index_slot = CClassTable::Get().Register(class_name, factory);
}

void DestroyClassTableObject(CSerializable* object) {
  if (object == nullptr) return;
  // The factory's block starts at the most derived object, which need not be
  // where the serialisable part lies.
  void* block = dynamic_cast<void*>(object);
  // The block's address must be taken before this call, because dynamic_cast needs an object that
  // is still alive.
  object->~CSerializable();
  MemFree(block);
}

void CClassTable::ResetSnapshot() {
  CSerializable::ResetIds();
  ClearSnapshotUsed();
}
