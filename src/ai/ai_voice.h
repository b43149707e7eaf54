#pragma once
// A soldier's voice record: the lines it is to speak, queued by priority,
// the line it speaks, and the alert state it shares with the teams near it.
// Stepping it plays the best queued line as a speech cue on the soldier's
// own voice, starts the face animation, shows the subtitle a moment later
// and gives the line's look point and hand signal.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAISoldier;
class CBitStream;
class CSoundHandle;

struct CAIVoiceLine {
  // Flag bits: the two gesture modes, exclusive, may go over the radio,
  // speaker-prefixed name, look point given.
  static constexpr uint32_t kGestureMove = 0x1;
  static constexpr uint32_t kGestureSignal = 0x2;
  static constexpr uint32_t kExclusive = 0x4;
  static constexpr uint32_t kRadio = 0x8;
  static constexpr uint32_t kSpeakerPrefix = 0x10;
  static constexpr uint32_t kLookPoint = 0x20;
  static constexpr size_t kNameSize = 64;

  // The name (at most 63 characters, always terminated; empty for null),
  // the hand signal, the addressee's actor handle, the position, the
  // priority and the flags; no look point.
  void Set(const char* line_name, int32_t signal, uint32_t addressee_handle, const Vector3& at, float line_priority,
           uint32_t line_flags);
  // The hand signal XOR the addressee's name hash (0 when it does not
  // resolve) XOR the bits of z + y + x XOR the flags XOR the priority's bits.
  uint32_t GetChecksum() const;
  // Pass 2 / 3 the addressee; pass 4 / 5 name, hand signal, position,
  // priority, look point and flags. False when a read runs short.
  bool Serialize(CBitStream& stream, int pass);

  char name[kNameSize];
  int32_t hand_signal;
  uint32_t addressee;
  Vector3 position;
  float priority;
  Vector3 look_point;
  uint32_t flags;
};
static_assert(sizeof(CAIVoiceLine) == 104, "a voice line is 104 bytes");
static_assert(std::is_trivially_copyable_v<CAIVoiceLine> && std::is_standard_layout_v<CAIVoiceLine>,
              "a voice line holds plain values, no pointers");

class CAIVoice {
 public:
  // The priority of an idle record.
  static constexpr float kIdlePriority = 10.0f;
  // Flags bit 0: the line spoken is exclusive.
  static constexpr uint32_t kSpeakingExclusive = 0x1;
  // The most lines a saved queue may hold.
  static constexpr uint32_t kMaxSavedLines = 256;
  // Cue names: the line's name and its prefixes fit in this much.
  static constexpr size_t kCueNameSize = 128 + 16;

  explicit CAIVoice(CAISoldier* owner) { Init(owner); }
  ~CAIVoice() { Destroy(); }
  CAIVoice(const CAIVoice&) = delete;
  CAIVoice& operator=(const CAIVoice&) = delete;

  // Idle, empty, calm.
  void Init(CAISoldier* owner);
  // Stops and releases the line spoken, then empties the queue.
  void Destroy();

  // Queues a line with a gesture of the move kind (gesture 0) or of the
  // signal kind; line flags bits 2 to 4 are taken.
  void Say(const char* name, const Vector3& position, uint32_t addressee, float priority, uint32_t line_flags,
           int gesture);
  // Queues a line with a hand signal and, when given, a look point.
  void SayAt(const char* name, int32_t hand_signal, uint32_t addressee, float priority, uint32_t line_flags,
             const Vector3* look_point);
  // The frame step (see the source for its steps).
  void Update(float dt);
  bool IsSpeaking(float priority) const;
  // Stops and releases the line spoken.
  void StopLine();
  bool HasPendingGesture() const;
  // Every able soldier of the squad's teams whose leader stands within 20 m
  // is alerted (state 2) with the owner.
  void AlertNearbyTeams();
  void SetAlertIfCalm();
  // A soldier of the player's side outside the team the player controls
  // (see the source for the whole rule).
  bool UsesRadio() const;
  // The speaker's subtitle is shown.
  bool SubtitleQualifies() const;
  // With a priority not above the one spoken: the queue emptied, idle.
  void FlushQueue(float priority);
  uint32_t GetChecksum() const;
  // Pass 2 / 3 nothing of the record's own (its owner is the soldier that
  // saves it); pass 4 / 5 the values; then the queue in every pass (its
  // count in passes 2 / 3, bounded by the bits left). False when a read is
  // refused.
  bool Serialize(CBitStream& stream, int pass);

  const CList<CAIVoiceLine>& Queue() const { return queue_; }
  CSoundHandle* CurrentLine() const { return current_; }
  CAISoldier* Owner() const { return owner_; }

  float duration = 0.0f;
  int32_t subtitle_countdown = 0;
  uint32_t line_hash = 0;
  uint8_t native = 0;
  float current_priority = kIdlePriority;
  float alert_time = 0.0f;
  int32_t alert_state = 0;
  uint32_t flags = 0;
  // What the record played, for the log, the console and the tests: the
  // last cue hash and its name, and the lines that could not be played.
  uint32_t last_cue = 0;
  char last_cue_name[kCueNameSize] = {};
  uint32_t lines_spoken = 0;
  uint32_t lines_unplayed = 0;

 private:
  void Insert(const CAIVoiceLine& line);
  void ShowSubtitle();
  void DecayAlert();
  // Plays the line's cue; false when nothing was played.
  bool PlayLine(const CAIVoiceLine& line);
  void GiveGesture(const CAIVoiceLine& line);

  CSoundHandle* current_ = nullptr;
  CAISoldier* owner_ = nullptr;
  CList<CAIVoiceLine> queue_;
};

// "vo_<speaker>_<name>" lower-cased into `out` (at most `size` - 1
// characters); false (and `out` empty) when it does not fit.
bool FormatSpeakerCueName(char* out, size_t size, const char* speaker, const char* name);
// Appends the text to the terminated string in `out`; false (nothing
// appended) when the whole would not fit.
bool AppendCueText(char* out, size_t size, const char* text);
