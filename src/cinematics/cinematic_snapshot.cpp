// The cinematic manager's share of the whole-world snapshot: pass 0 writes
// which events exist and pass 1 makes them again (their definitions bound
// and, for running and queued ones, loaded before the pass returns); pass 4
// writes the manager's, the kill cam's and the cinematics' values and pass 5
// reads them. Event ids are written whole (32 bits). A pending event (its
// cinematic still loading) is followed by the polls its load has taken
// (8 bits), so that the load read back completes on the same frame as in
// the saved game. A stream that names an unknown kind, counts more than it
// holds or names a cinematic that cannot load refuses the snapshot.
#include <cmath>

#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic.h"
#include "cinematics/timed_cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/shared_event.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "hud/hud_controller.h"

namespace {

constexpr uint32_t kEventCountBits = 8;
constexpr uint32_t kRecordCountBits = 16;
// The least an event's creation data can take: its kind and the base's
// fields.
constexpr uint32_t kLeastEventBits = 8 + 71;
// A pending event's load: the polls it has taken.
constexpr uint32_t kLoadPollBits = 8;
constexpr uint32_t kRecordBits = 32 + 2 + 32;
// A group's team and timing, then its id, its times, its running member
// and its member count.
constexpr uint32_t kLeastGroupBits = 32 + 64 + 16 + 64 + 32 + 16;

bool Refuse(const char* why) {
  LOG_ERROR("cinematics", "cinematic state refused: %s", why);
  return false;
}

// The events of a list that its count can say (the first 255).
uint32_t CountToWrite(const CList<CCinematicEvent*>& list, uint32_t bits) {
  const uint32_t limit = (1u << bits) - 1;
  const uint32_t count = static_cast<uint32_t>(list.Count());
  return count > limit ? limit : count;
}

// The polls a pending event's load has taken, as far as the field holds.
uint32_t LoadPolls(const CCinematicEvent& event) {
  const int32_t polls = event.definition != nullptr ? event.definition->poll_count : 0;
  const uint32_t limit = (1u << kLoadPollBits) - 1;
  return polls <= 0 ? 0u : static_cast<uint32_t>(polls) > limit ? limit : static_cast<uint32_t>(polls);
}

// Running and queued events are loaded before the read returns; pending
// ones carry on their loads from the polls they had taken.
bool ReadEventList(CCinematicManager& manager, CBitStream& stream, CList<CCinematicEvent*>& list, bool pending) {
  const uint32_t count = stream.ReadBits(kEventCountBits);
  const uint32_t least = kLeastEventBits + (pending ? kLoadPollBits : 0);
  if (!object_ref_detail::CountFits(stream, count, least)) return Refuse("an event count runs past the end");
  for (uint32_t i = 0; i < count; ++i) {
    CCinematicEvent* event = manager.CreateEventFromStream(stream, !pending);
    if (event == nullptr) return false;
    list.PushBack(event);
    if (!pending) continue;
    if (stream.GetPosition() + kLoadPollBits > stream.GetSize()) return Refuse("a pending event's load runs past the end");
    const uint32_t polls = stream.ReadBits(kLoadPollBits);
    event->definition->ResumeLoad(static_cast<int32_t>(polls));
  }
  return true;
}

}  // namespace

CCinematicEvent* CCinematicManager::CreateEventFromStream(CBitStream& stream, bool wait_for_load) {
  const uint32_t type = stream.ReadBits(8);
  CCinematicEvent* event = nullptr;
  switch (type) {
    case kEventCinematic:
      event = new CCinematic(nullptr);
      break;
    case kEventTimed:
      event = new CTimedCinematic(nullptr, 0.0f, 0.0f, 0, 0);
      break;
    case kEventVehicle:
      event = new CVehicleEnterExitCinematic();
      break;
    case kEventShared:
      event = new CSharedEvent();
      break;
    case kEventAmbient:
      event = new CAmbientCinematic(nullptr);
      break;
    default:
      // An unknown kind cannot be made.
      Refuse("an event of a kind that cannot be made");
      return nullptr;
  }
  // The event must not leave a record for the id it took while it was made.
  event->leaves_record = false;
  if (!event->Serialize(stream, 1) || stream.GetPosition() > stream.GetSize()) {
    delete event;
    Refuse(type == kEventVehicle ? "a vehicle enter/exit event's data runs past the end"
                                 : "an event's data runs past the end");
    return nullptr;
  }
  const bool from_level = event->AsCinematic() != nullptr &&
                          event->AsCinematic()->Request().Has(CCinematicRequest::kFromLevelFile);
  if (!BindDefinition(event, from_level)) {
    LOG_ERROR("cinematics", "cinematic state refused: no cinematic 0x%08X to restore", event->name_hash);
    delete event;
    return nullptr;
  }
  if (wait_for_load) {
    while (!event->definition->IsLoaded() && !event->definition->HasFailed()) CCinematicLibrary::PollLoads();
    if (!event->definition->IsLoaded()) {
      LOG_ERROR("cinematics", "cinematic state refused: cinematic 0x%08X does not load", event->name_hash);
      delete event;
      return nullptr;
    }
  }
  event->leaves_record = true;
  return event;
}

bool CCinematicManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CCinematicManager::Serialize");
  switch (pass) {
    case 0: {
      for (const CList<CCinematicEvent*>* list : {&running, &queued, &pending}) {
        const uint32_t count = CountToWrite(*list, kEventCountBits);
        stream.WriteBits(count, kEventCountBits);
        uint32_t written = 0;
        for (CCinematicEvent* event : *list) {
          if (written++ == count) break;
          stream.WriteBits(static_cast<uint32_t>(event->type), 8);
          event->Serialize(stream, 0);
          if (list == &pending) stream.WriteBits(LoadPolls(*event), kLoadPollBits);
        }
      }
      const uint32_t records = finished.Count() > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(finished.Count());
      stream.WriteBits(records, kRecordCountBits);
      uint32_t written = 0;
      for (const CFinishedEventRecord& record : finished) {
        if (written++ == records) break;
        stream.WriteBits(record.name_hash, 32);
        stream.WriteBool(record.Killed());
        stream.WriteBool(record.Completed());
        stream.WriteBits(record.id, 32);
      }
      const uint32_t group_count = groups.Count() > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(groups.Count());
      stream.WriteBits(group_count, kRecordCountBits);
      written = 0;
      for (const CAmbientCinematicGroup* group : groups) {
        if (written++ == group_count) break;
        stream.WriteBits(group->team_name_hash, 32);
        stream.WriteFloat(group->timing[0]);
        stream.WriteFloat(group->timing[1]);
        group->Write(stream);
      }
      stream.WriteBits(next_group_id, kRecordCountBits);
      return true;
    }
    case 1: {
      // What the level made before the restore goes; the stream's events
      // take its place.
      DeleteLevelEvents();
      if (!ReadEventList(*this, stream, running, false) || !ReadEventList(*this, stream, queued, false) ||
          !ReadEventList(*this, stream, pending, true))
        return false;
      const uint32_t records = stream.ReadBits(kRecordCountBits);
      if (!object_ref_detail::CountFits(stream, records, kRecordBits)) return Refuse("the finished records run past the end");
      for (uint32_t i = 0; i < records; ++i) {
        CFinishedEventRecord record;
        record.name_hash = stream.ReadBits(32);
        record.flags = static_cast<uint8_t>((stream.ReadBool() ? 1u : 0u) | (stream.ReadBool() ? 2u : 0u));
        record.id = stream.ReadBits(32);
        finished.PushBack(record);
      }
      const uint32_t group_count = stream.ReadBits(kRecordCountBits);
      if (!object_ref_detail::CountFits(stream, group_count, kLeastGroupBits))
        return Refuse("the ambient groups run past the end");
      for (uint32_t i = 0; i < group_count; ++i) {
        auto* group = new CAmbientCinematicGroup();
        group->team_name_hash = stream.ReadBits(32);
        group->timing[0] = stream.ReadFloat();
        group->timing[1] = stream.ReadFloat();
        group->id = next_group_id++;
        groups.PushBack(group);
        if (!std::isfinite(group->timing[0]) || !std::isfinite(group->timing[1]))
          return Refuse("an ambient group's timing is not a number");
        if (!group->Read(stream)) return false;
      }
      next_group_id = stream.ReadBits(kRecordCountBits);
      return stream.GetPosition() <= stream.GetSize() || Refuse("the stream ends inside the cinematic state");
    }
    case 4: {
      stream.WriteBool(spare_flag != 0);
      stream.WriteBool(cinematic_running != 0);
      stream.WriteBool(debug_text);
      stream.WriteBool(animations);
      stream.WriteBits(next_event_id, 32);
      stream.WriteBits(static_cast<uint32_t>(cinematic_space_count) & 0xFFu, 8);
      stream.WriteFloat(letterbox_blend);
      stream.WriteFloat(letterbox_rate);
      stream.WriteFloat(fade_value);
      stream.WriteFloat(fade_rate);
      stream.WriteBool(tint_on != 0);
      stream.WriteBits(tint_alpha, 8);
      stream.WriteFloat(tint_time);
      stream.WriteBool(cinematic_running != 0);
      kill_cam.Serialize(stream, 4);
      for (const CList<CCinematicEvent*>* list : {&running, &queued, &pending})
        for (CCinematicEvent* event : *list)
          if (event->AsCinematic() != nullptr) event->Serialize(stream, 4);
      uint32_t groups_written = 0;
      for (CAmbientCinematicGroup* group : groups)
        if (groups_written++ < 0xFFFFu) group->ForwardValues(stream);
      return true;
    }
    case 5: {
      CCinematicLibrary::ActivateDeferredTriggers();
      spare_flag = stream.ReadBool() ? 1 : 0;
      cinematic_running = stream.ReadBool() ? 1 : 0;
      debug_text = stream.ReadBool();
      animations = stream.ReadBool();
      next_event_id = stream.ReadBits(32);
      cinematic_space_count = static_cast<int32_t>(stream.ReadBits(8));
      letterbox_blend = stream.ReadFloat();
      letterbox_rate = stream.ReadFloat();
      fade_value = stream.ReadFloat();
      fade_rate = stream.ReadFloat();
      tint_on = stream.ReadBool() ? 1 : 0;
      tint_alpha = static_cast<uint8_t>(stream.ReadBits(8));
      tint_time = stream.ReadFloat();
      cinematic_running = stream.ReadBool() ? 1 : 0;
      HideHUDForCinematic(cinematic_running != 0);
      for (float value : {letterbox_blend, letterbox_rate, fade_value, fade_rate, tint_time})
        if (!std::isfinite(value)) return Refuse("a screen-effect value is not a number");
      // A fade hold is not carried.
      fade_hold_frames = 0;
      if (!kill_cam.Serialize(stream, 5)) return Refuse("the kill cam's values");
      for (const CList<CCinematicEvent*>* list : {&running, &queued, &pending})
        for (CCinematicEvent* event : *list)
          if (event->AsCinematic() != nullptr && !event->Serialize(stream, 5)) return Refuse("a cinematic's values");
      for (CAmbientCinematicGroup* group : groups)
        if (!group->ForwardValuesRead(stream)) return false;
      return stream.GetPosition() <= stream.GetSize() || Refuse("the stream ends inside the cinematic values");
    }
    default:
      return true;
  }
}
