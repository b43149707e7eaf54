#pragma once
// Unique ids: 256 namespaces (the top byte of an id), each counting from 1.
// An id is namespace * 2^24 + count. Ids are never reused.
#include <cstddef>
#include <cstdint>
#include <map>

// Source id meaning "the default namespace".
inline constexpr uint32_t kDefaultIdSource = 0xFFFFFFFFu;

// Stores the next id of the source id's namespace (the default namespace for
// kDefaultIdSource, i.e. -1) in `out` and returns it.
uint32_t MakeUniqueId(uint32_t& out, uint32_t sourceId);
// Sets the counter of the id's namespace to the id.
void SetUniqueIdCounter(uint32_t id);
// Makes the id's namespace the default one.
void SetDefaultIdNamespace(uint32_t id);
// Every counter back to 0 and the default namespace to 0 (a fresh program).
void ResetUniqueIds();

// A program-wide map from unique id to a 32-bit value.
class CIdRegistry {
 public:
  static CIdRegistry& Get();
  // The value registered for the id, 0 when none.
  uint32_t Find(uint32_t id) const;
  // An id already present keeps its value (false then).
  bool Insert(uint32_t id, uint32_t value);
  // A new id in the namespace of `namespaceId`, registered with the value.
  uint32_t AllocateAndInsert(uint32_t namespaceId, uint32_t value);
  void Clear();
  size_t Count() const;

 private:
  std::map<uint32_t, uint32_t> values_;
};
