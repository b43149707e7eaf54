#pragma once
// The wounded pose graph: the four poses of a soldier who is down (0 lying
// on the back, 1 knees up, 2 fetal, 3 on the stomach) and the clips between
// them. Each cell [source][destination] holds an idle list (used where source
// and destination are the same pose) and a transition list of clip name
// hashes. Built once per program run on first use, in the runtime heap, so
// that it survives every change of state; freed at exit. The random numbers
// come from the caller; one search uses the same number for every choice.
#include <cstdint>

struct WoundedList {
  uint32_t* hashes = nullptr;
  uint16_t count = 0;
  uint16_t capacity = 0;
};
struct WoundedCell {
  WoundedList idle;
  WoundedList transition;
};
struct WoundedRow {
  WoundedCell** cells = nullptr;
  uint16_t count = 0;
  uint16_t capacity = 0;
};

class CWoundedPoses {
 public:
  // The program's graph, built on the first call.
  static CWoundedPoses& Get();
  ~CWoundedPoses();
  CWoundedPoses(const CWoundedPoses&) = delete;
  CWoundedPoses& operator=(const CWoundedPoses&) = delete;

  WoundedRow* rows = nullptr;
  uint16_t row_count = 0;
  uint16_t row_capacity = 0;

 private:
  CWoundedPoses() = default;
};

// The largest chain FindWoundedPath can record.
inline constexpr int kMaxWoundedPathSteps = 16;

CWoundedPoses& GetWoundedPoseGraph();
// Appends a clip to the idle or transition list of [source][destination].
void AddWoundedClip(int source, CWoundedPoses& graph, uint32_t clipHash, int destination, bool idle);
// The transition list's entry at random mod count; 0 when missing or empty.
uint32_t GetWoundedTransition(int source, const CWoundedPoses& graph, int destination, uint32_t random);
// The idle list of [pose][pose] at random mod count; 0 when missing or empty.
uint32_t GetWoundedIdle(const CWoundedPoses& graph, int pose, uint32_t random);
// Depth-first chain of transitions from source to destination, at most
// `maximum` steps (and kMaxWoundedPathSteps); the clips go to `output`.
// Returns the step count, 0 when none.
int FindWoundedPath(const CWoundedPoses& graph, int source, int destination, uint32_t random, uint32_t* output,
                    int maximum, int depth = 0);
