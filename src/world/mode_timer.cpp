/*
 * Runs a countdown that writes its time and message to the cursor information and sets manual
 * triggers when set times are reached. Reset leaves the timer disabled and empty, CopyRecord fills
 * it without enabling it, and it counts only once enabled. Update shows the state first and then
 * counts, so the display is one step behind. The message_fired marks keep a message from firing
 * twice and are saved, so a loaded timer does not repeat one.
 */
#include "world/mode_timer.h"

#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/serial/bit_stream.h"
#include "core/text/wide_text.h"
#include "hud/hud_services.h"
#include "script/manual_trigger.h"

namespace {

void SetTrigger(uint32_t name) {
  if (!IsUnsetName(name)) CManualTrigger::SetByName(name, true, 0);
}

}  // namespace

void FormatMatchTime(char16_t* out, size_t capacity, float seconds) {
  // The fraction is cut off and anything not above 0 shows as 0:00. For 125.9 seconds, whole is
  // 125, giving 2:05.
  const int whole = seconds > 0.0f ? static_cast<int>(seconds) : 0;
  WideFormat(out, capacity, u"%d:%02d", whole / 60, whole % 60);
}

CModeTimer::CModeTimer(int32_t object_id, bool made_while_loading) : CModeObject(object_id, made_while_loading) {
  type_id = kModeTimer;
}

void CModeTimer::Reset() {
  CModeObject::Reset();
  type_id = kModeTimer;
  enabled = 0;
  time_left = 0.0f;
  end_trigger = 0;
  for (int i = 0; i < 2; ++i) {
    message_time[i] = 0.0f;
    message_key[i] = message_cinematic[i] = message_trigger[i] = 0;
    message_highlight[i] = message_fired[i] = 0;
  }
}

void CModeTimer::CopyRecord(const ModeTimerRecord& record) {
  time_left = record.lifetime;
  end_trigger = record.end_trigger;
  for (int i = 0; i < 2; ++i) {
    message_time[i] = record.message_time[i];
    message_key[i] = record.message_key[i];
    message_cinematic[i] = record.message_cinematic[i];
    message_trigger[i] = record.message_trigger[i];
    message_highlight[i] = record.message_highlight[i];
    // The marks are cleared, not taken from the record's message_shown, so both messages can fire
    // for the new countdown.
    message_fired[i] = 0;
  }
}

uint32_t CModeTimer::ShownMessageKey() const {
  // Starts with message 2 so that it replaces message 1 once due. With times 60 and 10, 45 seconds
  // left shows message 1 and 8 seconds shows message 2; if message 2 has no key, message 1 stays.
  for (int i = 1; i >= 0; --i)
    if (time_left <= message_time[i] && !IsUnsetName(message_key[i])) return message_key[i];
  return 0;
}

void CModeTimer::Display() const {
  CCursorInfo& info = CCursorInfo::Get();
  if (!IsEnabled()) {
    info.timer_visible = 0;
    return;
  }
  // The capacity is in characters, not bytes, hence the division by the size of one element.
  FormatMatchTime(info.timer_line, sizeof info.timer_line / sizeof info.timer_line[0], time_left);
  const uint32_t key = ShownMessageKey();
  const char16_t* text = key != 0 ? GetLocalizedText(key) : u"";
  // The text goes in as an argument, so a percent sign in a translation is not read as a format.
  WideFormat(info.message_line, sizeof info.message_line / sizeof info.message_line[0], u"%s",
             text != nullptr ? text : u"");
  info.timer_visible = 1;
}

void CModeTimer::Update(float seconds) {
  Display();
  if (IsEnabled()) {
    time_left = time_left - seconds;
    if (time_left <= 0.0f) {
      // Clamped before the messages are checked, so a message time of 0 is met exactly.
      time_left = 0.0f;
      SetTrigger(end_trigger);
      Disable();
      LOG_INFO("gamemode", "match timer %d ran out", id);
    }
  }
  // Stands outside the enabled check so that messages due at 0 still fire in the step that
  // disables the timer. A long step can fire both, message 1 first.
  for (int i = 0; i < 2; ++i) {
    if (message_fired[i] != 0 || time_left > message_time[i]) continue;
    message_fired[i] = 1;
    SetTrigger(message_trigger[i]);
    LOG_INFO("gamemode", "match timer %d: message %d at %.1f s", id, i + 1, static_cast<double>(time_left));
  }
}

bool CModeTimer::Serialize(CBitStream& stream, int pass) {
  if (!CModeObject::Serialize(stream, pass)) return false;
  if (pass == 0) {
    stream.WriteFloat(time_left);
    stream.WriteBits(end_trigger, 32);
    stream.WriteFloat(message_time[0]);
    stream.WriteFloat(message_time[1]);
    // Both entries of one array are written before the next array. Pass 1 must read in the same
    // order, and the 10 words and 4 flags must agree with ValueBits.
    for (const uint32_t* pair : {message_key, message_cinematic, message_trigger}) {
      stream.WriteBits(pair[0], 32);
      stream.WriteBits(pair[1], 32);
    }
    for (const uint8_t* pair : {message_highlight, message_fired}) {
      stream.WriteBool(pair[0] != 0);
      stream.WriteBool(pair[1] != 0);
    }
  } else if (pass == 1) {
    time_left = stream.ReadFloat();
    end_trigger = stream.ReadBits(32);
    message_time[0] = stream.ReadFloat();
    message_time[1] = stream.ReadFloat();
    for (uint32_t* pair : {message_key, message_cinematic, message_trigger}) {
      pair[0] = stream.ReadBits(32);
      pair[1] = stream.ReadBits(32);
    }
    for (uint8_t* pair : {message_highlight, message_fired}) {
      pair[0] = stream.ReadBool() ? 1 : 0;
      pair[1] = stream.ReadBool() ? 1 : 0;
    }
  }
  return true;
}
