#pragma once
// The voice-over manager: the level's voice-over tables ("VOAI.csv"), the
// handler of the voice-over messages that make soldiers speak, the lines
// waiting for their delay and the radio playbacks. One object for the whole
// run; the tables are loaded at each level start and emptied at its end.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/vo_tables.h"
#include "audio/voice_over_events.h"
#include "core/containers/list.h"
#include "core/messages/message_handler.h"

class CCore;
class CSoundHandle;
class CSoundSource;
class CVORadioPlayback;

class CVOManager {
 public:
  static constexpr uint32_t kTablesLoaded = 0x1;
  static constexpr const char* kFileName = "VOAI.csv";

  static CVOManager& Get();
  CVOManager(const CVOManager&) = delete;
  CVOManager& operator=(const CVOManager&) = delete;

  // The receiver id of every voice-over message.
  uint32_t GetListenerId() const { return listener_id_; }
  uint32_t MessageReceiverId() const { return listener_id_; }
  // The relay: every voice-over message handled is sent on to its
  // subscribers at once.
  uint32_t GetRelayId() const { return relay_id_; }
  CMessageListener& Relay() { return relay_; }

  // Level start: reads "VOAI.csv" from the level package (or the disc) and
  // appends its tables. False when the file is missing or a line is bad;
  // what was read before stays. The tables count as loaded from then on.
  bool Load();
  // Reads the tables from a text (as the file's bytes); `file_name` names
  // it in the errors. The same rules as Load.
  bool LoadFromText(const std::string& text, const char* file_name);
  bool TablesLoaded() const { return (flags & kTablesLoaded) != 0; }
  // Why the last load stopped ("VOAI.csv: line N: ..."), empty after a
  // load that reached its end.
  const std::string& LoadError() const { return load_error_; }
  // Level end: the radio source and playbacks go, the tables are emptied.
  void Reset();

  CVOEvent* FindEvent(uint32_t name_hash);
  CVOEvent* FindEventByName(const char* name);
  const VORelation* FindRelation(const CAISoldier* a, const CAISoldier* b) const;
  const CList<CVOEvent>& Events() const { return events_; }
  CList<CVOEvent>& Events() { return events_; }
  const CList<VORelation>& Relations() const { return relations_; }
  // Puts a relation at the front (the newest is found first).
  void PushRelation(const VORelation& relation);

  // The handler of the voice-over message type: plays the event (while the
  // tables are loaded) and relays the message; answers 4.
  int OnVOMessage(CMessage& message);
  int OnVOMessage(VOEventPayload& payload);
  // A voice-over trigger: it counts the weights of the events it lists and,
  // on reaching its threshold, posts its message for the team last told of
  // an event (an armed trigger starts counting again, another holds).
  struct Trigger {
    struct Row {
      uint32_t event = 0;
      float weight = 0.0f;
    };
    VOEventPayload message;
    std::vector<Row> events;
    float delay = 0.0f;
    float count = 0.0f;
    float threshold = 1.0f;
    bool armed = true;
  };
  static constexpr uint32_t kTriggersEnabled = 0x1;
  // An event of a team (by its actor handle, 0 for none) for the triggers:
  // nothing while bit 0 of the trigger flags is clear.
  void NotifyTriggers(uint32_t team_handle, uint32_t event_hash);
  uint32_t trigger_flags = 0;
  CList<Trigger> triggers;
  uint32_t trigger_messages_posted = 0;

  // The frame step (the AI manager's update): radio playbacks, then the
  // events while the tables are loaded.
  void Update(float step_seconds);

  // The 2-D source of radio lines, acquired on first need.
  CSoundSource* GetRadioSource();
  // A prepared line to be played over the radio source.
  void AddRadioPlayback(CSoundSource* source, CSoundHandle* line);
  int RadioPlaybackCount() const { return radio_playbacks_.Count(); }

  // The stimulus broadcast: applies the stimulus about the core's soldier
  // unit (none for null) to every event of the table while it is loaded.
  void UpdateVOLineTimers(const CCore* unit, uint32_t event_hash);
  uint32_t line_timer_updates = 0;
  uint32_t last_line_timer_event = 0;

  uint32_t flags = 0;
  // What the manager did, for the log, the console and the tests.
  uint32_t events_heard = 0;  // voice-over messages handled
  uint32_t last_event = 0;    // the last message's event hash
  uint32_t last_speaker = 0;  // the last message's subject (object id)
  uint32_t events_played = 0;
  uint32_t lines_spoken = 0;  // speakers that were given a line
  uint32_t last_line_speaker = 0;  // the unit (object id) last given a line
  char last_line[CVOLine::kSoundNameSize] = {};

 private:
  CVOManager();

  uint32_t listener_id_ = 0;
  uint32_t relay_id_ = 0;
  CMessageListener listener_;
  CMessageListener relay_;
  TMessageHandler<CVOManager> event_handler_;
  CSoundSource* radio_source_ = nullptr;
  CList<CVORadioPlayback*> radio_playbacks_;
  CList<CVOEvent> events_;
  CList<VORelation> relations_;
  std::string load_error_;
};
