/*
 * Stores clip hashes in a sparse table, by source pose and then destination pose, and picks single
 * clips or chains of clips from it. The first Get() feeds the content list through AddWoundedClip,
 * which grows rows, cells and lists on demand. Lookups go through Cell, so a gap at any level ends
 * as hash 0, which means no clip. FindWoundedPath builds chains out of single transition lookups
 * and keeps its steps in arrays that all levels of its recursion share.
 */
#include "characters/wounded_pose_graph.h"

#include <cstring>

#include "core/memory/heap_allocator.h"
#include "core/text/crc_string.h"

namespace {

CRuntimeHeapAllocator& Heap() {
  static CRuntimeHeapAllocator heap;
  return heap;
}
// The zero fill stands in for constructors: rows and cells are used straight from this memory, so
// zero bytes must mean null pointers and zero counts.
void* Alloc(size_t size) {
  CAllocator* owner = nullptr;
  void* block = Heap().Alloc(size, &owner);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}
void Free(void* block) {
  if (block != nullptr) Heap().Free(block);
}

// Grows an array of `size`-byte entries to hold `needed`, the capacity
// raised to the next multiple of 4; new entries start empty.
bool Grow(void** array, uint16_t* capacity, int needed, size_t size) {
  if (needed <= *capacity) return true;
  // Needing 4 gives 4, needing 5 gives (5 + 3) / 4 * 4 = 8.
  const int wanted = (needed + 3) / 4 * 4;
  void* grown = Alloc(size * static_cast<size_t>(wanted));
  if (grown == nullptr) return false;
  // The copy is shallow: what the entries point to now belongs to the new block, so only the old
  // array itself is freed. A reference into the old array is dead after this.
  if (*array != nullptr) std::memcpy(grown, *array, size * *capacity);
  Free(*array);
  *array = grown;
  *capacity = static_cast<uint16_t>(wanted);
  return true;
}

// When the list cannot grow, the clip is dropped and the list stays as it was. A hash added twice
// is kept twice and is picked more often.
void Append(WoundedList& list, uint32_t hash) {
  if (!Grow(reinterpret_cast<void**>(&list.hashes), &list.capacity, list.count + 1, sizeof(uint32_t))) return;
  list.hashes[list.count++] = hash;
}

// Rows differ in length, so the destination is tested against its own row. The result can still be
// null inside that range, for a pair that has no clips.
const WoundedCell* Cell(const CWoundedPoses& graph, int source, int destination) {
  if (source < 0 || source >= graph.row_count || destination < 0) return nullptr;
  const WoundedRow& row = graph.rows[source];
  return destination < row.count ? row.cells[destination] : nullptr;
}

// The steps of the chain being built (the search is not re-entrant).
int g_step_from[kMaxWoundedPathSteps];
// Entry d of both arrays is the step taken at depth d; only entries below the current depth belong
// to the chain.
int g_step_to[kMaxWoundedPathSteps];

struct Entry {
  int source;
  int destination;
  bool idle;
  const char* clip;
};
// Order matters among entries with the same pair and kind, since it fixes the list index a random
// number lands on: for 0 to 0, random 4 gives 4 % 3 = 1, the second clip.
constexpr Entry kContent[] = {
    {0, 0, false, "sld1_ArchingBack"},
    {0, 0, false, "sld1_DeadPose_ReachingOut"},
    {0, 0, false, "sld1_HeadRolling"},
    {0, 1, false, "sld1_LyingDown_to_KneesUp"},
    {0, 2, false, "sld1_PainedRoll_toFetal"},
    {1, 1, false, "sld1_ArchingBack1"},
    {1, 1, false, "sld1_ArmWound"},
    {1, 1, false, "sld1_CharleyHorse"},
    {1, 1, false, "sld1_HeadRolling1"},
    {1, 1, false, "sld1_LightlyWounded"},
    {1, 1, false, "sld1_Sustained_ReachingOut"},
    {1, 0, false, "sld1_KneesUp_to_LyingDown"},
    {1, 2, false, "sld1_KneesUp_to_Fetal"},
    {1, 2, false, "sld1_PainedRoll_toFetal1"},
    {2, 3, false, "sld1_Collapse_toStomach"},
    {2, 2, false, "sld1_Fetal_SideReachingOut"},
    {2, 2, false, "sld1_HoldingGuts"},
    {2, 2, false, "sld1_HurtLeg"},
    {2, 2, false, "sld1_ReachingOut"},
    {2, 0, false, "sld1_PainedRoll_toLyingDown"},
    {2, 0, false, "sld1_beingAided"},
    {3, 3, false, "sld1_ReachingForward"},
    {3, 3, false, "sld1_TryingToGetUp"},
    {3, 2, false, "sld1_Rolloff_Stomach"},
    {3, 0, false, "Sld1_rolloff_stomach_toLyingDown"},
    {0, 0, true, "sld1_LyingDown_idle"},
    {3, 3, true, "sld1_Stomach_idle"},
    {2, 2, true, "sld1_Fetal_idle"},
    {1, 1, true, "sld1_KneesUp_idle"},
};

}  // namespace

CWoundedPoses& CWoundedPoses::Get() {
  static CWoundedPoses graph;
  static bool built = false;
  if (!built) {
    built = true;
    for (const Entry& e : kContent) AddWoundedClip(e.source, graph, CrcString(0, e.clip), e.destination, e.idle);
  }
  return graph;
}

// Frees from the inside out, because each block is reached only through the one that holds it.
CWoundedPoses::~CWoundedPoses() {
  for (int r = 0; r < row_count; ++r) {
    WoundedRow& row = rows[r];
    for (int c = 0; c < row.count; ++c) {
      if (row.cells[c] == nullptr) continue;
      Free(row.cells[c]->idle.hashes);
      Free(row.cells[c]->transition.hashes);
      Free(row.cells[c]);
    }
    Free(row.cells);
  }
  Free(rows);
}

CWoundedPoses& GetWoundedPoseGraph() { return CWoundedPoses::Get(); }

void AddWoundedClip(int source, CWoundedPoses& graph, uint32_t clipHash, int destination, bool idle) {
  if (source < 0 || destination < 0 || source > 0xFFFE || destination > 0xFFFE) return;
  if (!Grow(reinterpret_cast<void**>(&graph.rows), &graph.row_capacity, source + 1, sizeof(WoundedRow))) return;
  if (graph.row_count < source + 1) graph.row_count = static_cast<uint16_t>(source + 1);
  // Taken only after the rows have grown, since growing moves them; the cell reference below waits
  // for its own array in the same way.
  WoundedRow& row = graph.rows[source];
  if (!Grow(reinterpret_cast<void**>(&row.cells), &row.capacity, destination + 1, sizeof(WoundedCell*))) return;
  // Raising the count can leave gaps: the first clip of row 1 goes to 1, so the count becomes 2
  // while cell 0 stays null until a clip from 1 to 0 arrives.
  if (row.count < destination + 1) row.count = static_cast<uint16_t>(destination + 1);
  WoundedCell*& cell = row.cells[destination];
  if (cell == nullptr) cell = static_cast<WoundedCell*>(Alloc(sizeof(WoundedCell)));
  if (cell == nullptr) return;
  Append(idle ? cell->idle : cell->transition, clipHash);
}

uint32_t GetWoundedTransition(int source, const CWoundedPoses& graph, int destination, uint32_t random) {
  const WoundedCell* cell = Cell(graph, source, destination);
  if (cell == nullptr || cell->transition.count == 0) return 0;
  return cell->transition.hashes[random % cell->transition.count];
}

uint32_t GetWoundedIdle(const CWoundedPoses& graph, int pose, uint32_t random) {
  const WoundedCell* cell = Cell(graph, pose, pose);
  if (cell == nullptr || cell->idle.count == 0) return 0;
  return cell->idle.hashes[random % cell->idle.count];
}

// Takes a direct clip if there is one, otherwise tries each other pose in rising order and returns
// the first chain that arrives, not the shortest. From 0 to 3 it finds 0-1-2-3; with a maximum of
// 2 that branch runs out of depth and 0-2-3 is found. When source equals destination, a clip
// within that pose counts as a chain of one step. After a result of 0, output may hold clips of
// abandoned branches.
int FindWoundedPath(const CWoundedPoses& graph, int source, int destination, uint32_t random, uint32_t* output,
                    int maximum, int depth) {
  // The step arrays have no room beyond this, whatever size the caller's output has.
  if (maximum > kMaxWoundedPathSteps) maximum = kMaxWoundedPathSteps;
  if (depth < 0 || depth >= maximum) return 0;
  uint32_t t = GetWoundedTransition(source, graph, destination, random);
  if (t != 0) {
    output[depth] = t;
    g_step_from[depth] = source;
    g_step_to[depth] = destination;
    return depth + 1;
  }
  for (int p = 0; p < graph.row_count; ++p) {
    if (p == source || p == destination) continue;
    bool visited = false;
    // A pose already on the chain is passed over, which keeps the search from going round in
    // circles.
    for (int i = 0; i < depth && !visited; ++i) visited = g_step_from[i] == p || g_step_to[i] == p;
    if (visited) continue;
    t = GetWoundedTransition(source, graph, p, random);
    if (t == 0) continue;
    output[depth] = t;
    g_step_from[depth] = source;
    g_step_to[depth] = p;
    const int result = FindWoundedPath(graph, p, destination, random, output, maximum, depth + 1);
    // A failed branch needs no undoing: the next pose tried overwrites this depth, and deeper
    // entries are not read.
    if (result != 0) return result;
  }
  return 0;
}
