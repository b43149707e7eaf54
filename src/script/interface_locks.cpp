// The script manager's interface locks: flags that mission scripts set to
// refuse player actions and radial menus (training levels), the mapping of
// action and radial kinds to flags by the cursor that is up, and the indexes
// the training triggers read back.
#include "audio/sound_system.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "script/player_interface_triggers.h"
#include "script/script_manager.h"

namespace {
// The HUD controller's state flag that clearing lock 27 clears.
constexpr uint32_t kHUDRadialFlag = 1u << 14;
constexpr int kConfirmAction = 9;
}  // namespace

// Of the two setters only this one can bring any_lock_ back to 0, which lets IsActionLocked and
// IsRadialLocked answer false at once.
void CScriptManager::SetAllUILocks(bool locked) {
  for (uint8_t& lock : ui_locks_) lock = locked ? 1 : 0;
  any_lock_ = locked ? 1 : 0;
}

void CScriptManager::SetUILock(int index, bool locked) {
  if (index < 0 || index >= kUILockCount) return;
  ui_locks_[index] = locked ? 1 : 0;
  // Set even when the flag is being cleared, so any_lock_ says that single locks are in use, not
  // that one is on; the queries still read the flag itself.
  any_lock_ = 1;
  if (index == 27 && !locked) CHUDController::Get().state_flags &= ~kHUDRadialFlag;
}

bool CScriptManager::GetUILock(int index) const {
  return index >= 0 && index < kUILockCount && ui_locks_[index] != 0;
}

// Contexts other than 1 and 2 have no lock. Some kinds split by context: kind 10 gives lock 9 in
// context 1 and lock 15 in context 2.
int CScriptManager::ActionLockIndex(int kind, int context) {
  if (context != 1 && context != 2) return kNoLock;
  const bool second = context == 2;
  const CTargetCursor& target = CTargetCursor::Get();
  const CCommandCursor& command = CCommandCursor::Get();
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
      return kind;
    case 6:
      return target.active != 0 ? 32 : 26;
    case 7:
      return 16;
    case 8:
      return 17;
    case 10:
      return second ? 15 : 9;
    case 11:
      return second ? 14 : 10;
    case 12:
      return second ? 13 : 8;
    case 13:
      return 24;
    case 14:
      return 25;
    case kConfirmAction: {
      const CGrenadeCursor& grenade = CGrenadeCursor::Get();
      // The order of these tests decides when several cursors are up: the grenade cursor wins,
      // then the launcher mode, then an active command cursor, and only then a plain target
      // cursor.
      if (grenade.active != 0) {
        if (grenade.mode != 1 && grenade.mode != 2) return kNoLock;
        // The aimed position is stored before the flag is tested, so it changes even when the
        // action turns out to be allowed.
        for (int i = 0; i < 3; ++i) lock_position_[i] = grenade.target[i];
        return grenade.mode == 1 ? 19 : 18;
      }
      if (target.active != 0 && target.mode == kTargetCursorGrenadeLauncherMode) return 21;
      if (command.mode == kCursorActive) return 23;
      if (target.active != 0) return second ? 12 : 5;
      if (command.mode != kCursorOff) return second ? 11 : 6;
      return 7;
    }
    default:
      return kNoLock;
  }
}

int CScriptManager::RadialLockIndex(int kind) const {
  switch (kind) {
    case 1:
      return (CGrenadeCursor::Get().active != 0 || CTargetCursor::Get().active != 0) ? 28 : 27;
    case 2:
      return 29;
    case 3:
      return 30;
    case 4:
      return 31;
    default:
      return kNoLock;
  }
}

bool CScriptManager::IsActionLocked(int kind, int context) {
  if (any_lock_ == 0) return false;
  const int index = ActionLockIndex(kind, context);
  if (index == kNoLock) return false;
  // An allowed action leaves its own index here. A refused one moves that index to
  // saved_lock_index_ and leaves kRefusedLockIndex in its place.
  last_lock_index_ = static_cast<uint32_t>(index);
  const bool locked = ui_locks_[index] != 0;
  if (locked) {
    PlaySoundCue(CSoundSystem::Get(), InterfaceRefusalCue);
    saved_lock_index_ = last_lock_index_;
    last_lock_index_ = kRefusedLockIndex;
  }
  return locked;
}

bool CScriptManager::IsRadialLocked(int kind, bool remember) {
  if (any_lock_ == 0) return false;
  const int index = RadialLockIndex(kind);
  if (index == kNoLock) return false;
  const bool locked = ui_locks_[index] != 0;
  // Only an unlocked radial of 27 to 29 is remembered, so kinds 3 and 4 never change
  // last_radial_index_.
  if (!locked && remember && index >= 27 && index <= 29) last_radial_index_ = static_cast<uint32_t>(index);
  return locked;
}
