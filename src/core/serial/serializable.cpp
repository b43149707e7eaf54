#include "core/serial/serializable.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_alloc_zeroed.h"

namespace {

struct IdState {
  bool ids_on = true;
  uint32_t highest_id = 1;
  CSerializable* head = nullptr;
  CSerializable** tail_link = &head;
  uint32_t id_width = CSerializable::kDefaultIdWidth;
  CSerializable** table = nullptr;
  uint32_t table_size = 0;
  uint32_t marked_highest_id = 0;
  uint32_t generation = 0;
  CSerializable::ClassIndexResolver class_index_resolver = nullptr;
  // Index of the live list by id, kept in step with it so a look-up outside
  // the id table is O(1): entry `id` is the first linked object (oldest
  // first) with that id, null when none has it. Ids from kIndexLimit up are
  // not indexed and are found by the list walk. A change whose effect on
  // "first holder" is not known locally (SetId, a rebuilt list, an id given
  // to a second holder) marks the index stale; the next look-up rebuilds it
  // from the list. `duplicates` says two linked objects may share an id, so
  // a holder leaving does not simply empty its entry.
  std::vector<CSerializable*> index;
  bool index_stale = false;
  bool duplicates = false;
  // While ids are renumbered for a snapshot: the live objects by the ids
  // they held before, sorted by id (list order among equal ids), which
  // FindById answers from until they are released.
  std::vector<std::pair<uint32_t, CSerializable*>> stored_ids;
  bool stored_ids_kept = false;
};

// Ids below this are indexed (8 bytes an id up to the highest one seen).
constexpr uint32_t kIndexLimit = 1u << 20;

IdState& State() {
  static IdState state;
  return state;
}

bool InTable(const IdState& state, uint32_t id) {
  return state.table != nullptr && id >= 2 && id - 2 < state.table_size;
}

void RebuildIndex(IdState& state) {
  state.index.assign(state.index.size(), nullptr);
  state.duplicates = false;
  for (CSerializable* object = state.head; object != nullptr; object = CSerializable::NextObject(object)) {
    const uint32_t id = CSerializable::GetId(object);
    if (id >= kIndexLimit) continue;
    if (id >= state.index.size()) state.index.resize(size_t{id} + 1, nullptr);
    if (state.index[id] == nullptr)
      state.index[id] = object;
    else
      state.duplicates = true;
  }
  state.index_stale = false;
}

// `object`, a linked object, stops holding `id`.
void IndexRemove(IdState& state, const CSerializable* object, uint32_t id) {
  if (state.index_stale || id >= state.index.size() || state.index[id] != object) return;
  // Another holder further down the list would now be the first one.
  if (state.duplicates)
    state.index_stale = true;
  else
    state.index[id] = nullptr;
}

// `object`, a linked object, now holds `id`.
void IndexAdd(IdState& state, CSerializable* object, uint32_t id) {
  if (state.index_stale || id >= kIndexLimit) return;
  if (id >= state.index.size()) state.index.resize(size_t{id} + 1, nullptr);
  CSerializable*& entry = state.index[id];
  if (entry == nullptr) {
    entry = object;
  } else if (entry != object) {
    // Which of the two comes first in the list is settled by a rebuild.
    state.duplicates = true;
    state.index_stale = true;
  }
}

}  // namespace

CSerializable::CSerializable() {
  IdState& state = State();
  next_ = nullptr;
  list_generation_ = state.generation;
  if (!state.ids_on) {
    id_word_ = kNoIdWord;
    back_link_ = nullptr;
    return;
  }
  id_word_ = 0;
  back_link_ = state.tail_link;
  *state.tail_link = this;
  state.tail_link = &next_;
  AssignId(this, state.highest_id + 1);
}

CSerializable::~CSerializable() { LeaveScheme(); }

void CSerializable::UnlinkFromLiveList(CSerializable* object) {
  if (object != nullptr) object->LeaveScheme();
}

void CSerializable::LeaveScheme() {
  if (id_word_ == kNoIdWord) return;
  IdState& state = State();
  if (list_generation_ != state.generation) {
    // Linked into a list that a teardown has since emptied: its links point
    // into storage that is gone, and the current list does not hold it.
    id_word_ = kNoIdWord;
    return;
  }
  const uint32_t id = GetId(this);
  if (InTable(state, id) && state.table[id - 2] == this) state.table[id - 2] = nullptr;
  if (state.stored_ids_kept) {
    auto& kept = state.stored_ids;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [this](const auto& entry) { return entry.second == this; }),
               kept.end());
  }
  if (back_link_ != nullptr) {
    IndexRemove(state, this, id);
    Unlink();
  }
  if (id != 0 && id == state.highest_id) state.highest_id -= 1;
  id_word_ = kNoIdWord;
}

void CSerializable::Unlink() {
  IdState& state = State();
  if (state.tail_link == &next_) state.tail_link = back_link_;
  *back_link_ = next_;
  if (next_ != nullptr) next_->back_link_ = back_link_;
  next_ = nullptr;
  back_link_ = nullptr;
}

int CSerializable::GetClassIndex() const {
  const ClassIndexResolver resolver = State().class_index_resolver;
  return resolver != nullptr ? resolver(*this) : -1;
}

void CSerializable::SetClassIndexResolver(ClassIndexResolver resolver) { State().class_index_resolver = resolver; }

void CSerializable::AssignId(CSerializable* object, uint32_t id) {
  IdState& state = State();
  id &= kMaxId;
  const uint32_t current = GetId(object);
  if (state.table != nullptr) {
    if (InTable(state, current) && state.table[current - 2] == object) state.table[current - 2] = nullptr;
    if (InTable(state, id)) state.table[id - 2] = object;
  }
  // Only objects in the current live list are indexed.
  if (object->back_link_ != nullptr && object->list_generation_ == state.generation &&
      object->id_word_ != kNoIdWord) {
    IndexRemove(state, object, current);
    IndexAdd(state, object, id);
  }
  // A fresh object's id is 0, which is nobody's id: it never lowers the count.
  if (current != 0 && current == state.highest_id) state.highest_id -= 1;
  object->id_word_ = (object->id_word_ & 1u) | (id << 1);
  if (state.highest_id < id) state.highest_id = id;
}

void CSerializable::SetId(CSerializable* object, uint32_t id) {
  State().index_stale = true;
  object->id_word_ = (object->id_word_ & 1u) | ((id & kMaxId) << 1);
}

void CSerializable::SetFlag(CSerializable* object, bool flag) {
  if (flag) object->id_word_ |= 1u;
}

CSerializable* CSerializable::FindById(uint32_t id) {
  if (id == 0) return nullptr;
  return FindByIdUnchecked(id);
}

CSerializable* CSerializable::FindByIdUnchecked(uint32_t id) {
  IdState& state = State();
  if (state.stored_ids_kept) {
    const auto& kept = state.stored_ids;
    const auto it = std::lower_bound(kept.begin(), kept.end(), id,
                                     [](const auto& entry, uint32_t value) { return entry.first < value; });
    return it != kept.end() && it->first == id ? it->second : nullptr;
  }
  if (InTable(state, id)) return state.table[id - 2];
  if (id < kIndexLimit) {
    if (state.index_stale) RebuildIndex(state);
    return id < state.index.size() ? state.index[id] : nullptr;
  }
  for (CSerializable* object = state.head; object != nullptr; object = object->next_) {
    if (GetId(object) == id) return object;
  }
  return nullptr;
}

void CSerializable::KeepStoredIds() {
  IdState& state = State();
  state.stored_ids.clear();
  for (CSerializable* object = state.head; object != nullptr; object = object->next_)
    state.stored_ids.emplace_back(GetId(object), object);
  std::stable_sort(state.stored_ids.begin(), state.stored_ids.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  state.stored_ids_kept = true;
}

void CSerializable::ReleaseStoredIds() {
  IdState& state = State();
  state.stored_ids_kept = false;
  state.stored_ids.clear();
  state.stored_ids.shrink_to_fit();
}

bool CSerializable::StoredIdsKept() { return State().stored_ids_kept; }

void CSerializable::MarkAllObjects() {
  IdState& state = State();
  for (CSerializable* object = state.head; object != nullptr; object = object->next_) object->id_word_ |= 1u;
  state.marked_highest_id = state.highest_id;
}

bool CSerializable::BuildIdTable(uint32_t count) {
  FreeIdTable();
  // Entry k holds id k + 2, so no id needs more than kMaxId - 1 entries.
  if (count == 0 || count > kMaxId - 1) return false;
  IdState& state = State();
  const size_t bytes = size_t{count} * sizeof(CSerializable*);
  auto* table = static_cast<CSerializable**>(MemAllocZeroed(bytes));
  if (table == nullptr) return false;
  state.table = table;
  state.table_size = count;
  // Every id is range-checked: an object whose id lies outside the table
  // (raised by SetId, or a count smaller than the highest id) has no entry
  // and is found by the list walk. The first holder of an id keeps the entry,
  // the same object the list walk would find.
  for (CSerializable* object = state.head; object != nullptr; object = object->next_) {
    const uint32_t id = GetId(object);
    if (InTable(state, id) && state.table[id - 2] == nullptr) state.table[id - 2] = object;
  }
  return true;
}

void CSerializable::FreeIdTable() {
  IdState& state = State();
  MemFree(state.table);
  state.table = nullptr;
  state.table_size = 0;
}

uint32_t CSerializable::IdTableSize() { return State().table_size; }

bool CSerializable::IdsOn() { return State().ids_on; }

bool CSerializable::SetIdsOn(bool on) {
  const bool previous = State().ids_on;
  State().ids_on = on;
  return previous;
}

uint32_t CSerializable::HighestId() { return State().highest_id; }
void CSerializable::SetHighestId(uint32_t id) { State().highest_id = id; }
uint32_t CSerializable::MarkedHighestId() { return State().marked_highest_id; }
uint32_t CSerializable::IdWidth() { return State().id_width; }

bool CSerializable::SetIdWidth(uint32_t width) {
  if (width < 1 || width > 32) return false;
  State().id_width = width;
  return true;
}

CSerializable* CSerializable::FirstObject() { return State().head; }

void CSerializable::ResetIds() {
  IdState& state = State();
  state.head = nullptr;
  state.tail_link = &state.head;
  state.highest_id = 1;
  state.marked_highest_id = 0;
  state.id_width = kDefaultIdWidth;
  FreeIdTable();
  state.generation += 1;
  state.index.clear();
  state.index_stale = false;
  state.duplicates = false;
  ReleaseStoredIds();
}

void CSerializable::RebuildLiveList(CSerializable* const* objects, uint32_t count) {
  IdState& state = State();
  const uint32_t kept_mark = state.generation + 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (objects[i] != nullptr) objects[i]->list_generation_ = kept_mark;
  }
  // Detach the old list; what is not kept leaves the scheme.
  for (CSerializable* object = state.head; object != nullptr;) {
    CSerializable* next = object->next_;
    if (object->list_generation_ != kept_mark) object->id_word_ = kNoIdWord;
    object->next_ = nullptr;
    object->back_link_ = nullptr;
    object = next;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (objects[i] != nullptr) {
      objects[i]->next_ = nullptr;
      objects[i]->back_link_ = nullptr;
    }
  }
  state.head = nullptr;
  state.tail_link = &state.head;
  uint32_t highest = 1;
  for (uint32_t i = 0; i < count; ++i) {
    CSerializable* object = objects[i];
    if (object == nullptr) continue;
    object->list_generation_ = state.generation;
    // Objects without an id stay outside; an object named twice is linked once.
    if (object->id_word_ == kNoIdWord || object->back_link_ != nullptr) continue;
    object->back_link_ = state.tail_link;
    *state.tail_link = object;
    state.tail_link = &object->next_;
    highest = GetId(object);
  }
  state.highest_id = highest;
  state.index_stale = true;
}
