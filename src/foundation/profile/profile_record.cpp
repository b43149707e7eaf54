/*
 * Holds one player profile in memory and converts it to and from a fixed-size little-endian byte
 * image. Each option group writes and reads its own slice at hand-kept offsets, and WriteImage and
 * ReadImage place those slices beside the signature, name, masks and three counted lists.
 * ReadImage checks sizes, counts and names before it changes the record, so the list methods can
 * rely on counts within capacity and terminated names. The lists stay packed from slot 0 with
 * cleared slots behind the count, which the image and the comparison built on it depend on.
 * Nothing here touches storage or computes a signature.
 */
#include "foundation/profile/profile_record.h"

#include <cstring>

#include "core/text/crc_string.h"
#include "core/text/fixed_text_ops.h"
#include "foundation/profile/le_bytes.h"
#include "foundation/profile/profile_host.h"

namespace {

// Offsets in the byte image.
constexpr size_t kOffNameCapacity = 20;
// The name's 34 bytes, 22 to 55, hold 17 two-byte units; a larger name capacity would run into the
// difficulty at 56. A change to any offset or field width changes the file format, so files
// already written would no longer read back correctly.
constexpr size_t kOffName = 22;
constexpr size_t kOffDifficulty = 56;
constexpr size_t kOffLevelMask = 60;
constexpr size_t kOffUnlockMask = 64;
constexpr size_t kOffVideo = 68;
constexpr size_t kOffAudio = 100;
constexpr size_t kOffController = 120;
constexpr size_t kOffMatch = 124;
constexpr size_t kOffSavedCount = 252;
constexpr size_t kOffSavedNames = 256;
constexpr size_t kOffSavedFlags = 3388;
constexpr size_t kOffCarryCount = 3400;
constexpr size_t kOffCarryNames = 3404;
constexpr size_t kOffReplayCount = 6536;
constexpr size_t kOffReplays = 6540;
static_assert(kOffSavedFlags == kOffSavedNames + kMaxSavedGames * kSaveNameCapacity);
static_assert(kOffReplays + kMaxReplays * ReplayRecord::kSize == kProfileRecordSize);

constexpr char16_t kDefaultName[] = u"KVL";

// Type 5 lies between the accepted values but is not one of them, so this cannot become a range
// test.
bool IsLevelGameType(uint32_t type) { return type == 3 || type == 4 || type == 6; }

// Whether a narrow field of `capacity` bytes holds a terminated, non-empty text.
bool NarrowFieldOk(const uint8_t* field, size_t capacity) {
  return field[0] != 0 && std::memchr(field, 0, capacity) != nullptr;
}
// Looks for a whole zero unit, not a zero byte: a plain Latin letter already has a zero high byte,
// so a byte search would stop inside the first character. With nonEmpty false, an empty text
// passes.
bool WideFieldOk(const uint8_t* field, size_t units, bool nonEmpty) {
  if (nonEmpty && le::Get16(field) == 0) return false;
  for (size_t i = 0; i < units; ++i) {
    if (le::Get16(field + 2 * i) == 0) return true;
  }
  return false;
}

// Clears the whole slot first so that no tail of an earlier, longer name stays behind the
// terminator, where it would reach the file and make equal records compare unequal. The text must
// not lie in the slot itself.
void CopyNarrow(char* dest, const char* text) {
  std::memset(dest, 0, kSaveNameCapacity);
  FixedTextOps<char>::Assign(dest, kSaveNameCapacity, text);
}

}  // namespace

// Campaign and level ids are checksums of these names, and they are stored in profiles; changing a
// text here changes the id and no longer matches the profiles already saved.
uint32_t MainCampaignId() { return CrcStringConst("campaigns.kvl2"); }
uint32_t DefaultLevelId() { return CrcStringConst("levels.PR"); }
uint32_t DefaultMatchCampaignId() { return CrcStringConst("campaigns.MO_MP"); }

// --- option groups ----------------------------------------------------------

void VideoOptions::SetDefaults() {
  brightness = 250;
  width = 1024;
  height = 768;
  modes[0] = modes[1] = modes[2] = 2;
  flags[0] = flags[1] = flags[2] = 1;
  reserved = 0;
  // The host decides these two defaults when SetDefaults runs; after that the stored bytes count,
  // and Read does not ask the host again.
  subtitles = ProfileHost().SubtitlesDefault() ? 1 : 0;
  gore = ProfileHost().GoreAllowed() ? 1 : 0;
}

// Fills 32 bytes: three words, three modes from 12, three flags from 24, then single bytes up to
// 29. That is exactly the room between kOffVideo (68) and kOffAudio (100).
void VideoOptions::Write(uint8_t* out) const {
  le::Put32(out + 0, brightness);
  le::Put32(out + 4, width);
  le::Put32(out + 8, height);
  for (int i = 0; i < 3; ++i) le::Put32(out + 12 + 4 * i, modes[i]);
  for (int i = 0; i < 3; ++i) out[24 + i] = flags[i];
  out[27] = reserved;
  out[28] = subtitles;
  out[29] = gore;
  // Padding is written as zero so the output does not depend on what the buffer held; Read skips
  // these bytes.
  out[30] = out[31] = 0;
}

void VideoOptions::Read(const uint8_t* in) {
  brightness = le::Get32(in + 0);
  width = le::Get32(in + 4);
  height = le::Get32(in + 8);
  for (int i = 0; i < 3; ++i) modes[i] = le::Get32(in + 12 + 4 * i);
  for (int i = 0; i < 3; ++i) flags[i] = in[24 + i];
  reserved = in[27];
  subtitles = in[28];
  gore = in[29];
}

void AudioOptions::SetDefaults() {
  effectsVolume = musicVolume = voiceVolume = movieVolume = 1.0f;
  voiceThroughSpeakers = 0;
  profanityFilter = ProfileHost().ProfanityDefault() ? 1 : 0;
}

// Fills 20 bytes: four floats, two flag bytes and two of zero padding, ending where the controller
// slice starts at 120.
void AudioOptions::Write(uint8_t* out) const {
  le::PutF32(out + 0, effectsVolume);
  le::PutF32(out + 4, musicVolume);
  le::PutF32(out + 8, voiceVolume);
  le::PutF32(out + 12, movieVolume);
  out[16] = voiceThroughSpeakers;
  out[17] = profanityFilter;
  out[18] = out[19] = 0;
}

void AudioOptions::Read(const uint8_t* in) {
  effectsVolume = le::GetF32(in + 0);
  musicVolume = le::GetF32(in + 4);
  voiceVolume = le::GetF32(in + 8);
  movieVolume = le::GetF32(in + 12);
  voiceThroughSpeakers = in[16];
  profanityFilter = in[17];
}

void ControllerOptions::SetDefaults() {
  reserved0 = 0;
  reserved1 = 0;
  vibration = 1;
  abToggle = 1;
}

void ControllerOptions::Write(uint8_t* out) const {
  out[0] = reserved0;
  out[1] = reserved1;
  out[2] = vibration;
  out[3] = abToggle;
}

void ControllerOptions::Read(const uint8_t* in) {
  reserved0 = in[0];
  reserved1 = in[1];
  vibration = in[2];
  abToggle = in[3];
}

// Goes through the byte form, so the word has the same value on any machine. The defaults give
// bytes 0, 0, 1, 1 and therefore 0x01010000: vibration sits in bits 16 to 23, abToggle in bits 24
// to 31.
uint32_t ControllerOptions::Word() const {
  uint8_t bytes[4];
  Write(bytes);
  return le::Get32(bytes);
}

// The inverse of Word: all four fields are replaced, so a caller that wants to change one must
// start from the current word.
void ControllerOptions::SetWord(uint32_t word) {
  uint8_t bytes[4];
  le::Put32(bytes, word);
  Read(bytes);
}

void ProfileOptions::SetDefaults() {
  video.SetDefaults();
  audio.SetDefaults();
  controller.SetDefaults();
}

// Leaves matchExtra as it is; every other field that Write stores is set.
void MatchSettings::SetDefaults() {
  std::memset(gameName, 0, sizeof gameName);
  FixedTextOps<char16_t>::Assign(gameName, kGameNameUnits, kDefaultName);
  spectatorsAllowed = 0;
  manualSlotSelection = 0;
  recycleGame = 1;
  privateMatch = 0;
  for (uint32_t& option : customMatchOptions) option = 0;
  reserved = 0;
  lastMatchCampaign = DefaultMatchCampaignId();
  lastMatchLevel = DefaultMatchCampaignId();
  customMatchCampaign = 0;
  customMatchLevel = 0;
  lastCampaign = MainCampaignId();
  lastLevel = DefaultLevelId();
}

// Fills 128 bytes, which take the image from 124 up to the saved-game count at 252. The name has
// the first 64 bytes, so it is 32 units long, and the seven custom options run from 68 to 95.
void MatchSettings::Write(uint8_t* out) const {
  for (size_t i = 0; i < kGameNameUnits; ++i) le::Put16(out + 2 * i, gameName[i]);
  out[64] = spectatorsAllowed;
  out[65] = manualSlotSelection;
  out[66] = recycleGame;
  out[67] = privateMatch;
  for (int i = 0; i < 7; ++i) le::Put32(out + 68 + 4 * i, customMatchOptions[i]);
  le::Put32(out + 96, reserved);
  le::Put32(out + 100, lastMatchCampaign);
  le::Put32(out + 104, lastMatchLevel);
  le::Put32(out + 108, customMatchCampaign);
  le::Put32(out + 112, customMatchLevel);
  le::Put32(out + 116, lastCampaign);
  le::Put32(out + 120, lastLevel);
  le::Put32(out + 124, matchExtra);
}

void MatchSettings::Read(const uint8_t* in) {
  for (size_t i = 0; i < kGameNameUnits; ++i) gameName[i] = le::Get16(in + 2 * i);
  gameName[kGameNameUnits - 1] = 0;  // the game name is shown as a text
  spectatorsAllowed = in[64];
  manualSlotSelection = in[65];
  recycleGame = in[66];
  privateMatch = in[67];
  for (int i = 0; i < 7; ++i) customMatchOptions[i] = le::Get32(in + 68 + 4 * i);
  reserved = le::Get32(in + 96);
  lastMatchCampaign = le::Get32(in + 100);
  lastMatchLevel = le::Get32(in + 104);
  customMatchCampaign = le::Get32(in + 108);
  customMatchLevel = le::Get32(in + 112);
  lastCampaign = le::Get32(in + 116);
  lastLevel = le::Get32(in + 120);
  matchExtra = le::Get32(in + 124);
}

// --- the record -------------------------------------------------------------

void ProfileRecord::Init() {
  std::memset(signature_, 0, sizeof signature_);
  std::memset(name_, 0, sizeof name_);
  FixedTextOps<char16_t>::Assign(name_, kProfileNameCapacity, kDefaultName);
  difficulty_ = 0;
  level_mask_ = 0;
  unlock_mask_ = 0;
  options_.SetDefaults();
  // Of all the values WriteImage stores, matchExtra is the only one that survives Init. A record
  // that is reused for another profile therefore carries the old value over.
  const uint32_t extra = match_.matchExtra;  // not a default of the match settings
  match_.SetDefaults();
  match_.matchExtra = extra;
  saved_game_count_ = 0;
  std::memset(saved_games_, 0, sizeof saved_games_);
  std::memset(saved_game_flags_, 0, sizeof saved_game_flags_);
  carry_over_count_ = 0;
  std::memset(carry_overs_, 0, sizeof carry_overs_);
  replay_count_ = 0;
  for (ReplayRecord& r : replays_) r = ReplayRecord{};
}

// The caller must supply kProfileRecordSize bytes. The signature is copied as last set by
// SetSignature or ReadImage, so after a change to the record it does not match the new contents
// until it is set again.
void ProfileRecord::WriteImage(uint8_t* out) const {
  // Covers the gaps that no field writes, such as the two bytes between a replay's name and its
  // level, so equal records always give equal images.
  std::memset(out, 0, kProfileRecordSize);
  std::memcpy(out, signature_, kProfileSignatureSize);
  // Stored so that ReadImage can refuse an image laid out for another name length.
  le::Put16(out + kOffNameCapacity, kProfileNameCapacity);
  for (size_t i = 0; i < kProfileNameCapacity; ++i) le::Put16(out + kOffName + 2 * i, name_[i]);
  le::Put32(out + kOffDifficulty, difficulty_);
  le::Put32(out + kOffLevelMask, level_mask_);
  le::Put32(out + kOffUnlockMask, unlock_mask_);
  options_.video.Write(out + kOffVideo);
  options_.audio.Write(out + kOffAudio);
  options_.controller.Write(out + kOffController);
  match_.Write(out + kOffMatch);
  le::Put32(out + kOffSavedCount, saved_game_count_);
  std::memcpy(out + kOffSavedNames, saved_games_, sizeof saved_games_);
  std::memcpy(out + kOffSavedFlags, saved_game_flags_, sizeof saved_game_flags_);
  le::Put32(out + kOffCarryCount, carry_over_count_);
  std::memcpy(out + kOffCarryNames, carry_overs_, sizeof carry_overs_);
  le::Put32(out + kOffReplayCount, replay_count_);
  // All slots are written, used or not, because the image has a fixed size; the count tells the
  // reader how many are valid.
  for (uint32_t r = 0; r < kMaxReplays; ++r) {
    uint8_t* at = out + kOffReplays + r * ReplayRecord::kSize;
    for (size_t i = 0; i < kSaveNameCapacity; ++i) le::Put16(at + 2 * i, replays_[r].name[i]);
    // A name of 261 units ends at byte 522; the level starts at 524 to stay on a four-byte
    // boundary.
    le::Put32(at + 524, replays_[r].level);
    le::Put32(at + 528, replays_[r].difficulty);
  }
}

// Returns false for a null pointer, a wrong size or contents out of bounds, and the record is then
// unchanged. The signature is only copied, not verified; that is the caller's part.
bool ProfileRecord::ReadImage(const uint8_t* in, size_t size) {
  if (in == nullptr || size != kProfileRecordSize) return false;
  if (le::Get16(in + kOffNameCapacity) != kProfileNameCapacity) return false;
  // The profile name may be empty but must be terminated. Names in the lists below must also be
  // non-empty, since the Add methods refuse empty ones.
  if (!WideFieldOk(in + kOffName, kProfileNameCapacity, false)) return false;
  const uint32_t saved = le::Get32(in + kOffSavedCount);
  const uint32_t carry = le::Get32(in + kOffCarryCount);
  const uint32_t replays = le::Get32(in + kOffReplayCount);
  // Must come before the loops, which use these counts to step through the input; a larger count
  // would lead them past their table.
  if (saved > kMaxSavedGames || carry > kMaxCarryOverFiles || replays > kMaxReplays) return false;
  for (uint32_t i = 0; i < saved; ++i) {
    if (!NarrowFieldOk(in + kOffSavedNames + i * kSaveNameCapacity, kSaveNameCapacity)) return false;
  }
  for (uint32_t i = 0; i < carry; ++i) {
    if (!NarrowFieldOk(in + kOffCarryNames + i * kSaveNameCapacity, kSaveNameCapacity)) return false;
  }
  for (uint32_t i = 0; i < replays; ++i) {
    if (!WideFieldOk(in + kOffReplays + i * ReplayRecord::kSize, kSaveNameCapacity, true)) return false;
  }

  // Every check has passed by here and nothing below can fail, so the record is never left half
  // replaced.
  std::memcpy(signature_, in, kProfileSignatureSize);
  for (size_t i = 0; i < kProfileNameCapacity; ++i) name_[i] = le::Get16(in + kOffName + 2 * i);
  difficulty_ = le::Get32(in + kOffDifficulty);
  level_mask_ = le::Get32(in + kOffLevelMask);
  unlock_mask_ = le::Get32(in + kOffUnlockMask);
  options_.video.Read(in + kOffVideo);
  options_.audio.Read(in + kOffAudio);
  options_.controller.Read(in + kOffController);
  match_.Read(in + kOffMatch);
  saved_game_count_ = saved;
  std::memcpy(saved_games_, in + kOffSavedNames, sizeof saved_games_);
  std::memcpy(saved_game_flags_, in + kOffSavedFlags, sizeof saved_game_flags_);
  carry_over_count_ = carry;
  std::memcpy(carry_overs_, in + kOffCarryNames, sizeof carry_overs_);
  replay_count_ = replays;
  for (uint32_t r = 0; r < kMaxReplays; ++r) {
    const uint8_t* at = in + kOffReplays + r * ReplayRecord::kSize;
    for (size_t i = 0; i < kSaveNameCapacity; ++i) replays_[r].name[i] = le::Get16(at + 2 * i);
    replays_[r].level = le::Get32(at + 524);
    replays_[r].difficulty = le::Get32(at + 528);
  }
  // Slots past the counts are not part of the lists: keep them clear.
  for (uint32_t i = saved; i < kMaxSavedGames; ++i) {
    // The loops above checked only the slots below the counts, while the copies took all of them.
    // With saved at 2, slots 2 to 11 may hold unchecked bytes, which WriteImage would otherwise
    // write out again.
    std::memset(saved_games_[i], 0, kSaveNameCapacity);
    saved_game_flags_[i] = 0;
  }
  for (uint32_t i = carry; i < kMaxCarryOverFiles; ++i) std::memset(carry_overs_[i], 0, kSaveNameCapacity);
  for (uint32_t i = replays; i < kMaxReplays; ++i) replays_[i] = ReplayRecord{};
  return true;
}

// Compares images rather than members, so struct padding plays no part. The signature does: two
// records with the same contents but different signatures are unequal. The two buffers take about
// 21 KB of stack.
bool ProfileRecord::operator==(const ProfileRecord& other) const {
  uint8_t a[kProfileRecordSize];
  uint8_t b[kProfileRecordSize];
  WriteImage(a);
  other.WriteImage(b);
  return std::memcmp(a, b, kProfileRecordSize) == 0;
}

void ProfileRecord::SetSignature(const uint8_t* bytes) {
  std::memcpy(signature_, bytes, kProfileSignatureSize);
}

// The name must not point into this record's own name, which is cleared before the copy.
void ProfileRecord::SetName(const char16_t* name) {
  std::memset(name_, 0, sizeof name_);
  FixedTextOps<char16_t>::Assign(name_, kProfileNameCapacity, name);
}

// Here n counts from 1, while SetLevelBit counts from 0: SetLevelBit(0) is seen by
// IsLevelUnlocked(1). The shift wraps at 32, so n = 0 tests bit 31.
bool ProfileRecord::IsLevelUnlocked(uint32_t n) const { return ((level_mask_ >> ((n - 1) & 31)) & 1) != 0; }

// Counts the unbroken run of set bits from bit 0, not all set bits, and stops at 16. A mask of
// binary 10111 gives 3, because bit 3 is clear.
uint32_t ProfileRecord::CountCompletedLevels() const {
  uint32_t count = 0;
  while (count < 16 && ((level_mask_ >> count) & 1) != 0) ++count;
  return count;
}

void ProfileRecord::SetLevelBit(uint32_t index) { level_mask_ |= 1u << (index & 31); }

// -1 stands for all 32 bits. Other values are taken modulo 32, so 33 sets bit 1. Bits are only
// added, never cleared.
void ProfileRecord::SetUnlockBit(int32_t bit) {
  if (bit == -1) {
    unlock_mask_ = 0xFFFFFFFFu;
  } else {
    unlock_mask_ |= 1u << (static_cast<uint32_t>(bit) & 31);
  }
}

// --- saved games and carry-over files ----------------------------------------

int ProfileRecord::FindSavedGame(const char* name) const {
  if (!name) return -1;
  for (uint32_t i = 0; i < saved_game_count_; ++i) {
    if (FixedTextOps<char>::CompareNoCase(saved_games_[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

int ProfileRecord::FindCarryOver(const char* name) const {
  if (!name) return -1;
  for (uint32_t i = 0; i < carry_over_count_; ++i) {
    if (FixedTextOps<char>::CompareNoCase(carry_overs_[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The pointer leads into the slot itself. After a removal at or before this index, the same
// pointer shows another entry or an empty text, so copy the name first if it is needed later.
const char* ProfileRecord::GetSavedGameName(uint32_t index) const {
  return index < saved_game_count_ ? saved_games_[index] : nullptr;
}

bool ProfileRecord::GetSavedGameFlag(uint32_t index) const {
  return index < saved_game_count_ && saved_game_flags_[index] != 0;
}

// The search comes before the capacity check, so saving again under a listed name works even when
// the list is full. It keeps the entry's place and spelling and refreshes its network flag from
// the present session. False means an empty name or a full list.
bool ProfileRecord::AddSavedGame(const char* name) {
  if (!name || !name[0]) return false;
  const uint8_t network = IsLevelGameType(ProfileHost().NetworkGameType()) ? 1 : 0;
  const int found = FindSavedGame(name);
  if (found >= 0) {
    saved_game_flags_[found] = network;
    return true;
  }
  if (saved_game_count_ >= kMaxSavedGames) return false;
  CopyNarrow(saved_games_[saved_game_count_], name);
  saved_game_flags_[saved_game_count_] = network;
  ++saved_game_count_;
  return true;
}

// Closes the gap so that the list stays packed and in order. With three entries, removing index 1
// moves entry 2 and its flag into slot 1, then clears slot 2. A loop that removes while walking
// must not advance after a removal, or it skips the entry that moved up.
void ProfileRecord::RemoveSavedGameAt(uint32_t index) {
  if (index >= saved_game_count_) return;
  for (uint32_t i = index; i + 1 < saved_game_count_; ++i) {
    std::memcpy(saved_games_[i], saved_games_[i + 1], kSaveNameCapacity);
    saved_game_flags_[i] = saved_game_flags_[i + 1];
  }
  --saved_game_count_;
  std::memset(saved_games_[saved_game_count_], 0, kSaveNameCapacity);
  saved_game_flags_[saved_game_count_] = 0;
}

// Takes the entry off the list only; the game's file is not touched.
bool ProfileRecord::RemoveSavedGame(const char* name) {
  const int found = FindSavedGame(name);
  if (found < 0) return false;
  RemoveSavedGameAt(static_cast<uint32_t>(found));
  return true;
}

// An unlisted name gives false too, so false alone does not show that the game exists.
bool ProfileRecord::IsSavedGameFromNetwork(const char* name) const {
  const int found = FindSavedGame(name);
  return found >= 0 && saved_game_flags_[found] != 0;
}

const char* ProfileRecord::GetCarryOverName(uint32_t index) const {
  return index < carry_over_count_ ? carry_overs_[index] : nullptr;
}

// A name already listed counts as success and changes nothing, even when the list is full.
bool ProfileRecord::AddCarryOverFile(const char* name) {
  if (!name || !name[0]) return false;
  if (FindCarryOver(name) >= 0) return true;
  if (carry_over_count_ >= kMaxCarryOverFiles) return false;
  CopyNarrow(carry_overs_[carry_over_count_], name);
  ++carry_over_count_;
  return true;
}

void ProfileRecord::RemoveCarryOverAt(uint32_t index) {
  if (index >= carry_over_count_) return;
  for (uint32_t i = index; i + 1 < carry_over_count_; ++i) {
    std::memcpy(carry_overs_[i], carry_overs_[i + 1], kSaveNameCapacity);
  }
  --carry_over_count_;
  std::memset(carry_overs_[carry_over_count_], 0, kSaveNameCapacity);
}

// --- replays ------------------------------------------------------------------

int ProfileRecord::FindReplay(const char16_t* name) const {
  if (!name) return -1;
  for (uint32_t i = 0; i < replay_count_; ++i) {
    if (FixedTextOps<char16_t>::Compare(replays_[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

const ReplayRecord* ProfileRecord::GetReplay(uint32_t index) const {
  return index < replay_count_ ? &replays_[index] : nullptr;
}

// An existing replay of that name gets the new level and difficulty in place. Only a new name
// needs a free slot, so a full list refuses just those.
bool ProfileRecord::AddReplay(const char16_t* name, uint32_t level, uint32_t difficulty) {
  if (!name || !name[0]) return false;
  const int found = FindReplay(name);
  if (found >= 0) {
    replays_[found].level = level;
    replays_[found].difficulty = difficulty;
    return true;
  }
  if (replay_count_ >= kMaxReplays) return false;
  ReplayRecord& slot = replays_[replay_count_];
  slot = ReplayRecord{};
  FixedTextOps<char16_t>::Assign(slot.name, kSaveNameCapacity, name);
  slot.level = level;
  slot.difficulty = difficulty;
  ++replay_count_;
  return true;
}

// Later replays move down one slot, so indexes and pointers from GetReplay that lie at or past the
// removed entry no longer refer to the same replay.
bool ProfileRecord::RemoveReplay(const char16_t* name) {
  const int found = FindReplay(name);
  if (found < 0) return false;
  for (uint32_t i = static_cast<uint32_t>(found); i + 1 < replay_count_; ++i) replays_[i] = replays_[i + 1];
  --replay_count_;
  replays_[replay_count_] = ReplayRecord{};
  return true;
}

bool ProfileRecord::ReplayExists(const char16_t* name) const { return FindReplay(name) >= 0; }

uint32_t ProfileRecord::GetReplayLevel(const char16_t* name) const {
  const int found = FindReplay(name);
  return found >= 0 ? replays_[found].level : 0;
}

// 0 is returned for an unknown name but can also be a stored difficulty; ReplayExists tells the
// two apart.
uint32_t ProfileRecord::GetReplayDifficulty(const char16_t* name) const {
  const int found = FindReplay(name);
  return found >= 0 ? replays_[found].difficulty : 0;
}
