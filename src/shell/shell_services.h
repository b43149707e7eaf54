#pragma once
// Front-end objects that the game flow uses: the shell flow, the in-game
// menus, the movie list and movie memory, the player roster, the credits and
// the published text variables.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/profile/profile_record.h"
#include "shell/background_animation.h"
#include "shell/movie_player.h"
#include "shell/shell_flow.h"

class CBitStream;

// A static object of the movie list and a float starting at 0.5. The list
// holds entries while a movie with its side file plays.
class CAudioSettings {
 public:
  static CAudioSettings& Get();
  uint32_t MovieCount() const { return movie_count; }
  // Deletes every entry, frees the current movie's side-file text and
  // forgets it.
  void DeleteMovies();
  uint32_t movie_count = 0;
  const void* side_text = nullptr;
  float level = 0.5f;

 private:
  CAudioSettings() = default;
};

// The movie arena: 128-byte pieces handed out from the start of a block of
// graphics memory and only ever emptied as a whole; a used count of 0 means
// that no movie holds memory.
struct MoviePool {
  // Bytes left to the planes when a decoder fills the arena (a 640 x 480
  // frame of three bytes per pixel).
  static constexpr int64_t kPlaneReserve = 921600;
  uint32_t used = 0;
  uint8_t* base = nullptr;
  uint32_t size = 0;
  // A piece of `bytes` rounded up to 128; null when it does not fit.
  uint8_t* Allocate(uint32_t bytes);
  // How far a decoder may fill the arena: the capacity less the planes'
  // reserve, 0 when the block is smaller than that.
  uint32_t DecoderLimit() const;
  // Empties the arena.
  void Reset();
};
class CMovieManager {
 public:
  // The arena, over its block from the first use on.
  static MoviePool& Get();
};

class CMovieSurface {
 public:
  static CMovieSurface& Get();

 private:
  CMovieSurface() = default;
};
// The front end's screen movie: whether it plays, and whether it was
// stopped.
struct ShellMovieState {
  bool playing = false;
  // Set while no movie is requested or the last one was stopped.
  bool done = true;
  // The player's frame while it plays, and the frame to resume from.
  uint32_t frame = 0;
  uint32_t resume_frame = 0;
  // Held under a menu: paused, by the menu, with the request's name kept.
  bool paused = false;
  bool paused_by_menu = false;
  std::string request = {};
  std::string paused_name = {};
  // The movie on screen.
  CMovieHandle handle = {};
};
ShellMovieState& ShellMovie();
// Releases the front end's current movie: every player is stopped and the
// arena emptied, and after a movie that played the renderer's generated
// textures (normaliser cube, attenuation volume, blur texture) are filled
// again.
void ReleaseShellMovie();
#include "shell/movie_subtitles.h"
#include "shell/player_records.h"

// The player roster.
class CPlayerManager {
 public:
  static CPlayerManager& Get();
  // The roster's records in session-slot order (owned, never null).
  std::vector<CPlayerRecord*> records;
  uint32_t radar_faction = kInvalidHash;
  // Every unit of the radar faction's slots, by entity id (a unit in two of
  // its groups is listed twice).
  std::vector<uint32_t> radar_unit_ids;
  uint8_t automatic_slots = 0;
  // Rebuilds the roster when a level initialises: outside a network game
  // one local record commanding every slot of the level's default faction.
  void BuildFromSession(const uint8_t* slot_table);
  void DeleteAllPlayers();
  // The level teardown: no records, no radar faction.
  void Reset();
  // The local player's record (the first outside a network game), or null.
  CPlayerRecord* GetLocalPlayer() const;
  CPlayerRecord* FindPlayerById(int32_t player_id) const;
  // The first record, active or not, listing the slot.
  CPlayerRecord* FindPlayerOfSlot(const CFactionSlot* slot) const;
  // Whether an active record lists the slot.
  bool IsSlotCommanded(const CFactionSlot* slot) const;
  // The units of every active record, then the radar's units.
  void RefreshAll();
  // Rebuilds the radar's units from the radar faction; owners unchanged.
  void ReleaseSlots();
  void SetRadarFaction(uint32_t faction);
  // The radar's units in the radar view, else the local player's.
  const std::vector<uint32_t>& GetDisplayedUnits(bool radar_view) const;
  // The "SquadInterface" flag of the local player's faction.
  bool LocalFactionFlag() const;
  // Hands free eligible slots round by round to the active, non-spectator
  // records with the fewest slots, up to 4 each.
  void DistributeFreeSlots();
  // Whether a leaving player ends the match.
  bool ShouldEndMatchOnLeave(const CPlayerRecord* leaving) const;
  // The roster's snapshot passes: 0 writes, 1 reads the records; 2 writes,
  // 3 reads their slots and units. A read false when the stream is bad.
  bool SerializeRoster(CBitStream& stream, int pass);
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // Clears the campaign records, sets the current faction back to the
  // default faction and empties the player list.
  void ResetForLevel();
  // The table of player slots the level plays with (880 bytes).
  void SetSlots(const uint8_t* slot_table);
  // Merges the recorded players into the local player (a replay taken over).
  void MergeIntoLocalPlayer();
  // Removes the player from the roster (game message kind 39): the player
  // leaves the running match (OnPlayerLeft).
  void RemovePlayer(uint32_t player_id);
  // A player left the running match, applied at the same turn everywhere:
  // the record goes inactive; the spawned units of its optional slots go
  // back to the spawn manager; under automatic assignment the free slots are
  // handed out again; the HUD shows "code.mp.leftgame"; and when the rules
  // say so (ShouldEndMatchOnLeave) the match is aborted.
  void OnPlayerLeft(uint32_t player_id);
  // Whether the player commands the fire team of that name hash, the unit
  // and the core, by the roster at the turn being applied: an active,
  // non-spectating record whose slots' groups hold the team or the unit.
  // A session whose roster gives nobody a slot (started without the lobby)
  // shares every unit among its active players; a player with no record,
  // a spectator or a leaver commands nothing. A null unit is commanded by
  // nobody.
  bool PlayerCommandsTeam(uint32_t player_id, uint32_t team_hash) const;
  bool PlayerCommandsUnit(uint32_t player_id, const class CGameObject* unit) const;
  bool PlayerCommandsCore(uint32_t player_id, const class CCore* core) const;
  // Whether the player takes part in the match: an active, non-spectating
  // record.
  bool PlayerTakesPart(uint32_t player_id) const;
  std::vector<uint32_t> removed_players;
  uint8_t slots[880] = {};
  uint32_t merges = 0;
  uint32_t campaign_records = 0;
  uint32_t current_faction = 0;
  uint32_t players = 0;

 private:
  CPlayerManager() = default;
};


// Publishes the text-entry buffers "CurrentProfile", "CurrentCheat" and
// "CurrentReplayName".
void PublishEntryTexts();
// Publishes every fixed and list text variable of the front-end data block,
// each list row holding " ---- " (shell_data.cpp).
void PublishAllTextVariables();
inline void PublishShellTexts() { PublishEntryTexts(); }
inline void PublishGameTexts() { PublishAllTextVariables(); }
// Puts the online notification widgets at their default positions.
void ResetNotificationWidgets(bool animate);

// The recent-players list: sixteen 36-byte entries and a count.
class CRecentPlayers {
 public:
  static constexpr int kEntries = 16;
  static constexpr int kEntryBytes = 36;
  // Releases the list and creates it again, empty.
  static CRecentPlayers* Create();
  static CRecentPlayers* Get();
  static void Release();
  uint8_t entries[kEntries][kEntryBytes] = {};
  uint32_t count = 0;
  // The entry the action screens act on and the feedback chosen for it.
  int32_t selected = 0;
  uint32_t feedback_choice = 0;

 private:
  CRecentPlayers() = default;
};

// The front end's working copies of the option groups (the current
// profile's options once applied), the controller settings word and the
// global vibration flag.
VideoOptions& CurrentVideoOptions();
AudioOptions& CurrentAudioOptions();
uint32_t& CurrentControllerSettings();
extern uint8_t VibrationFlag;
// Applies the video options: the brightness to the display gamma (marked for
// update), the subtitles to the text panels and, in single player, the gore
// option and the language's permission together to the world's objects. Values out of
// range are brought into range first, in the record given.
void ApplyVideoOptions(VideoOptions& video);
// Applies the audio options: the movie player's volume, the category volumes
// with no fade (music on 1, effects on 2 and 3, voice on 0, movies on 4), the
// record to the front end's current audio options, the voice-through-speakers
// byte to the UI manager's voice flag, then the voice routing. A volume that is not a
// number becomes its default, the others are clamped to 0 to 1, in the
// record given.
void ApplyAudioOptions(AudioOptions& audio);


// The front end's background player: plays a background data set (from
// "Shell.mbk" or a level's preview block) from a playback time.
class CBackgroundPlayer {
 public:
  static CBackgroundPlayer& Get();
  // Takes a copy of the animation block, reads it and starts it again at
  // time 0; null binds the empty block. A block refused by the reader binds
  // the empty block, with a log line naming the bank.
  void SetData(const uint8_t* data, uint32_t size);
  // The front end's bank "Shell.mbk": its animation block (as SetData) and
  // its subtitle table; null binds the empty block and no subtitles.
  void SetBank(const uint8_t* data, uint32_t size);
  const std::vector<BackgroundSubtitle>& Subtitles() const { return subtitles_; }
  float PlaybackTime() const { return time_; }
  void SetPlaybackTime(float seconds) { time_ = seconds; }
  const uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
  const AnimationBlock& Block() const { return block_; }
  // Moves the time on by `elapsed_ms`; the events crossed go to `fired`.
  void Advance(uint32_t elapsed_ms, std::vector<uint32_t>* fired);
  // The time starts again at 0 once it is past the block's length.
  void Loop();

 private:
  CBackgroundPlayer() : block_(AnimationBlock::Empty()) {}
  // Starts again with a copy of the data; false (the empty block) for none.
  bool KeepCopy(const uint8_t* data, uint32_t size);
  std::vector<uint8_t> data_;
  AnimationBlock block_;
  std::vector<BackgroundSubtitle> subtitles_;
  float time_ = 0.0f;
};

// The image set of the campaign screens: the textures they show.
class CampaignImageSet {
 public:
  static CampaignImageSet& Get();
  // Empties the set before new preview images are copied.
  void Clear();
  uint32_t count = 0;
  uint32_t clears = 0;

 private:
  CampaignImageSet() = default;
};
