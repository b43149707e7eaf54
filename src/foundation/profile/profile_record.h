#pragma once
// The record of one player profile. Its byte image (10,796 bytes,
// little-endian) is the file "Profile" of the profile's save container: a
// 20-byte content signature of the 10,776 bytes that follow, then the name,
// difficulty, progress masks, options, match settings and the lists of the
// container's saved games, carry-over files and replays.
#include <cstddef>
#include <cstdint>

#include "core/text/fixed_wstring.h"

inline constexpr size_t kProfileRecordSize = 10796;
inline constexpr size_t kProfileSignatureSize = 20;
inline constexpr uint16_t kProfileNameCapacity = 17;  // 16 characters and the terminator
inline constexpr size_t kSaveNameCapacity = 261;      // 260 characters and the terminator
inline constexpr uint32_t kMaxSavedGames = 12;
inline constexpr uint32_t kMaxCarryOverFiles = 12;
inline constexpr uint32_t kMaxReplays = 8;

using ProfileName = CFixedWString<kProfileNameCapacity>;

// Video options: 32 bytes at offset 68 of the record.
struct VideoOptions {
  static constexpr size_t kSize = 32;
  VideoOptions() { SetDefaults(); }
  void SetDefaults();
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);

  uint32_t brightness;  // the display's gamma
  uint32_t width;       // stored, not interpreted
  uint32_t height;      // stored, not interpreted
  uint32_t modes[3];    // stored, not interpreted
  uint8_t flags[3];     // stored, not interpreted
  uint8_t reserved;     // stored, not interpreted
  uint8_t subtitles;
  uint8_t gore;  // applied in single player only
};

// Audio options: 20 bytes at offset 100.
struct AudioOptions {
  static constexpr size_t kSize = 20;
  AudioOptions() { SetDefaults(); }
  void SetDefaults();
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);

  float effectsVolume;  // sound categories 2 and 3
  float musicVolume;    // category 1
  float voiceVolume;    // category 0
  float movieVolume;    // category 4
  uint8_t voiceThroughSpeakers;
  uint8_t profanityFilter;
};

// Controller options: one 32-bit word at offset 120, its bytes in order.
struct ControllerOptions {
  static constexpr size_t kSize = 4;
  ControllerOptions() { SetDefaults(); }
  void SetDefaults();
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
  // The four bytes as the little-endian word the option screens hand on.
  uint32_t Word() const;
  void SetWord(uint32_t word);

  uint8_t reserved0;
  uint8_t reserved1;
  uint8_t vibration;
  uint8_t abToggle;
};

// The three option groups as one 56-byte block.
struct ProfileOptions {
  static constexpr size_t kSize = VideoOptions::kSize + AudioOptions::kSize + ControllerOptions::kSize;
  void SetDefaults();
  VideoOptions video;
  AudioOptions audio;
  ControllerOptions controller;
};

// Match settings: 128 bytes at offset 124.
struct MatchSettings {
  static constexpr size_t kSize = 128;
  static constexpr size_t kGameNameUnits = 32;
  MatchSettings() { SetDefaults(); }
  // Every field but the match extra word.
  void SetDefaults();
  void CopyFrom(const MatchSettings& other) { *this = other; }
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);

  char16_t gameName[kGameNameUnits];
  uint8_t spectatorsAllowed;
  uint8_t manualSlotSelection;
  uint8_t recycleGame;
  uint8_t privateMatch;
  uint32_t customMatchOptions[7];
  uint32_t reserved;
  uint32_t lastMatchCampaign;
  uint32_t lastMatchLevel;
  uint32_t customMatchCampaign;  // 0: any campaign
  uint32_t customMatchLevel;
  uint32_t lastCampaign;  // single player
  uint32_t lastLevel;
  uint32_t matchExtra = 0;
};

// One replay of a profile: 532 bytes in the record.
struct ReplayRecord {
  static constexpr size_t kSize = 532;
  char16_t name[kSaveNameCapacity] = {};
  uint32_t level = 0;
  uint32_t difficulty = 0;
};

// Campaign and level ids of the defaults.
uint32_t MainCampaignId();          // "campaigns.kvl2"
uint32_t DefaultLevelId();          // "levels.PR"
uint32_t DefaultMatchCampaignId();  // "campaigns.MO_MP"

class ProfileRecord {
 public:
  ProfileRecord() { Init(); }

  // The defaults: name "KVL", difficulty 0, empty masks and lists, default options.
  void Init();
  void CopyFrom(const ProfileRecord& other) { *this = other; }

  // The byte image ("Profile"). The signature bytes are written as stored.
  void WriteImage(uint8_t* out) const;
  // Takes a byte image of exactly kProfileRecordSize bytes. Refuses (false,
  // record unchanged) an image whose name fields are not terminated within
  // their capacity, whose list counts pass 12, 12 and 8, or whose listed
  // names are empty. The signature is not checked here.
  bool ReadImage(const uint8_t* image, size_t size);

  const uint8_t* Signature() const { return signature_; }
  void SetSignature(const uint8_t* bytes);

  ProfileName GetName() const { return ProfileName(name_); }
  void SetName(const char16_t* name);
  const char16_t* NameText() const { return name_; }

  const ProfileOptions& GetOptions() const { return options_; }
  ProfileOptions& Options() { return options_; }
  void SetOptions(const ProfileOptions& options) { options_ = options; }
  const MatchSettings& GetMatchSettings() const { return match_; }
  MatchSettings& Match() { return match_; }

  uint32_t GetDifficulty() const { return difficulty_; }
  void SetDifficulty(uint32_t difficulty) { difficulty_ = difficulty; }

  // Level progress mask of the main campaign.
  uint32_t LevelMask() const { return level_mask_; }
  // Bit (n - 1) mod 32, so level 0 tests bit 31.
  bool IsLevelUnlocked(uint32_t n) const;
  // Set bits counted from bit 0 up to the first clear one, at most 16.
  uint32_t CountCompletedLevels() const;
  void SetLevelBit(uint32_t index);
  void SetAllLevelBits() { level_mask_ = 0xFFFFFFFFu; }

  uint32_t UnlockMask() const { return unlock_mask_; }
  // Bit mod 32; -1 sets every bit.
  void SetUnlockBit(int32_t bit);

  // Saved games (names compare without regard to case).
  uint32_t SavedGameCount() const { return saved_game_count_; }
  const char* GetSavedGameName(uint32_t index) const;
  bool GetSavedGameFlag(uint32_t index) const;
  // Adds the name, or updates its network flag (set when the network session's
  // game type is 3, 4 or 6). False when the list is full and lacks the name.
  bool AddSavedGame(const char* name);
  bool RemoveSavedGame(const char* name);
  void RemoveSavedGameAt(uint32_t index);
  bool IsSavedGameFromNetwork(const char* name) const;
  // Position of the named saved game in the list (case ignored), or -1.
  int FindSavedGameIndex(const char* name) const { return FindSavedGame(name); }

  uint32_t CarryOverCount() const { return carry_over_count_; }
  const char* GetCarryOverName(uint32_t index) const;
  bool AddCarryOverFile(const char* name);
  void RemoveCarryOverAt(uint32_t index);

  // Replays (names compare exactly).
  uint32_t ReplayCount() const { return replay_count_; }
  const ReplayRecord* GetReplay(uint32_t index) const;
  // Updates the replay of that name or appends one; false when 8 are held.
  bool AddReplay(const char16_t* name, uint32_t level, uint32_t difficulty);
  bool RemoveReplay(const char16_t* name);
  bool ReplayExists(const char16_t* name) const;
  uint32_t GetReplayLevel(const char16_t* name) const;
  uint32_t GetReplayDifficulty(const char16_t* name) const;

  bool operator==(const ProfileRecord& other) const;

 private:
  int FindSavedGame(const char* name) const;
  int FindCarryOver(const char* name) const;
  int FindReplay(const char16_t* name) const;

  uint8_t signature_[kProfileSignatureSize];
  char16_t name_[kProfileNameCapacity];
  uint32_t difficulty_;
  uint32_t level_mask_;
  uint32_t unlock_mask_;
  ProfileOptions options_;
  MatchSettings match_;
  uint32_t saved_game_count_;
  char saved_games_[kMaxSavedGames][kSaveNameCapacity];
  uint8_t saved_game_flags_[kMaxSavedGames];
  uint32_t carry_over_count_;
  char carry_overs_[kMaxCarryOverFiles][kSaveNameCapacity];
  uint32_t replay_count_;
  ReplayRecord replays_[kMaxReplays];
};
