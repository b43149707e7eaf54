#pragma once
// The kit's change count: one process-wide number that every change able to
// alter the answer of a world query moves on — a body's transform, shape,
// centre of mass, motion, activity or filter word, a body or world made or
// destroyed, a body entering or leaving a world's library, a broad-phase box
// moved, a step, a shape's ray visibility or a list child's filter word, a
// filter's layer table. Two queries with the same inputs made at the same
// count give the same answer, visit for visit.
#include <atomic>
#include <cstdint>

namespace kit {

inline std::atomic<uint64_t> g_change_count{0};

inline void NoteWorldChange() { g_change_count.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t WorldChangeCount() { return g_change_count.load(std::memory_order_relaxed); }

}  // namespace kit
