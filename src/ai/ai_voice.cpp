/*
 * Keeps a soldier's queue of voice lines and gives at most one of them per step, with its sound,
 * look point and gesture. Say and SayAt insert a line by priority and run Update at once with no
 * time passed; a line that has to wait stays queued for later steps. Update asks the team whether
 * a voice blocks the line, and PlayLine then turns the name into cue hashes and starts the sound.
 * The line_hash, duration and subtitle_countdown set there drive the subtitle afterwards. Alerts
 * spread by writing straight into the voice records of nearby soldiers.
 */
#include "ai/ai_voice.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "audio/vo_manager.h"
#include "characters/character_speech.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/text_panel.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// The alert of a record decays unless an engaged soldier of a team within
// this distance (squared) keeps it.
constexpr float kAlertRadiusSquared = 400.0f;
// Beyond this distance from the listener a line may go over the radio.
constexpr float kRadioDistance = 25.0f;
// Cue names start with their bank's prefix.
const char* BankPrefix(int32_t kind) {
  if (kind == 0) return "Speech::";
  if (kind == 1) return "Cinematic::";
  return "Common::";
}

// The name and its prefix joined; false when the whole would not fit.
bool JoinCueName(char* out, size_t size, const char* first, const char* second) {
  // The buffer must be terminated first, because AppendCueText looks for the end of the existing
  // text before it writes.
  out[0] = '\0';
  return AppendCueText(out, size, first) && AppendCueText(out, size, second);
}

// Hashes the three parts as one string, so "Speech::", "go" and ".native" give the hash of
// "Speech::go.native". A name too long for the buffer gives 0, which PlayLine treats as no cue.
uint32_t HashWithPrefix(const char* prefix, const char* name, const char* suffix) {
  char text[CAIVoice::kCueNameSize];
  if (!JoinCueName(text, sizeof text, prefix, name) || !AppendCueText(text, sizeof text, suffix)) return 0;
  return CrcString(0, text);
}

CAITeam* SquadTeamOf(const CAISoldier* soldier) {
  CAITeam* team = soldier->GetTeam();
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

// Calls `visit(team)` for each team of the soldier's squad whose leader
// stands within 20 m of the soldier.
template <class Visit>
void ForEachNearbyTeam(const CAISoldier* soldier, Visit visit) {
  CAITeam* team = SquadTeamOf(soldier);
  CAISquad* squad = team != nullptr ? team->GetSquad() : nullptr;
  if (squad == nullptr) return;
  const Vector3 at = soldier->GetPosition();
  // The squad holds handles, not pointers, so a team that no longer resolves is passed over. The
  // soldier's own team gets no special treatment: it too is visited only when listed here with its
  // leader in range.
  for (uint32_t handle : squad->team_handles) {
    CAITeam* each = CActorHandle::Resolve(handle);
    const CAISoldier* leader = each != nullptr ? each->GetLeaderSoldier() : nullptr;
    if (leader != nullptr && vec3::DistanceSquared(leader->GetPosition(), at) < kAlertRadiusSquared) visit(each);
  }
}

// A primary target is enough by itself. Without one, the soldier or its team must have an action
// running, and the soldier must also be playing an action of kind 4 to 7 or carry the busy flag.
bool IsEngaged(CAISoldier* member) {
  if (member->threat_list.GetPrimaryTarget() != nullptr) return true;
  CAIActor* team = member->GetTeamActor();
  const bool active = member->HasActiveAction() || (team != nullptr && team->HasForegroundAction());
  return active && (member->IsPlayingActionKind4to7() || (member->flag_a & kSoldierBusy) != 0);
}

// Asks each voice the same question as IsSpeaking. A soldier without a team answers for itself
// alone; otherwise the squad leader is asked before the members of the team, so it can hold back a
// line even from outside that team.
bool AnyTeamMemberSpeaking(const CAISoldier* owner, float priority) {
  CAITeam* team = owner->GetTeam();
  if (team == nullptr) return owner->voice.IsSpeaking(priority);
  CAISquad* squad = team->GetSquad();
  if (squad != nullptr && squad->squad_leader != nullptr && squad->squad_leader->voice.IsSpeaking(priority))
    return true;
  // The visitor has no way to end the walk early, so the result is gathered in a flag that is set
  // and never cleared.
  bool speaking = false;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (static_cast<CAISoldier*>(member)->voice.IsSpeaking(priority)) speaking = true;
  });
  return speaking;
}

bool IsLocalFactionUnit(const CAISoldier* soldier) {
  const CFaction* local = GetLocalPlayerFaction();
  return local != nullptr && CFactionManager::Get().FindFactionOfObject(soldier) == local;
}

// The soldier's unit is of the local player's faction or of the roster's
// second faction (the faction the radar shows).
bool IsPlayerSideUnit(const CAISoldier* soldier) {
  if (IsLocalFactionUnit(soldier)) return true;
  const CFaction* faction = CFactionManager::Get().FindFactionOfObject(soldier);
  const uint32_t second = CPlayerManager::Get().radar_faction;
  // An unset second faction holds kInvalidHash and must not match a faction by accident, hence the
  // test before the names are compared.
  return faction != nullptr && second != kInvalidHash && faction->name == second;
}

// The subtitle filter: a line marked as strong language (its face-table
// flag byte) is refused while the player's language setting hides such text.
bool ShouldShowSubtitle(const LipSyncEntry& entry) { return !(entry.subtitle_flag > 0 && HideBleepedText()); }

// The team a voice line is reckoned by: the soldier's fire team, unless that
// fire team was split by order, when the soldier's own (buddy) team.
CAITeam* SpeakingTeamOf(const CAISoldier* soldier) {
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) return nullptr;
  CAITeam* fire_team = team->GetFireTeam();
  if (fire_team == nullptr) return team;
  // Both bits must be set for the smaller team to count. With kTeamSplit alone the fire team is
  // still the one returned.
  return (fire_team->team_flags & (kTeamSplit | kTeamHold)) == (kTeamSplit | kTeamHold) ? team : fire_team;
}

// Takes the pointer by reference and nulls it, so a second call on the same handle does nothing.
void StopAndRelease(CSoundHandle*& handle) {
  if (handle == nullptr) return;
  handle->Stop(true);
  handle->Release();
  handle = nullptr;
}

}  // namespace

bool AppendCueText(char* out, size_t size, const char* text) {
  if (out == nullptr || size == 0) return false;
  const size_t used = strnlen(out, size);
  const size_t add = text != nullptr ? std::strlen(text) : 0;
  // A buffer without a terminator gives used == size and is refused. The second test keeps one
  // byte for the terminator: with size 8 and 3 characters used, 4 more fit and end at index 7,
  // while 5 are refused.
  if (used >= size || add >= size - used) return false;
  std::memcpy(out + used, text, add);
  out[used + add] = '\0';
  return true;
}

// Builds the name piece by piece and empties the buffer again if a piece does not fit, so a caller
// never sees half a name. Speaker "Bob" and name "Go_Now" give "vo_bob_go_now".
bool FormatSpeakerCueName(char* out, size_t size, const char* speaker, const char* name) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  if (!AppendCueText(out, size, "vo_") || !AppendCueText(out, size, speaker) || !AppendCueText(out, size, "_") ||
      !AppendCueText(out, size, name)) {
    out[0] = '\0';
    return false;
  }
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char above 127 can become.
  for (char* c = out; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return true;
}

// --- CAIVoiceLine ---

void CAIVoiceLine::Set(const char* line_name, int32_t signal, uint32_t addressee_handle, const Vector3& at,
                       float line_priority, uint32_t line_flags) {
  // Clearing the whole array first and copying at most 63 characters guarantees the terminator,
  // which strncpy does not write for a longer name.
  std::memset(name, 0, sizeof name);
  if (line_name != nullptr) std::strncpy(name, line_name, kNameSize - 1);
  hand_signal = signal;
  addressee = addressee_handle;
  position = at;
  priority = line_priority;
  look_point = Vector3{0.0f, 0.0f, 0.0f};
  flags = line_flags;
}

// The name and the look point do not enter the sum, so two lines that differ only there have the
// same checksum.
uint32_t CAIVoiceLine::GetChecksum() const {
  const CAITeam* team = CActorHandle::Resolve(addressee);
  const uint32_t addressee_hash = team != nullptr ? team->name_hash : 0;
  // Keep this order of addition: float sums are rounded at each step, so another order can change
  // the bits that go into the checksum.
  const float sum = position.z + position.y + position.x;
  return static_cast<uint32_t>(hand_signal) ^ addressee_hash ^ FloatBits(sum) ^ flags ^ FloatBits(priority);
}

bool CAIVoiceLine::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, addressee);
      break;
    case 3:
      if (StreamBitsLeft(stream) < 1) return false;
      // Cleared before the read, so the handle from before the load cannot survive in the line.
      addressee = 0;
      CActorHandle::Read(stream, addressee);
      break;
    case 4:
      stream.WriteString(name);
      stream.WriteBits(static_cast<uint32_t>(hand_signal), 32);
      stream.WriteVector3(&position.x);
      stream.WriteFloat(priority);
      stream.WriteVector3(&look_point.x);
      stream.WriteBits(flags, 32);
      break;
    case 5:
      if (StreamBitsLeft(stream) < 8) return false;
      stream.ReadString(name, kNameSize);
      // Nine words follow the name: the hand signal, three for the position, the priority, three
      // for the look point, and the flags. When this test fails the name has already been
      // replaced, so a refused line is partly loaded.
      if (StreamBitsLeft(stream) < 9 * 32) return false;
      hand_signal = static_cast<int32_t>(stream.ReadBits(32));
      stream.ReadVector3(&position.x);
      priority = stream.ReadFloat();
      stream.ReadVector3(&look_point.x);
      flags = stream.ReadBits(32);
      break;
    default:
      break;
  }
  return true;
}

// --- CAIVoice ---

void CAIVoice::Init(CAISoldier* owner) {
  current_ = nullptr;
  owner_ = owner;
  queue_.Clear();
  duration = 0.0f;
  subtitle_countdown = 0;
  line_hash = 0;
  native = 0;
  current_priority = kIdlePriority;
  alert_time = 0.0f;
  alert_state = 0;
  flags = 0;
}

void CAIVoice::Destroy() {
  StopLine();
  queue_.Clear();
}

void CAIVoice::StopLine() { StopAndRelease(current_); }

void CAIVoice::Insert(const CAIVoiceLine& line) {
  // Before the first line of lower priority: equal priorities keep their
  // order of arrival.
  CListNode<CAIVoiceLine>* after = nullptr;
  // With priorities 5, 3, 3 queued, a new 4 goes behind the 5 and a new 3 goes to the end. When no
  // queued line ranks at or above the new one, `after` stays null and the line becomes the head.
  for (CListNode<CAIVoiceLine>* node = queue_.Head(); node != nullptr; node = node->next) {
    if (node->value.priority < line.priority) break;
    after = node;
  }
  queue_.InsertAfter(after)->value = line;
}

void CAIVoice::Say(const char* name, const Vector3& position, uint32_t addressee, float priority, uint32_t line_flags,
                   int gesture) {
  // A muted soldier's line is still queued, with an empty name. Update then plays no cue for it
  // but still gives its gesture and takes over its priority.
  const bool muted = owner_ != nullptr && (owner_->flag_a & kSoldierMuted) != 0;
  CAIVoiceLine line;
  // Callers can pass just these three bits through. The gesture bits come from the `gesture`
  // argument and the hand signal is -1, so a stray bit in line_flags cannot choose a gesture.
  const uint32_t kept = line_flags & (CAIVoiceLine::kExclusive | CAIVoiceLine::kRadio | CAIVoiceLine::kSpeakerPrefix);
  line.Set(muted ? "" : name, -1, addressee, position, priority,
           kept | (gesture == 0 ? CAIVoiceLine::kGestureMove : CAIVoiceLine::kGestureSignal));
  Insert(line);
  // A step with no time passed lets the line start in this very call if nothing blocks it. It is a
  // full step all the same and also moves the subtitle countdown on.
  Update(0.0f);
}

void CAIVoice::SayAt(const char* name, int32_t hand_signal, uint32_t addressee, float priority, uint32_t line_flags,
                     const Vector3* look_point) {
  const bool muted = owner_ != nullptr && (owner_->flag_a & kSoldierMuted) != 0;
  CAIVoiceLine line;
  const uint32_t kept = line_flags & (CAIVoiceLine::kExclusive | CAIVoiceLine::kRadio | CAIVoiceLine::kSpeakerPrefix);
  // Neither gesture bit is set here, which is what lets GiveGesture push the hand signal itself.
  line.Set(muted ? "" : name, hand_signal, addressee, Vector3{0.0f, 0.0f, 0.0f}, priority, kept);
  // Must come after Set, which zeroes the look point and replaces the flags.
  if (look_point != nullptr) {
    line.look_point = *look_point;
    line.flags |= CAIVoiceLine::kLookPoint;
  }
  Insert(line);
  Update(0.0f);
}

// Tells whether this voice holds back a line of the given priority. While a line of priority 3
// runs, a question with 5 gets true, one with 2 gets false, and one with 3 gets true only if the
// running line is exclusive. An idle record stands at 10, so questions below 10 are answered false
// at the first test. For the lower running priority, a hand signal still in progress counts as
// speaking even after the sound's time is up.
bool CAIVoice::IsSpeaking(float priority) const {
  if (current_priority > priority) return false;
  if (current_priority == priority) return (flags & kSpeakingExclusive) != 0;
  if (owner_ == nullptr || owner_->IsDead() || owner_->IsDown()) return false;
  if (duration > 0.0f) return true;
  return owner_->hand_signals.state != CAIHandSignalQueue::kIdle;
}

// Looks at waiting lines only; a gesture already handed to the owner's hand signals is no longer
// seen here.
bool CAIVoice::HasPendingGesture() const {
  for (const CAIVoiceLine& line : queue_) {
    if ((line.flags & (CAIVoiceLine::kGestureMove | CAIVoiceLine::kGestureSignal)) != 0 || line.hand_signal != -1)
      return true;
  }
  return false;
}

void CAIVoice::SetAlertIfCalm() {
  // An alert already set keeps both its state and its running time.
  if (alert_state != 0) return;
  alert_state = 1;
  alert_time = 0.0f;
}

// Does not stop the cue being played, and duration runs on. Since current_priority returns to 10,
// IsSpeaking then answers false for lines below 10, so a new line can start over the old one. With
// priority 3 running, a call with 5 does nothing and a call with 3 empties the queue.
void CAIVoice::FlushQueue(float priority) {
  if (priority > current_priority) return;
  queue_.Clear();
  current_priority = kIdlePriority;
  flags &= ~kSpeakingExclusive;
}

void CAIVoice::AlertNearbyTeams() {
  // A state outside 0 to 2 is left alone. The owner's own state is set before the search, so it is
  // alerted even without a squad.
  if (alert_state < 0 || alert_state > 2) return;
  alert_state = 2;
  alert_time = 0.0f;
  if (owner_ == nullptr) return;
  ForEachNearbyTeam(owner_, [](CAITeam* team) {
    team->ForEachMemberSoldier([](CAIActor* member) {
      if (member->IsIncapacitated()) return;
      CAIVoice& voice = static_cast<CAISoldier*>(member)->voice;
      voice.alert_state = 2;
      voice.alert_time = 0.0f;
    });
  });
}

// Runs on every Update and looks at the situation now, not at alert_time, so an alert drops to 0
// on the first step in which no able soldier of a nearby team is engaged. Without a fire team the
// alert stays; with a fire team but no squad nobody can keep it up and it ends at once.
void CAIVoice::DecayAlert() {
  if (alert_state == 0 || owner_ == nullptr || SquadTeamOf(owner_) == nullptr) return;
  bool engaged = false;
  ForEachNearbyTeam(owner_, [&engaged](CAITeam* team) {
    team->ForEachMemberSoldier([&engaged](CAIActor* member) {
      if (!member->IsIncapacitated() && IsEngaged(static_cast<CAISoldier*>(member))) engaged = true;
    });
  });
  if (engaged) return;
  alert_state = 0;
  alert_time = 0.0f;
}

bool CAIVoice::UsesRadio() const {
  if (owner_ == nullptr || !IsPlayerSideUnit(owner_)) return false;
  CAITeam* team = SpeakingTeamOf(owner_);
  if (team == nullptr) return false;
  // The unit's core must hold its fire-team link.
  const CCore* core = owner_->core;
  if (core == nullptr || core->team_handle == 0) return false;
  const CFaction* faction = CFactionManager::Get().FindFactionOfObject(owner_);
  // A faction with a squad interface must list the team in one of its four places; for other
  // factions this test is passed over.
  if (faction != nullptr && faction->squad_interface != 0) {
    bool listed = false;
    for (int i = 0; i < 4 && !listed; ++i) listed = team->IsFactionTeam(i);
    if (!listed) return false;
  }
  // The player's own team hears the soldier directly; every other team of
  // the player's side over the radio.
  CCore* controlled = CHUDController::Get().ControlledUnit();
  CAIActor* actor = controlled != nullptr ? controlled->GetAISoldier() : nullptr;
  CAITeam* player_team = actor != nullptr ? SpeakingTeamOf(static_cast<CAISoldier*>(actor)) : nullptr;
  // With no controlled soldier there is no team to compare with, and the answer is no radio.
  return player_team != nullptr && team != player_team;
}

bool CAIVoice::SubtitleQualifies() const {
  // No character of ours carries a scripted speaker, so the speaker shows its
  // subtitle when it is of the player's side.
  return owner_ != nullptr && IsPlayerSideUnit(owner_);
}

void CAIVoice::ShowSubtitle() {
  const LipSyncEntry* entry = FindLipSyncTrack(line_hash);
  // SubtitleQualifies also establishes that the owner is not null, which the lines below rely on.
  if (entry == nullptr || entry->subtitle.empty() || !SubtitleQualifies()) return;
  char key[96];
  // The key names the character (its unit's first name), not its voice.
  const char* character = owner_->core != nullptr ? owner_->core->GetName() : "";
  std::snprintf(key, sizeof key, "charnames.subtitles.%s", character);
  SubtitleRecord record;
  record.text = entry->subtitle;
  // The duration here is the time left, already reduced by the steps since the cue started, so the
  // subtitle does not get the full length again.
  CTextPanel::Panel(CTextPanel::kSubtitlePanel).AddSubtitle(CrcString(0, key), record, duration, 0);
  LOG_DEBUG("ai", "voice: soldier %08X subtitle of line %08X by %s", owner_->name_hash, line_hash, key);
}

// Resolves the name to a face-track entry, then to cue hashes, and starts one of up to three
// prepared cues: plain, native or clean. Every false return comes before current_ is touched, so a
// cue still sounding goes on when the new line cannot be played.
bool CAIVoice::PlayLine(const CAIVoiceLine& line) {
  CSoundSystem* sound = CSoundSystem::Get();
  char name[kCueNameSize];
  name[0] = '\0';
  const bool named = (line.flags & CAIVoiceLine::kSpeakerPrefix) != 0
                         ? FormatSpeakerCueName(name, sizeof name, GetSpeakerName(owner_->GetUnit()), line.name)
                         : AppendCueText(name, sizeof name, line.name);
  if (!named) return false;
  const LipSyncEntry* entry = FindLipSyncTrack(CrcString(0, name));
  if (entry == nullptr) return false;
  // The entry is found under the bare name, and the variant joins the name afterwards, so every
  // hash below includes it: "go" with variant 2 becomes "go.2", and its native cue ends in
  // "go.2.native".
  if (entry->variant > 0) {
    char variant[16];
    std::snprintf(variant, sizeof variant, ".%d", entry->variant);
    if (!AppendCueText(name, sizeof name, variant)) return false;
  }
  const char* prefix = BankPrefix(entry->bank_kind);
  // Face tracks are looked up without the bank prefix and sound cues with it, so each line needs
  // two hashes.
  const uint32_t plain_line = CrcString(0, name);
  const uint32_t plain_cue = HashWithPrefix(prefix, name, "");
  uint32_t native_line = HashWithPrefix("", name, ".native");
  uint32_t native_cue = HashWithPrefix(prefix, name, ".native");
  if (plain_cue == 0) return false;
  line_hash = plain_line;
  native = 0;
  // Without face data no line has a native variant.
  const LipSyncEntry* native_entry = native_line != 0 ? FindLipSyncTrack(native_line) : nullptr;
  // Falling back to the plain hashes makes the native cue equal to the plain one, and the code
  // below uses that equality to tell that there is no native variant.
  if (native_entry == nullptr || !native_entry->from_face_data || native_cue == 0) {
    native_line = plain_line;
    native_cue = plain_cue;
  }
  if (sound == nullptr || !sound->HasCue(plain_cue) || !sound->HasCue(native_cue)) return false;
  // The old cue is kept aside and stopped only at the end, once the new one has been set up.
  CSoundHandle* previous = current_;
  current_ = nullptr;
  // All three conditions must hold. The distances are compared squared: at 30 m, 900 exceeds 625
  // and the radio is used; at 20 m, 400 does not.
  const bool radio = (line.flags & CAIVoiceLine::kRadio) != 0 && UsesRadio() &&
                     vec3::DistanceSquared(owner_->GetPosition(), sound->ListenerPosition()) > kRadioDistance * kRadioDistance;
  const Vector3 at = owner_->GetEyePosition();
  // A radio line plays on the voice-over manager's radio source.
  CSoundSource* source = radio ? CVOManager::Get().GetRadioSource() : CSoundSource::Take(CSoundSource::kKindPoint, at);
  // The radio source belongs to the manager, so a reference is added here to balance the common
  // Release at the end.
  if (radio && source != nullptr) source->AddRef();
  CSoundHandle* plain = PrepareSoundCue(sound, plain_cue, source);
  CSoundHandle* other = native_cue != plain_cue ? PrepareSoundCue(sound, native_cue, source) : nullptr;
  CSoundHandle* clean = nullptr;
  // Set after this step's countdown has run, so the next Update brings it to 1 and the one after
  // that to 0, which shows the subtitle.
  subtitle_countdown = 2;
  if (plain == nullptr && other == nullptr) {
    // Neither cue could be prepared. The record still counts as speaking for one second and the
    // line is not reported as unplayed.
    duration = 1.0f;
  } else {
    const float plain_length = plain != nullptr ? plain->CueLengthSeconds() : 0.0f;
    const float other_length = other != nullptr ? other->CueLengthSeconds() : 0.0f;
    // The longer of the two lengths is taken whichever cue is chosen. The clean form is not
    // measured.
    duration = plain_length > other_length ? plain_length : other_length;
    CSoundHandle* chosen = nullptr;
    if (IsLocalFactionUnit(owner_) || native_cue == plain_cue || other == nullptr) {
      chosen = plain;
      // A line of strong language that the player's filter keeps off the
      // subtitles is spoken in its clean form (".c") when a bank holds one.
      const uint32_t clean_cue = HashWithPrefix(prefix, name, ".c");
      if (entry->subtitle_flag > 0 && !ShouldShowSubtitle(*entry) && clean_cue != 0 && sound->HasCue(clean_cue)) {
        clean = PrepareSoundCue(sound, clean_cue, source);
        if (clean != nullptr) chosen = clean;
      }
    } else {
      // Soldiers outside the local player's faction speak the native cue. Moving line_hash along
      // makes the face animation and the later subtitle follow the native track.
      chosen = other;
      line_hash = native_line;
      native = 1;
    }
    if (chosen != nullptr) {
      // This reference is the one current_ holds; the loop below gives up the reference from
      // preparation for every cue, the chosen one included.
      chosen->AddRef();
      current_ = chosen;
      last_cue = chosen == plain ? plain_cue : chosen == clean ? HashWithPrefix(prefix, name, ".c") : native_cue;
      std::snprintf(last_cue_name, sizeof last_cue_name, "%s%s%s", prefix, name,
                    native != 0 ? ".native" : chosen == clean ? ".c" : "");
      if (radio) {
        CVOManager::Get().AddRadioPlayback(source, chosen);
        // Over the radio the record speaks half a second longer and the face animation starts at
        // -0.5, so a 2.0 s cue occupies the soldier for 2.5 s. The manager is handed the cue here
        // in place of a direct Play.
        duration += 0.5f;
        StartFaceAnimation(owner_->GetUnit(), line_hash, -0.5f);
      } else {
        chosen->Play();
        StartFaceAnimation(owner_->GetUnit(), line_hash, 0.0f);
      }
      ++lines_spoken;
      LOG_DEBUG("ai", "voice: soldier %08X speaks cue %s (%08X), %.2f s%s", owner_->name_hash, last_cue_name,
                last_cue, static_cast<double>(duration), radio ? ", over the radio" : "");
    }
    for (CSoundHandle* prepared : {plain, other, clean}) {
      if (prepared == nullptr) continue;
      if (prepared != chosen) prepared->Stop(true);
      prepared->Release();
    }
  }
  if (source != nullptr) source->Release();
  StopAndRelease(previous);
  return true;
}

// The move bit wins over everything else. A line marked kGestureSignal pushes nothing here, and an
// unmarked one pushes its hand signal unless that is -1.
void CAIVoice::GiveGesture(const CAIVoiceLine& line) {
  if ((line.flags & CAIVoiceLine::kGestureMove) != 0) {
    AIGiveMoveHandSignal(owner_->hand_signals, line.position, line.addressee);
  } else if ((line.flags & CAIVoiceLine::kGestureSignal) == 0 && line.hand_signal != -1) {
    owner_->hand_signals.Push(line.hand_signal, line.addressee);
  }
}

void CAIVoice::Update(float dt) {
  if (owner_ == nullptr) return;
  // 1. The line's cue has ended.
  if (current_ != nullptr && (current_->Cue() == nullptr || current_->Cue()->IsIdle())) {
    current_->Release();
    current_ = nullptr;
  }
  // 2. The line's time.
  if (duration > 0.0f) {
    duration -= dt;
    if (duration <= 0.0f) {
      duration = 0.0f;
      // The end of the line's time also gives up the owner's claim, unless the owner is flagged to
      // keep it.
      if ((owner_->flag_b & kSoldierKeepsClaim) == 0) owner_->claim_id = 0;
    }
  }
  // 3.
  alert_time += dt;
  // 4. The subtitle shows a moment after the line starts.
  if (subtitle_countdown > 0) {
    // Counts calls of Update, not seconds, including the calls made by Say and SayAt.
    --subtitle_countdown;
    if (subtitle_countdown == 0) ShowSubtitle();
  }
  // 5.
  if (!IsSpeaking(FLT_MAX)) {
    current_priority = kIdlePriority;
    flags &= ~kSpeakingExclusive;
  }
  // 6.
  DecayAlert();
  // 7. The best line waits while the kill cam plays or a team mate speaks
  // at its priority.
  if (queue_.IsEmpty()) return;
  // The line stays at the head until the last statement, so both early returns below leave it
  // queued to be tried again on the next step.
  const CAIVoiceLine line = queue_.Head()->value;
  if (CCinematicManager::Get().kill_cam_play_count > 0) return;
  if (AnyTeamMemberSpeaking(owner_, line.priority)) return;
  // 8.
  if (line.name[0] != '\0' && !PlayLine(line)) ++lines_unplayed;
  // 9. The look point.
  if ((line.flags & CAIVoiceLine::kLookPoint) != 0 && CCinematicManager::Get().playing == 0)
    owner_->ScanTowards(line.look_point);
  // 10.
  GiveGesture(line);
  // 11.
  current_priority = line.priority;
  flags = (flags & ~kSpeakingExclusive) | ((line.flags & CAIVoiceLine::kExclusive) != 0 ? kSpeakingExclusive : 0);
  queue_.RemoveNode(queue_.Head());
}

// XOR ignores order, so the same lines queued in another order give the same sum.
uint32_t CAIVoice::GetChecksum() const {
  uint32_t sum = owner_ != nullptr ? owner_->name_hash : 0;
  for (const CAIVoiceLine& line : queue_) sum ^= line.GetChecksum();
  sum ^= FloatBits(duration);
  sum ^= static_cast<uint32_t>(subtitle_countdown);
  sum ^= flags;
  sum ^= FloatBits(current_priority);
  return sum;
}

bool CAIVoice::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteFloat(duration);
    stream.WriteBits(static_cast<uint32_t>(subtitle_countdown), 32);
    stream.WriteBits(line_hash, 32);
    stream.WriteFloat(current_priority);
    stream.WriteFloat(alert_time);
    stream.WriteBits(static_cast<uint32_t>(alert_state), 32);
    stream.WriteBits(flags, 32);
  } else if (pass == 5) {
    // Seven words, one for each value read below; checking them together means a short stream
    // changes none of these fields.
    if (StreamBitsLeft(stream) < 7 * 32) {
      NoteAILoadFault("voice record: values cut short");
      return false;
    }
    duration = stream.ReadFloat();
    subtitle_countdown = static_cast<int32_t>(stream.ReadBits(32));
    line_hash = stream.ReadBits(32);
    current_priority = stream.ReadFloat();
    alert_time = stream.ReadFloat();
    alert_state = static_cast<int32_t>(stream.ReadBits(32));
    flags = stream.ReadBits(32);
    // The native mark is not saved, and neither is the sound handle: after a load the time and the
    // subtitle countdown go on, but the cue is not started again from here.
    native = 0;
  }
  // The queue: its count in the reference passes, then each line.
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(queue_.Count()), 32);
  } else if (pass == 3) {
    if (StreamBitsLeft(stream) < 32) {
      NoteAILoadFault("voice record: queue count cut short");
      return false;
    }
    const uint32_t count = stream.ReadBits(32);
    // Each line takes at least its addressee's bit here.
    if (count > kMaxSavedLines || count > StreamBitsLeft(stream)) {
      NoteAILoadFault("voice record: queue count out of range");
      return false;
    }
    queue_.Clear();
    // Pass 3 creates blank lines and fills in their addressees; pass 5 later fills the same nodes
    // with the rest. The queue must therefore not change between the two passes.
    for (uint32_t i = 0; i < count; ++i) {
      CAIVoiceLine line;
      line.Set(nullptr, -1, 0, Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0);
      queue_.PushBack(line);
    }
  }
  if (pass < 2 || pass > 5) return true;
  for (CListNode<CAIVoiceLine>* node = queue_.Head(); node != nullptr; node = node->next) {
    if (!node->value.Serialize(stream, pass)) {
      NoteAILoadFault("voice record: a queued line cut short");
      return false;
    }
  }
  return true;
}
