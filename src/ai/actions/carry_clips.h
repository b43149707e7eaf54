#pragma once
// The clips a soldier plays to lift a downed comrade onto his shoulders and
// to put him down again, shared by the team pickup and the single soldier's
// pickup and evacuation actions.
#include <cstdint>

#include "core/text/crc_string.h"

class CAISoldier;
class CSoldier;
struct CCinematicHandle;

// The first lift clip by the side the carrier comes from (N, E, S, W).
inline constexpr uint32_t kCarryLiftClips[4] = {
    CrcStringConst("sld1_stdN_toCarrySecure"), CrcStringConst("sld1_stdE_toCarrySecure"),
    CrcStringConst("sld1_stdS_toCarrySecure"), CrcStringConst("sld1_stdW_toCarrySecure")};
inline constexpr uint32_t kCarryFlipClip = CrcStringConst("sld1_carrySecure_flip");
inline constexpr uint32_t kCarryToAidClip = CrcStringConst("sld1_carrySecure_toAid");
inline constexpr uint32_t kCarryAidDeadClip = CrcStringConst("sld1_aid_death_toSecure");
inline constexpr uint32_t kCarryAidLivesClip = CrcStringConst("sld1_aid_lives_toSecure");
inline constexpr uint32_t kCarryAidToKneelClip = CrcStringConst("sld1_aid_toCarryKnl");
// Putting the carried soldier down: off the shoulders, then up to standing
// facing west (a drop) or south (a hand-over at an evacuation point).
inline constexpr uint32_t kCarryPutDownClip = CrcStringConst("sld1_carryKnl_toCarrySecure");
inline constexpr uint32_t kCarryStandWestClip = CrcStringConst("sld1_carrySecure_toStd_W");
inline constexpr uint32_t kCarryStandSouthClip = CrcStringConst("sld1_carrySecure_toStd_S");
// A healed casualty gets up.
inline constexpr uint32_t kCarryAidedToStandClip = CrcStringConst("sld1_aided_toStd");

// The carrier's poses: standing, and kneeling with the load on his shoulders.
inline constexpr int32_t kCarryPoseStand = 0;
inline constexpr int32_t kCarryPoseKneel = 23;

// The casualty lies face down: the first row's y of his body's upper neck
// node is above 0 (so the carrier turns him over before the lift).
bool AICasualtyLiesFaceDown(const CAISoldier* casualty);

// The lift chain on the carrier's character, in order: the side's lift clip
// (from standing), the turn-over or the clip to the aid pose, with
// `secure_clip` the clip that secures a dead (or a living) casualty, and the
// rise into the kneeling carry (ending in kCarryPoseKneel). `set` is the
// clip set to fall back on (0 for the character's own). True when the
// first clip was queued (the character's set has it).
bool AIQueueCarryLiftClips(CSoldier* carrier, uint32_t set, int32_t side, bool face_down, bool secure_clip,
                           bool casualty_dead);

// The put-down chain: off the shoulders from the kneeling carry, then up to
// standing with `stand_clip`. True when the first clip was queued.
bool AIQueueCarryPutDownClips(CSoldier* carrier, uint32_t set, uint32_t stand_clip);

// A clip event's definition has finished loading (false for no event), and
// the soldier clip set it holds (0 for none).
bool AIClipEventLoaded(const CCinematicHandle& handle);
uint32_t AIClipEventSet(const CCinematicHandle& handle);
