/*
 * Holds the front end's long-lived services and the code that carries chosen options into the
 * engine. Most services are function-local statics, built at the first Get and kept until the
 * program ends; the recent-players list is instead created and released by hand in static storage.
 * Movies take their memory from one fixed arena that is only ever emptied as a whole. The option
 * functions first bring the caller's values into range, then pass them to gamma, sound, voice and
 * text. The background player copies its data, parses the copy, and is then moved on by Advance
 * and wrapped by Loop.
 */
#include "shell/shell_services.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/app_state.h"
#include "app/profile/level_previews.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/files/file_stream.h"
#include "core/locale/language.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "hud/hud_services.h"
#include "online/online_manager.h"
#include "platform/vm/virtual_memory.h"
#include "render/renderer.h"
#include "ui/ui_manager.h"
#include "world/world_services.h"

namespace {
CRecentPlayers* g_recent = nullptr;
// The list outlives every change of state: static storage, not the engine heap.
alignas(CRecentPlayers) unsigned char g_recent_storage[sizeof(CRecentPlayers)];
// The faction a player belongs to before a level names another.
constexpr uint32_t kDefaultFactionHash = CrcStringConst("FirstFaction");
}  // namespace

CAudioSettings& CAudioSettings::Get() {
  static CAudioSettings settings;
  return settings;
}
void CAudioSettings::DeleteMovies() {
  TraceCall("CAudioSettings::DeleteMovies");
  DeleteAllMoviePlayers();
  ReleaseMovieSubtitles();
  movie_count = 0;
  side_text = nullptr;
}

namespace {
// The arena's block: a frame's planes and picture with room to spare.
constexpr uint32_t kMovieArenaBytes = 4u << 20;
// Page aligned, so that emptying it gives all of its pages back.
alignas(4096) uint8_t g_movie_arena[kMovieArenaBytes];
}  // namespace

MoviePool& CMovieManager::Get() {
  static MoviePool pool{0, g_movie_arena, kMovieArenaBytes};
  return pool;
}

// Hands out the next piece, rounded up to 128 bytes: 1 takes 128, 129 takes 256. The sums are
// 64-bit, so a request near 4 GB cannot wrap round to a small one and is refused with null. Pieces
// are not freed singly; Reset takes back all of them.
uint8_t* MoviePool::Allocate(uint32_t bytes) {
  const uint64_t rounded = (uint64_t{bytes} + 127u) & ~uint64_t{127};
  if (base == nullptr || uint64_t{used} + rounded > size) return nullptr;
  uint8_t* piece = base + used;
  used += static_cast<uint32_t>(rounded);
  return piece;
}

// Signed arithmetic, so that a pool smaller than the reserve gives 0 and not a huge wrapped
// number.
uint32_t MoviePool::DecoderLimit() const {
  const int64_t limit = int64_t{size} - kPlaneReserve;
  return limit > 0 ? static_cast<uint32_t>(limit) : 0;
}

// Ends the life of every piece handed out so far. Discard comes before the counter is cleared
// because it needs the used length.
void MoviePool::Reset() {
  // The memory a movie used goes back to the host until the next movie: an
  // emptied arena is as it was at the program's start (zero when touched).
  if (base != nullptr && used > 0) platform::vm::Discard(base, used);
  used = 0;
}

CMovieSurface& CMovieSurface::Get() {
  static CMovieSurface surface;
  return surface;
}
ShellMovieState& ShellMovie() {
  static ShellMovieState movie;
  return movie;
}

void ReleaseShellMovie() {
  TraceCall("ReleaseShellMovie");
  ShellMovieState& movie = ShellMovie();
  // Taken before StopMovie, so that it tells of the state on entry.
  const bool played = movie.playing || !MoviePlayers().empty();
  StopMovie(movie.handle);
  if (!played) return;
  // A stopped movie has drawn over the renderer's generated textures: the
  // player fills them again.
  movie.playing = false;
  movie.done = true;
  if (auto* renderer = dynamic_cast<CConsoleRenderer*>(GetRenderer())) renderer->RefillGeneratedTextures();
}


CPlayerManager& CPlayerManager::Get() {
  static CPlayerManager manager;
  return manager;
}
void CPlayerManager::ResetForLevel() {
  TraceCall("CPlayerManager::ResetForLevel");
  campaign_records = 0;
  current_faction = kDefaultFactionHash;
  players = 0;
  Reset();
}

// A null table leaves the slots as they are, yet still goes on to BuildFromSession. Otherwise the
// table must hold at least sizeof slots bytes.
void CPlayerManager::SetSlots(const uint8_t* slot_table) {
  TraceCall("CPlayerManager::SetSlots");
  if (slot_table != nullptr)
    for (size_t i = 0; i < sizeof slots; ++i) slots[i] = slot_table[i];
  BuildFromSession(slot_table);
}

VideoOptions& CurrentVideoOptions() {
  static VideoOptions options;
  return options;
}
AudioOptions& CurrentAudioOptions() {
  static AudioOptions options;
  return options;
}
uint32_t& CurrentControllerSettings() {
  // Copied from ControllerOptions once, at the first call; after that the word stands by itself.
  static uint32_t word = ControllerOptions().Word();
  return word;
}
uint8_t VibrationFlag = 1;

namespace {
constexpr uint32_t kMaxBrightness = 255;
float SaneVolume(float volume) {
  // Only NaN differs from itself. It needs its own test because std::clamp would return it
  // unchanged; 1.7 becomes 1 and -0.2 becomes 0.
  if (!(volume == volume)) return 1.0f;  // not a number: the default
  return std::clamp(volume, 0.0f, 1.0f);
}
}  // namespace

void ApplyVideoOptions(VideoOptions& video) {
  TraceCall("ApplyVideoOptions");
  // Limits the caller's own value before the cast to a byte: 300 becomes 255, where the bare cast
  // would give 44.
  video.brightness = std::min(video.brightness, kMaxBrightness);
  GammaState& gamma = GetGammaState();
  gamma.high = static_cast<uint8_t>(video.brightness);
  gamma.dirty = 1;
  CTextPanel::SetSubtitlesEnabled(video.subtitles != 0);
  // The effects show gore only where the option and the language both allow it.
  if (!IsMultiplayerGame()) WorldGoreEnabled = video.gore != 0 && IsGoreAllowed() ? 1 : 0;
}

// Corrects the volumes in the caller's struct. Without a sound system only the category volumes
// are skipped; the options are still stored and the voice routing still set.
void ApplyAudioOptions(AudioOptions& audio) {
  TraceCall("ApplyAudioOptions");
  audio.effectsVolume = SaneVolume(audio.effectsVolume);
  audio.musicVolume = SaneVolume(audio.musicVolume);
  audio.voiceVolume = SaneVolume(audio.voiceVolume);
  audio.movieVolume = SaneVolume(audio.movieVolume);
  CAudioSettings::Get().level = audio.movieVolume;
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    sound->SetCategoryVolume(1, audio.musicVolume, 0.0f);
    sound->SetCategoryVolume(2, audio.effectsVolume, 0.0f);
    sound->SetCategoryVolume(3, audio.effectsVolume, 0.0f);
    sound->SetCategoryVolume(0, audio.voiceVolume, 0.0f);
    sound->SetCategoryVolume(4, audio.movieVolume, 0.0f);
  }
  if (&audio != &CurrentAudioOptions()) CurrentAudioOptions() = audio;
  CUIManager::Get().SetVoiceThroughSpeakers(audio.voiceThroughSpeakers != 0);
  CVoiceChat::Get().ApplyOutputRouting(audio.voiceThroughSpeakers != 0);
  LOG_INFO(logcat::kUI, "audio options applied: effects %.2f, music %.2f, voice %.2f, movies %.2f",
           static_cast<double>(audio.effectsVolume), static_cast<double>(audio.musicVolume),
           static_cast<double>(audio.voiceVolume), static_cast<double>(audio.movieVolume));
}

// Ends the previous list first, since the new one is built in the same storage.
CRecentPlayers* CRecentPlayers::Create() {
  Release();
  g_recent = new (g_recent_storage) CRecentPlayers;
  return g_recent;
}
CRecentPlayers* CRecentPlayers::Get() { return g_recent; }
void CRecentPlayers::Release() {
  if (g_recent == nullptr) return;
  // Placement new calls for an explicit destructor call; delete would hand static storage to the
  // heap.
  g_recent->~CRecentPlayers();
  g_recent = nullptr;
}

void CPlayerManager::Serialize(CBitStream& stream, int pass) { SerializeRoster(stream, pass); }

CBackgroundPlayer& CBackgroundPlayer::Get() {
  static CBackgroundPlayer player;
  return player;
}

// The player keeps a copy: callers hand it data they free afterwards.
bool CBackgroundPlayer::KeepCopy(const uint8_t* data, uint32_t size) {
  time_ = 0.0f;
  subtitles_.clear();
  if (data == nullptr) {
    data_.clear();
    block_ = AnimationBlock::Empty();
    return false;
  }
  data_.assign(data, data + size);
  return true;
}

void CBackgroundPlayer::SetData(const uint8_t* data, uint32_t size) {
  if (!KeepCopy(data, size)) return;
  const char* error = nullptr;
  // Parses the kept copy, not the caller's buffer, which may be gone later.
  if (!ReadAnimationBlock(data_.data(), size, &block_, &error)) {
    LOG_WARN(logcat::kUI, "background animation of %s (%u bytes) refused: %s; the empty block plays", kShellBackgroundFile,
             size, error);
    return;
  }
  LOG_INFO(logcat::kUI, "background animation of %s: %u frames, %zu track(s), %zu key(s), %zu event(s)",
           kShellBackgroundFile, block_.length_frames, block_.tracks.size(), block_.keys.size(), block_.events.size());
}

void CBackgroundPlayer::SetBank(const uint8_t* data, uint32_t size) {
  if (!KeepCopy(data, size)) return;
  const char* error = nullptr;
  // A refusal does not end the load here, unlike in SetData: what was read stays in use.
  if (!ReadBackgroundBank(data_.data(), size, &block_, &subtitles_, &error))
    LOG_WARN(logcat::kUI, "bank %s (%u bytes) refused in part: %s", kShellBackgroundFile, size, error);
  LOG_INFO(logcat::kUI, "background animation of %s: %u frames, %zu track(s), %zu key(s), %zu event(s), %zu subtitle(s)",
           kShellBackgroundFile, block_.length_frames, block_.tracks.size(), block_.keys.size(), block_.events.size(),
           subtitles_.size());
}

// Collects the events between the old and the new time, so 500 ms from 2.0 s covers 2.0 to 2.5.
// With a null list the time moves on and those events are passed over.
void CBackgroundPlayer::Advance(uint32_t elapsed_ms, std::vector<uint32_t>* fired) {
  const float t0 = time_;
  const float t1 = t0 + static_cast<float>(elapsed_ms) / 1000.0f;
  if (fired != nullptr) EventsCrossed(block_, t0, t1, fired);
  time_ = t1;
}

void CBackgroundPlayer::Loop() {
  // Restarts at 0 and drops the overshoot: with a length of 3000 ms, 3.02 s becomes 0, not 0.02.
  // Exactly 3.0 s does not wrap yet.
  if (time_ * 1000.0f > static_cast<float>(block_.LengthMs())) time_ = 0.0f;
}

CampaignImageSet& CampaignImageSet::Get() {
  static CampaignImageSet set;
  return set;
}

void CampaignImageSet::Clear() {
  count = 0;
  // Counts up at each clearing, so a reader can tell a refilled set from the earlier one even when
  // count is the same.
  ++clears;
}
