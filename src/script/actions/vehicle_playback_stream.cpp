/*
 * Replays a recorded drive on the behaviour's vehicle and runs an ending once the recording stops.
 * ReadParam checks and stores the stream name; Activate then goes to StartRecording, which starts
 * the playback and schedules OnFinish on the negated stream condition. OnDownCallback can bring
 * the same ending forward. With invincible_ set, the start raises the vehicle's invulnerable flag
 * and the ending lowers it.
 */
#include "script/actions/vehicle_playback_stream.h"

#include <cstdio>
#include <cstring>

#include "ai/ai_vehicle.h"
#include "core/debug/log.h"
#include "physics/vehicle.h"
#include "physics/vehicle_playback.h"
#include "physics/vehicle_stream.h"
#include "script/behaviour_params.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CVehPlaybackStream, "[CVehPlaybackStreamDescriptor]")
SCRIPT_MEMBER_CALLBACK(CVehPlaybackStream, OnFinish);

namespace {

// Null for a null core, for an actor that is not a CAIVehicle and for one without a physics
// vehicle.
CVehicle* PlaybackVehicleOf(const CCore* core) {
  const auto* actor = core != nullptr ? dynamic_cast<const CAIVehicle*>(core->ai_actor) : nullptr;
  return actor != nullptr ? actor->GetVehicle() : nullptr;
}

}  // namespace

// The full length, suffix included, is checked before anything is written, so a refusal leaves
// name untouched and snprintf cannot cut it short. The limit is 147 characters plus the
// terminator: a text of 140 without ".stream" becomes 147 and fits, one of 141 becomes 148 and is
// refused.
bool CVehPlaybackStream::AcceptStreamName(const char* text, char (&name)[kStreamNameCapacity]) {
  if (!IsAcceptableVehicleStreamName(text)) return false;
  const bool has_suffix = std::strstr(text, ".stream") != nullptr;
  const size_t length = std::strlen(text) + (has_suffix ? 0 : std::strlen(".stream"));
  if (length >= kStreamNameCapacity) return false;
  std::snprintf(name, kStreamNameCapacity, "%s%s", text, has_suffix ? "" : ".stream");
  return true;
}

void CVehPlaybackStream::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehPlaybackStream> kKeys[] = {
      {"ChangeAtEnd", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CVehPlaybackStream, change_at_end_)},
      {"NewScript", ParamKind::kHash, BEHAVIOUR_PARAM(CVehPlaybackStream, new_script_)},
      {"Manual", ParamKind::kHash, BEHAVIOUR_PARAM(CVehPlaybackStream, manual_)},
      {"EngineSound", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CVehPlaybackStream, engine_sound_)},
      {"Invincible", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CVehPlaybackStream, invincible_)},
  };
  // PlaybackStream stays out of the table because its text must pass AcceptStreamName before it
  // reaches stream_.
  if (ReadParamTable(*this, kKeys, key, value) || !ParamKeyIs(key, "PlaybackStream") || value == nullptr) return;
  // Larger than stream_, so an overlong name reaches the length check instead of being cut to fit.
  // After a refusal stream_ keeps its earlier value, "none" at first.
  char token[512] = {};
  ReadParamValue(ParamKind::kText, token, sizeof token, value);
  if (!AcceptStreamName(token, stream_))
    LOG_WARN(logcat::kScript, "playback stream 0x%08X: stream name \"%s\" refused (outside the data root or too long)",
             NameHash(), token);
}

// Const because it changes the vehicle and not this behaviour. Without a vehicle it does nothing,
// and the other bits of vehicle_flags are kept.
void CVehPlaybackStream::SetInvulnerable(bool on) const {
  CVehicle* vehicle = PlaybackVehicleOf(VehicleCore());
  if (vehicle == nullptr) return;
  if (on) {
    vehicle->vehicle_flags |= CVehicle::kFlagInvulnerable;
  } else {
    vehicle->vehicle_flags &= ~CVehicle::kFlagInvulnerable;
  }
}

void CVehPlaybackStream::StartRecording() {
  CCore* core = VehicleCore();
  // Done before the playback starts, so the vehicle is already protected when it begins to move.
  if (invincible_ != 0) SetInvulnerable(true);
  const bool playing = core != nullptr && StartVehiclePlayback(core->entity_id, stream_, engine_sound_ != 0);
  LOG_INFO(logcat::kScript, "playback stream 0x%08X: %s %s", NameHash(), stream_, playing ? "plays" : "does not play");
  // The end: the vehicle no longer drives its program.
  ReplaceHeldTrigger(stream_trigger_, CVehicleStreamTrigger::Create(core));
  // Scheduled whether or not the playback started. The member keeps the stream condition held
  // while the NOT built over it waits.
  ScheduleCallback(kOnFinishCallback, MakeNotExpression(stream_trigger_), 0.0f);
}

void CVehPlaybackStream::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  StartRecording();
}

// The hand-over needs both a script found by name and change_at_end_; the manual trigger is set in
// either case, so a mission can wait on it without a hand-over.
bool CVehPlaybackStream::OnFinish() {
  // The medic seat is never given to this kind: no drop-off to place.
  CScript* next = CScriptManager::Get().FindScriptByName(new_script_);
  if (next != nullptr && change_at_end_ != 0) HandOver(next->ScriptId());
  CManualTrigger::SetByName(manual_, true, 0);
  if (invincible_ != 0) SetInvulnerable(false);
  LOG_INFO(logcat::kScript, "playback stream 0x%08X: the recording ended", NameHash());
  return false;
}

// OnFinish's answer is dropped; the base class decides what the caller gets.
bool CVehPlaybackStream::OnDownCallback() {
  OnFinish();
  return CBehaviorVehicle::OnDownCallback();
}

// The stream name takes at most 147 characters, which leaves room in the 200 for the fixed words
// and both suffixes.
std::string CVehPlaybackStream::DescribeState() const {
  char line[200];
  std::snprintf(line, sizeof line, "stream %s%s%s", stream_, change_at_end_ != 0 ? ", hands over" : "",
                invincible_ != 0 ? ", invincible" : "");
  return line;
}
