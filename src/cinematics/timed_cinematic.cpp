/*
 * Plays one root track of the cinematic at a time as a take, with a wait before it. Update begins
 * the cinematic and counts the wait down. Finish decides whether another take, the closing take or
 * the real end comes next, and PickNextTake sets the wait and the index that QueueTake puts on the
 * active list. The delay, history, current take and repeat count carry the state between these
 * calls and are saved by Serialize.
 */
#include "cinematics/timed_cinematic.h"

#include <algorithm>

#include "cinematics/cinematic_track.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"

namespace {
CRandom& TakeRandom() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }
}  // namespace

CTimedCinematic::CTimedCinematic(CCinematicRequest* request, float minimum, float maximum, int32_t repeat,
                                 int32_t mode)
    : CCinematic(request),
      end_with_last(mode == 4 || mode == 5 ? 1 : 0),
      repeat_count(repeat),
      minimum_delay(minimum),
      maximum_delay(maximum),
      selection_mode(mode) {
  type = kEventTimed;
}

void CTimedCinematic::Update(float step_seconds) {
  if (finished) return;
  // When Begin fails the flag stays set, so the next update tries again.
  if (first_take_pending != 0) {
    if (!Begin()) return;
    first_take_pending = 0;
    // The roots wait for their turn as takes.
    active_.Clear();
  }
  // A kill skips the rest of the wait. The update that brings the delay to zero or below still
  // returns, so the take starts with the next one.
  if (delay > 0.0f && killed == 0) {
    delay = delay - step_seconds;
    return;
  }
  CCinematic::Update(step_seconds);
}

void CTimedCinematic::QueueTake(int32_t index) {
  int32_t i = 0;
  for (CCinematicTrack* root : roots_) {
    if (i++ != index) continue;
    // Reset comes first because a take can come round again. An index that no root has queues
    // nothing.
    root->Reset();
    if (active_.Find(root) == nullptr) active_.PushBack(root);
    ++takes_queued;
    LOG_INFO("cinematics", "timed cinematic 0x%08X (event %u): take %d after %.2f s", name_hash, id, index,
             static_cast<double>(delay));
    return;
  }
}

void CTimedCinematic::PickUnusedTake(bool exclude_first, bool exclude_last) {
  const int32_t n = roots_.Count();
  if (n <= 0) return;
  // A full history ends the cycle. With three takes and the first excluded it holds 0, then gains
  // 1 and 2 in random order, and the next call starts over from 0.
  if (static_cast<int32_t>(history.size()) >= n) history.clear();
  auto used = [this](int32_t take) { return std::find(history.begin(), history.end(), take) != history.end(); };
  if (exclude_first && !used(0)) history.push_back(0);
  if (exclude_last && !used(n - 1)) history.push_back(n - 1);
  if (static_cast<int32_t>(history.size()) >= n) {
    // The exclusions cover every take: any take serves.
    current_take = static_cast<int32_t>(TakeRandom().NextBelow(static_cast<uint32_t>(n)));
    return;
  }
  int32_t take = 0;
  // The history is shorter than n here, so at least one index is free for the loop to find.
  do {
    take = static_cast<int32_t>(TakeRandom().NextBelow(static_cast<uint32_t>(n)));
  } while (used(take));
  current_take = take;
  history.push_back(take);
}

void CTimedCinematic::PickNextTake() {
  const int32_t n = roots_.Count();
  if (n <= 0) return;
  // With delays of 2 and 5 s, a random 0.5 gives 0.5 * 3 + 2 = 3.5 s.
  delay = TakeRandom().NextFloat() * (maximum_delay - minimum_delay) + minimum_delay;
  switch (selection_mode) {
    case 0:
      PickUnusedTake(false, false);
      break;
    case 1:
      current_take = static_cast<int32_t>(TakeRandom().NextBelow(static_cast<uint32_t>(n)));
      break;
    case 2:
      // From the initial -1, three takes run 0, 1, 2, 0.
      current_take = current_take + 1 >= n ? 0 : current_take + 1;
      break;
    case 3:
    case 5:
      // -1 means no take was chosen yet: the opening take drops the wait drawn above, and later
      // picks exclude it.
      if (current_take == -1) {
        current_take = 0;
        delay = 0.0f;
      } else {
        PickUnusedTake(true, selection_mode == 5);
      }
      break;
    case 4:
      PickUnusedTake(false, true);
      break;
    default:
      break;
  }
  // Catches a mode outside 0 to 5, which leaves -1 standing, and a restored index that no root
  // has.
  if (current_take < 0 || current_take >= n) current_take = 0;
  QueueTake(current_take);
}

void CTimedCinematic::Finish() {
  if (finished) return;
  // A count of 2 gives two picks before the ending branches. A negative count is not lowered
  // below, so it repeats until a kill.
  if (killed == 0 && repeat_count != 0) {
    PickNextTake();
  } else if (end_with_last != 0 && !roots_.IsEmpty()) {
    current_take = roots_.Count() - 1;
    delay = 0.0f;
    // Cleared so that the closing take is queued once and the next Finish reaches the base class.
    end_with_last = 0;
    QueueTake(current_take);
    roots_.Tail()->value->Poll(0.0f);
  } else {
    CCinematic::Finish();
  }
  if (repeat_count > 0) --repeat_count;
}

bool CTimedCinematic::Serialize(CBitStream& stream, int pass) {
  if (!CCinematic::Serialize(stream, pass)) return false;
  if (pass == 0) {
    stream.WriteBool(first_take_pending != 0);
    stream.WriteBool(end_with_last != 0);
    stream.WriteBits(static_cast<uint32_t>(repeat_count) & 0xFFFFu, 16);
    stream.WriteFloat(minimum_delay);
    stream.WriteFloat(maximum_delay);
    stream.WriteBits(static_cast<uint32_t>(selection_mode) & 0xFFu, 8);
    stream.WriteFloat(delay);
    stream.WriteBits(static_cast<uint32_t>(current_take) & 0xFFu, 8);
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(history.size(), 255));
    stream.WriteBits(count, 8);
    for (uint32_t i = 0; i < count; ++i) stream.WriteBits(static_cast<uint32_t>(history[i]) & 0xFFu, 8);
  } else if (pass == 1) {
    first_take_pending = stream.ReadBool() ? 1 : 0;
    end_with_last = stream.ReadBool() ? 1 : 0;
    // Read back as signed 16 bits, so an endless count of -1 goes out as 0xFFFF and returns as -1.
    repeat_count = static_cast<int16_t>(stream.ReadBits(16));
    minimum_delay = stream.ReadFloat();
    maximum_delay = stream.ReadFloat();
    selection_mode = static_cast<int32_t>(stream.ReadBits(8));
    delay = stream.ReadFloat();
    current_take = static_cast<int8_t>(stream.ReadBits(8));
    const uint32_t count = stream.ReadBits(8);
    // Checked before the clear, so a stream too short for the 8-bit entries leaves the old history
    // in place.
    if (stream.GetPosition() + 8ull * count > stream.GetSize()) return false;
    history.clear();
    for (uint32_t i = 0; i < count; ++i) history.push_back(static_cast<int32_t>(stream.ReadBits(8)));
  }
  return stream.GetPosition() <= stream.GetSize();
}
