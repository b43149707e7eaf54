/*
 * Interns lists of device states so that equal lists share one pointer, and uses those pointers to
 * send the device mainly what changes. FindStateBlock joins interned descriptions in a block;
 * ApplyStateBlock compares the block's pointers with those last applied, marks wanted values and
 * lets the flush methods send the differences. Entries still away from their default stay listed
 * with the default as wanted value, so a later flush undoes what its block does not ask for.
 * InitStateCache must run before blocks are applied. The caches are process-wide statics, while
 * the entry tables belong to the renderer.
 */
#include "render/state_cache.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "render/render_surface.h"
#include "render/renderer.h"

// The interning functions return these when no pairs are left, so an empty description never
// enters a cache and its pointer stays valid when the transient caches are freed.
const StatePair kEmptyRenderDescription[1] = {{0, 0}};
const StatePair kEmptyStageDescription[1] = {{0, 0}};

namespace {

// Resident storage is the runtime heap's and lives for the run; transient
// storage is engine memory of the current application state.
void* CacheAlloc(size_t bytes, bool transient) { return transient ? MemAlloc(bytes) : std::malloc(bytes); }
void CacheFree(void* block, bool transient) {
  if (transient) {
    MemFree(block);
  } else {
    std::free(block);
  }
}

// A growable array of pointers, grown in steps of 16.
struct PointerCache {
  void** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  // Takes ownership of the item, which FreeAll must free with the same flag. Growth copies into a
  // new array: the 17th item finds count and capacity at 16 and moves the pointers to an array of
  // 32. The items themselves stay put, so interned pointers remain valid.
  void Append(void* item, bool transient) {
    if (count == capacity) {
      const int32_t grown = capacity + 16;
      auto** bigger = static_cast<void**>(CacheAlloc(sizeof(void*) * static_cast<size_t>(grown), transient));
      if (count > 0) std::memcpy(bigger, items, sizeof(void*) * static_cast<size_t>(count));
      CacheFree(items, transient);
      items = bigger;
      capacity = grown;
    }
    items[count++] = item;
  }
  void FreeAll(bool transient) {
    for (int32_t i = 0; i < count; ++i) CacheFree(items[i], transient);
    CacheFree(items, transient);
    *this = PointerCache{};
  }
};

struct Caches {
  PointerCache render[2];
  PointerCache stage[2];
  PointerCache blocks[2];
};

Caches& GetCaches() {
  static Caches caches;
  return caches;
}

// The working list of an interning; grows past its usual 64 (or 27) pairs
// when a merged description is longer, keeping duplicates in order.
using WorkingList = std::vector<StatePair>;

// Walks back past larger indices only, so a pair goes after earlier ones of the same index.
// Inserting (7, 0) into 2, 7, 13 gives 2, 7, 7, 13 with the new pair as the second 7. When a block
// is applied, the later pair overwrites the earlier one, so the last wins.
void InsertSorted(WorkingList* list, StatePair pair) {
  size_t at = list->size();
  while (at > 0 && (*list)[at - 1].index > pair.index) --at;
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), pair);
}

// Searches the cache linearly and adds a terminated copy on a miss. A transient result dies with
// FreeTransientStateCaches.
const StatePair* FindOrAdd(PointerCache* cache, const WorkingList& list, bool transient, bool* found) {
  for (int32_t i = 0; i < cache->count; ++i) {
    const auto* candidate = static_cast<const StatePair*>(cache->items[i]);
    // The lengths must match before memcmp, which could otherwise read past a shorter candidate or
    // accept a longer one that merely starts with the same pairs.
    if (DescriptionLength(candidate) != list.size()) continue;
    if (list.empty() || std::memcmp(candidate, list.data(), sizeof(StatePair) * list.size()) == 0) {
      if (found) *found = true;
      return candidate;
    }
  }
  auto* copy = static_cast<StatePair*>(CacheAlloc(sizeof(StatePair) * (list.size() + 1), transient));
  if (!list.empty()) std::memcpy(copy, list.data(), sizeof(StatePair) * list.size());
  copy[list.size()] = StatePair{0, 0};
  cache->Append(copy, transient);
  if (found) *found = false;
  return copy;
}

bool UnderFlagControl(uint32_t index) {
  return index == render_state::kCullMode || index == render_state::kDepthWrite ||
         index == render_state::kAlphaBlend || index == render_state::kFog;
}

}  // namespace

uint32_t DescriptionLength(const StatePair* description) {
  uint32_t n = 0;
  while (description && description[n].index != 0) ++n;
  return n;
}

int32_t StateCacheCount(StateCacheKind kind, bool transient) {
  Caches& c = GetCaches();
  const int t = transient ? 1 : 0;
  switch (kind) {
    case StateCacheKind::kRender: return c.render[t].count;
    case StateCacheKind::kStage: return c.stage[t].count;
    case StateCacheKind::kBlock: return c.blocks[t].count;
  }
  return 0;
}

// Takes pairs from the flags first, then from the description, and interns the result. Without
// kOwnStates the flags alone decide the four controlled states: kBlend gives (13, 1), and a (7, 0)
// in the description is dropped. With kOwnStates the description's pairs count, and kNoCull is the
// one flag that still adds a pair.
const StatePair* InternRenderDescription(uint8_t flags, const StatePair* description, bool transient,
                                         bool* found) {
  WorkingList list;
  list.reserve(64);
  const bool own = (flags & block_flag::kOwnStates) != 0;
  // These pushes follow ascending index order, 2, 7, 13, 20, as InsertSorted relies on the list
  // being sorted already.
  if (flags & block_flag::kNoCull) list.push_back({render_state::kCullMode, 0});
  if ((flags & block_flag::kNoDepthWrite) && !own) list.push_back({render_state::kDepthWrite, 0});
  if ((flags & block_flag::kBlend) && !own) list.push_back({render_state::kAlphaBlend, 1});
  if ((flags & block_flag::kNoFog) && !own) list.push_back({render_state::kFog, 0});
  for (const StatePair* p = description; p && p->index != 0; ++p) {
    if (p->index >= kRenderStateIndices) continue;  // no such state
    // Dropping defaults lets lists with the same effect compare equal; a flush brings back the
    // default of a listed state that nobody wants.
    if (p->value == RenderStateDefault(p->index)) continue;
    if (!own && UnderFlagControl(p->index)) continue;
    InsertSorted(&list, *p);
  }
  if (list.empty()) {
    if (found) *found = true;
    return kEmptyRenderDescription;
  }
  return FindOrAdd(&GetCaches().render[transient ? 1 : 0], list, transient, found);
}

// Defaults are looked up per stage, but all stages share one cache, so equal lists made for two
// stages get one pointer.
const StatePair* InternStageDescription(uint32_t stage, const StatePair* description, bool transient,
                                        bool* found) {
  WorkingList list;
  list.reserve(kStageStateIndices);
  for (const StatePair* p = description; p && p->index != 0; ++p) {
    if (p->index >= kStageStateIndices) continue;
    if (p->value == StageStateDefault(stage, p->index)) continue;
    InsertSorted(&list, *p);
  }
  if (list.empty()) {
    if (found) *found = true;
    return kEmptyStageDescription;
  }
  return FindOrAdd(&GetCaches().stage[transient ? 1 : 0], list, transient, found);
}

// A description added a moment ago cannot be part of an existing block, so allFound false skips
// the search. Passing true when unsure costs only the search, while passing false for known
// descriptions can make a second block with the same contents.
const StateBlock* InternStateBlock(const StatePair* render, const StatePair* const stages[kStateStages],
                                   bool allFound, bool transient) {
  PointerCache& cache = GetCaches().blocks[transient ? 1 : 0];
  if (allFound) {
    for (int32_t i = 0; i < cache.count; ++i) {
      const auto* block = static_cast<const StateBlock*>(cache.items[i]);
      if (block->render == render && block->stages[0] == stages[0] && block->stages[1] == stages[1] &&
          block->stages[2] == stages[2] && block->stages[3] == stages[3]) {
        return block;
      }
    }
  }
  auto* block = static_cast<StateBlock*>(CacheAlloc(sizeof(StateBlock), transient));
  // Unique only within one cache: the first resident and the first transient block are both 0.
  block->number = static_cast<uint32_t>(cache.count);
  block->render = render;
  for (uint32_t s = 0; s < kStateStages; ++s) block->stages[s] = stages[s];
  cache.Append(block, transient);
  return block;
}

// Pointers handed out from these caches dangle afterwards, so ReleaseLevelStateCaches calls
// ForgetTransientStatePointers first. The emptied caches can be filled again, with block numbers
// restarting at 0.
void FreeTransientStateCaches() {
  Caches& c = GetCaches();
  c.blocks[1].FreeAll(true);
  c.render[1].FreeAll(true);
  c.stage[1].FreeAll(true);
}

// ---- The renderer's state tables ----------------------------------------------

void CRenderer::ResetStateEntries() {
  for (StateEntry& e : state_tables_.render) e = StateEntry{};
  for (auto& stage : state_tables_.stage)
    for (StateEntry& e : stage) e = StateEntry{};
  state_tables_.renderListCount = 0;
  for (uint32_t& n : state_tables_.stageListCount) n = 0;
  state_tables_.lockedBits = 0;
}

// Sends every default without comparing and makes the entries agree, dropping any locks. The
// listed flags are cleared but the list counts are not, so InitStateCache zeroes those itself.
void CRenderer::RestoreStates() {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  for (const StateTableRow& row : kRenderStateTable) {
    StateEntry& e = state_tables_.render[row.index];
    e.device = row.device;
    e.defaultValue = e.applied = e.wanted = row.defaultValue;
    e.listed = false;
    e.locked = false;
    device.SetRenderState(row.device, row.defaultValue);
  }
  state_tables_.lockedBits = 0;
  for (const StateTableRow& row : kStageStateTable) {
    for (uint32_t s = 0; s < kStateStages; ++s) {
      StateEntry& e = state_tables_.stage[s][row.index];
      const uint32_t value = StageStateDefault(s, row.index);
      e.device = row.device;
      e.defaultValue = e.applied = e.wanted = value;
      e.listed = false;
      e.locked = false;
      device.SetTextureStageState(s, row.device, value);
    }
  }
  // The device takes what was set at once: it defers nothing.
}

void CRenderer::InitStateCache() {
  TraceCall("CRenderer::InitStateCache");
  ResetStateEntries();
  RestoreStates();
  // These reads need the defaults RestoreStates has just loaded; after ResetStateEntries alone
  // they would be 0.
  state_tables_.lastDepthWrite = state_tables_.render[render_state::kDepthWrite].defaultValue;
  state_tables_.lastCull = state_tables_.render[render_state::kCullMode].defaultValue;
  state_tables_.lastBlend = state_tables_.render[render_state::kAlphaBlend].defaultValue;
  staged_count_ = 0;
  state_tables_.renderListCount = 0;
  for (uint32_t& n : state_tables_.stageListCount) n = 0;
  last_render_description_ = kEmptyRenderDescription;
  for (const StatePair*& d : last_stage_descriptions_) d = kEmptyStageDescription;
  // With no pairs given, all five descriptions are the static empty ones, so this block asks for
  // nothing but defaults.
  default_block_ = FindStateBlock(block_flag::kOwnStates, nullptr, nullptr);
  const void* none[kTextureSetSize] = {};
  empty_texture_set_ = FindTextureSet(none, 0);
  state_tables_.fadeDepthWrite = 1;
  state_tables_.fadeCull = 0;
  current_block_ = default_block_;
  current_texture_set_ = empty_texture_set_;
  // The device's constant table starts in the fixed-function size; it is
  // told the size the renderer's state stands for, so that the first
  // shader's constants fit before any fixed-function draw has switched it.
  platform::GraphicsDevice().SetConstantMode(fixed_function_ ? platform::ConstantMode::k96
                                                             : platform::ConstantMode::k192);
}

const StateBlock* CRenderer::FindStateBlock(uint8_t flags, const StatePair* render,
                                            const StatePair* const* stages) {
  const bool transient = StateCachesTransient();
  bool allFound = true;
  bool found = false;
  const StatePair* interned = InternRenderDescription(flags, render, transient, &found);
  allFound = allFound && found;
  const StatePair* stageLists[kStateStages];
  for (uint32_t s = 0; s < kStateStages; ++s) {
    stageLists[s] = InternStageDescription(s, stages ? stages[s] : nullptr, transient, &found);
    allFound = allFound && found;
  }
  return InternStateBlock(interned, stageLists, allFound, transient);
}

// Merges the extra pairs behind the block's own and interns the result; the block passed in is not
// changed. If the block has (14, 5) and the extra list (14, 6), both are kept in that order, and 6
// takes effect when the new block is applied.
const StateBlock* CRenderer::StateBlockWithStates(const StateBlock* block, const StatePair* extra) {
  if (!block || !extra || extra->index == 0) return block;
  std::vector<StatePair> merged(block->render, block->render + DescriptionLength(block->render));
  for (const StatePair* p = extra; p->index != 0; ++p) {
    if (p->index >= kRenderStateIndices || p->value == RenderStateDefault(p->index)) continue;
    InsertSorted(&merged, *p);
  }
  merged.push_back({0, 0});
  const bool transient = StateCachesTransient();
  bool found = false;
  // kOwnStates keeps the pairs for states 2, 7, 13 and 20, which would otherwise be filtered out
  // of the merged list.
  const StatePair* interned = InternRenderDescription(block_flag::kOwnStates, merged.data(), transient, &found);
  return InternStateBlock(interned, block->stages, found, transient);
}

// Unless the flags include kOwnStates, they replace the block's pairs for the four controlled
// states instead of adding to them: kBlend on a block with (7, 0) gives (13, 1) and leaves depth
// write at its default.
const StateBlock* CRenderer::StateBlockWithFlags(const StateBlock* block, uint8_t flags) {
  if (!block || flags == 0) return block;
  const bool transient = StateCachesTransient();
  bool found = false;
  const StatePair* interned = InternRenderDescription(flags, block->render, transient, &found);
  return InternStateBlock(interned, block->stages, found, transient);
}

// The listed flag keeps an index from entering twice, so the list cannot outgrow its array, which
// has one slot per index.
void CRenderer::ListRenderState(uint32_t index) {
  StateEntry& e = state_tables_.render[index];
  if (e.listed) return;
  e.listed = true;
  state_tables_.renderList[state_tables_.renderListCount++] = static_cast<uint8_t>(index);
}

void CRenderer::ListStageState(uint32_t stage, uint32_t index) {
  StateEntry& e = state_tables_.stage[stage][index];
  if (e.listed) return;
  e.listed = true;
  state_tables_.stageList[stage][state_tables_.stageListCount[stage]++] = static_cast<uint8_t>(index);
}

// A tint alpha below 255 counts as fading. A block that does not blend by itself is then drawn
// with blending on and with the fade values for depth write and culling. Each stage is compared
// alone, so a block that differs in stage 2 sends nothing for the other three.
void CRenderer::ApplyStateBlock(const StateBlock* block) {
  if (!block) return;
  StateTables& t = state_tables_;
  t.fading = TintAlpha() < 255 ? 1 : 0;
  current_block_ = block;
  if (!(block->render == last_render_description_ && t.fading == t.lastBlend)) {
    last_render_description_ = block->render;
    for (const StatePair* p = block->render; p->index != 0; ++p) {
      t.render[p->index].wanted = p->value;
      ListRenderState(p->index);
    }
    // Must be read before the fade values overwrite them: these are the block's own wishes, which
    // ApplyFade sends back when a fade ends.
    t.lastBlend = t.render[render_state::kAlphaBlend].wanted;
    t.lastDepthWrite = t.render[render_state::kDepthWrite].wanted;
    t.lastCull = t.render[render_state::kCullMode].wanted;
    if (t.lastBlend == 0 && t.fading) {
      t.render[render_state::kAlphaBlend].wanted = 1;
      t.render[render_state::kDepthWrite].wanted = t.fadeDepthWrite;
      t.render[render_state::kCullMode].wanted = t.fadeCull;
      ListRenderState(render_state::kAlphaBlend);
      ListRenderState(render_state::kDepthWrite);
      ListRenderState(render_state::kCullMode);
    }
    FlushRenderStates();
  }
  for (uint32_t s = 0; s < kStateStages; ++s) {
    if (block->stages[s] == last_stage_descriptions_[s]) continue;
    last_stage_descriptions_[s] = block->stages[s];
    for (const StatePair* p = block->stages[s]; p->index != 0; ++p) {
      t.stage[s][p->index].wanted = p->value;
      ListStageState(s, p->index);
    }
    FlushStageStates(s);
  }
}

// Sends the listed differences, except for locked states, and compacts the list in place; kept
// never passes i, so no index is overwritten before it is read. Say block A wants state 14 at 5: 5
// is sent, the entry stays listed and its wanted value returns to 0x302. If block B does not
// mention 14, its flush sends 0x302 and drops the entry.
void CRenderer::FlushRenderStates() {
  StateTables& t = state_tables_;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < t.renderListCount; ++i) {
    const uint32_t index = t.renderList[i];
    StateEntry& e = t.render[index];
    if (!e.locked && e.applied != e.wanted) SetStateValue(index, e.wanted);
    if (e.applied != e.defaultValue) {
      t.renderList[kept++] = static_cast<uint8_t>(index);
      e.wanted = e.defaultValue;
    } else {
      e.listed = false;
    }
  }
  t.renderListCount = kept;
}

void CRenderer::FlushStageStates(uint32_t stage) {
  StateTables& t = state_tables_;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < t.stageListCount[stage]; ++i) {
    const uint32_t index = t.stageList[stage][i];
    StateEntry& e = t.stage[stage][index];
    if (e.applied != e.wanted) SetTextureStageState(stage, index);
    if (e.applied != e.defaultValue) {
      t.stageList[stage][kept++] = static_cast<uint8_t>(index);
      e.wanted = e.defaultValue;
    } else {
      e.listed = false;
    }
  }
  t.stageListCount[stage] = kept;
}

// Sends without comparing and ignores the lock, which lets LockState use it; other callers check
// the lock themselves.
void CRenderer::SetStateValue(uint32_t index, uint32_t value) {
  if (index == 0 || index >= kRenderStateIndices) return;
  StateEntry& e = state_tables_.render[index];
  e.applied = value;
  uint32_t sent = value;
  // Only the sent value is scaled; applied keeps the unscaled one, so that comparing it with
  // wanted still works. A reference of 240 with an object alpha of 128 is sent as 120.
  if (index == render_state::kAlphaReference) sent = value * object_alpha_ / 255u;
  // An entry whose row was never loaded names no device state.
  if (e.device != kUnloadedDeviceState) platform::GraphicsDevice().SetRenderState(e.device, sent);
  if (index == render_state::kBackBufferMultisample || index == render_state::kTargetMultisample)
    UpdateScreenConstants();
}

void CRenderer::SetTextureStageState(uint32_t stage, uint32_t index) {
  if (stage >= kStateStages || index == 0 || index >= kStageStateIndices) return;
  StateEntry& e = state_tables_.stage[stage][index];
  if (e.device != kUnloadedDeviceState) platform::GraphicsDevice().SetTextureStageState(stage, e.device, e.wanted);
  e.applied = e.wanted;
}

void CRenderer::SetTexture(uint32_t stage, const CTexture* texture) {
  platform::GraphicsDevice().SetTexture(stage, texture ? texture->DeviceTexture() : platform::ResourceHandle{}, 0);
}

void CRenderer::ApplyTextureSet(const TextureSet* set) {
  if (!set) return;
  for (uint32_t s = 0; s < kStateStages; ++s) {
    // With no current set, all four stages are sent, null textures too, since there is nothing to
    // compare with.
    const void* current = current_texture_set_ ? current_texture_set_->textures[s] : nullptr;
    if (set->textures[s] != current || !current_texture_set_)
      SetTexture(s, static_cast<const CTexture*>(set->textures[s]));
  }
  current_texture_set_ = set;
}

// Switches fading for the block already applied, without walking its description. If that block
// blends by itself, nothing is sent. The sends bypass the wanted values, so the unlocked entries
// are then listed with their defaults as wanted, ready for the next flush.
void CRenderer::ApplyFade(uint8_t fading) {
  StateTables& t = state_tables_;
  t.fading = fading;
  if (t.lastBlend == 0) {
    auto send = [this](uint32_t index, uint32_t value) {
      if (!state_tables_.render[index].locked) SetStateValue(index, value);
    };
    if (fading) {
      send(render_state::kAlphaBlend, 1);
      send(render_state::kDepthWrite, t.fadeDepthWrite);
      send(render_state::kCullMode, t.fadeCull);
    } else {
      send(render_state::kAlphaBlend, 0);
      send(render_state::kDepthWrite, t.lastDepthWrite);
      send(render_state::kCullMode, t.lastCull);
    }
  }
  for (uint32_t index : {render_state::kAlphaBlend, render_state::kDepthWrite, render_state::kCullMode}) {
    StateEntry& e = t.render[index];
    if (e.locked) continue;
    e.wanted = e.defaultValue;
    ListRenderState(index);
  }
}

void CRenderer::LockState(uint32_t index, uint32_t value) {
  TraceCall("CRenderer::LockState");
  if (index == 0 || index >= kRenderStateIndices) return;
  state_tables_.render[index].locked = true;
  // State 64 has no bit in a 64-bit word, and shifting by 64 would be undefined; its lock lives in
  // the entry alone.
  if (index < 64) state_tables_.lockedBits |= uint64_t{1} << index;
  SetStateValue(index, value);
}

// Sends nothing itself: the entry is listed with its default as wanted value, and the next flush
// sends that or what its block asks for.
void CRenderer::UnlockState(uint32_t index) {
  TraceCall("CRenderer::UnlockState");
  if (index == 0 || index >= kRenderStateIndices) return;
  StateEntry& e = state_tables_.render[index];
  e.locked = false;
  if (index < 64) state_tables_.lockedBits &= ~(uint64_t{1} << index);
  // With the old description pointer left in place, the next ApplyStateBlock could match it and
  // skip the flush, leaving the locked value on the device.
  current_block_ = nullptr;
  last_render_description_ = nullptr;
  e.wanted = e.defaultValue;
  ListRenderState(index);
}

// Only records the wish. The next FlushRenderStates sends it, if the state is not locked, and puts
// wanted back to the default, so the value lasts until the flush after that unless it is asked for
// again.
void CRenderer::SetWantedState(uint32_t index, uint32_t value) {
  if (index == 0 || index >= kRenderStateIndices) return;
  state_tables_.render[index].wanted = value;
  ListRenderState(index);
}

void CRenderer::ForgetTransientStatePointers() {
  current_block_ = default_block_;
  last_render_description_ = kEmptyRenderDescription;
  for (const StatePair*& d : last_stage_descriptions_) d = kEmptyStageDescription;
}

void CRenderer::ReleaseLevelStateCaches() {
  TraceCall("CRenderer::ReleaseLevelStateCaches");
  // Nothing may keep pointing into the caches freed here: the next block
  // made in engine memory could take the same address and be taken for
  // the one last applied.
  ForgetTransientStatePointers();
  FreeTransientStateCaches();
}

void CRenderer::LogCacheUse(const char* when) {
  LOG_INFO(logcat::kRender,
           "render caches %s: blocks %d resident, %d transient; descriptions %d/%d resident, %d/%d transient; "
           "vertex heap bottom %u, top %u, peak %u",
           when, StateCacheCount(StateCacheKind::kBlock, false), StateCacheCount(StateCacheKind::kBlock, true),
           StateCacheCount(StateCacheKind::kRender, false), StateCacheCount(StateCacheKind::kStage, false),
           StateCacheCount(StateCacheKind::kRender, true), StateCacheCount(StateCacheKind::kStage, true),
           vertex_heap_.BottomUsed(), vertex_heap_.TopUsed(), vertex_heap_.PeakTopUsed());
}
