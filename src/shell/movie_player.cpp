/*
 * Plays movie files on the shell's screens: a decoder reads the file through the drive layer, and
 * a player turns its frames into a texture, queues its sound and draws picture and subtitles. The
 * UI's update callback opens, unpauses and watches the screen movie, while its render callback
 * calls the player's Update, which does the decoding and drawing. Players are kept in one list,
 * and their planes and pictures lie in a shared arena. The players must therefore be deleted
 * before the arena is reset, as StopMovie does ahead of opening another movie.
 */
#include "shell/movie_player.h"

#include <algorithm>
#include <strings.h>

#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/package_manager.h"
#include "core/locale/language.h"
#include "ui/ui_callback_registration.h"
#include "core/text/crc_string.h"
#include "hud/text_panel.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/graphics_device.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "shell/movie_subtitles.h"
#include "shell/shell_services.h"

namespace {

constexpr uint32_t kMovieSurfaceHash = CrcStringConst("MovieSurface");
// The sound fades out over the movie's last frames.
constexpr uint32_t kFadeFrames = 15;

// The drive layer's stream as the decoder's source.
class FileMovieSource final : public platform::IMovieSource {
 public:
  // Takes the stream over, so the file stays open as long as the decoder's source lives.
  explicit FileMovieSource(std::unique_ptr<CFileStream> stream) : stream_(std::move(stream)) {}
  int64_t Read(uint8_t* buffer, int64_t bytes) override {
    if (bytes <= 0) return 0;
    return static_cast<int64_t>(stream_->Read(buffer, 1, static_cast<size_t>(bytes)));
  }
  bool Seek(int64_t position) override {
    if (position < 0 || position > Size()) return false;
    return stream_->SeekSet(static_cast<int32_t>(position)) >= 0;
  }
  int64_t Size() const override { return stream_->GetSize(); }

 private:
  std::unique_ptr<CFileStream> stream_;
};

// Opens a movie name: a name with a folder from the disc through the drive
// layer (which refuses any way out of the data root), a bare name from the
// mounted packages and else from the disc's root.
std::unique_ptr<CFileStream> OpenMovieStream(const std::string& name) {
  const bool on_disc = name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
  auto stream = std::make_unique<CFileStream>();
  if (!on_disc) {
    stream->Open(name.c_str(), "rb");
    // An opened but empty entry counts as not found too, and the same stream is then opened on the
    // disc's root.
    if (stream->IsOpen() && !stream->IsEOF()) return stream;
    stream->Open(("D:\\" + name).c_str(), "rb");
  } else {
    stream->Open(name.c_str(), "rb");
  }
  if (!stream->IsOpen()) return nullptr;
  return stream;
}

// The bare file name: no drive, folder or extension.
std::string BareName(const std::string& name) {
  // "D:\movies\intro.vid" gives "intro"; with two dots, as in "a.b.vid", only the last part goes
  // and "a.b" is left.
  const size_t slash = name.find_last_of("\\/:");
  std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = bare.find_last_of('.');
  if (dot != std::string::npos) bare.resize(dot);
  return bare;
}

}  // namespace

// ---- The base player ----------------------------------------------------------------

CMoviePlayer::CMoviePlayer(const char* movie_name) : name(movie_name != nullptr ? movie_name : "") {
  // Subtitles are keyed by the hash of the bare name, so folder and extension do not matter. Null
  // means none, and the base Update then leaves the panels alone.
  subtitles = FindMovieSubtitles(CrcString(0, BareName(name).c_str()));
  CTextPanel::Panel(CTextPanel::kTopPanel).Clear();
  CTextPanel::Panel(CTextPanel::kLowerPanel).Clear();
}

CMoviePlayer::~CMoviePlayer() {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
}

void CMoviePlayer::SetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  left = std::min(l, r);
  top = std::min(t, b);
  right = r;
  bottom = b;
}

void CMoviePlayer::Update() {
  if (subtitles == nullptr) return;
  const MovieSubtitleTable& table = CurrentMovieSubtitles();
  const int32_t now = static_cast<int32_t>(GetTimeMs());
  const uint32_t end = std::min<uint64_t>(uint64_t{subtitles->first_line} + subtitles->line_count,
                                          table.lines.size());
  // The window runs from the last time up to but not including now, so a line is not added twice.
  // With a last time of 1000 and now 1033, a line at 1000 is added and one at 1033 waits for the
  // next call. The second loop stops at the first line outside the window, so lines due together
  // must stand next to each other in the table.
  uint32_t k = subtitles->first_line;
  while (k < end && !(table.lines[k].start_ms >= last_subtitle_time && table.lines[k].start_ms < now)) ++k;
  for (; k < end && table.lines[k].start_ms >= last_subtitle_time && table.lines[k].start_ms < now; ++k) {
    const MovieSubtitleLine& line = table.lines[k];
    if (line.clear != 0) {
      panels.lines[0].clear();
      panels.lines[1].clear();
      ++panels.clears;
      CTextPanel::Panel(CTextPanel::kTopPanel).Clear();
      CTextPanel::Panel(CTextPanel::kLowerPanel).Clear();
    }
    // A nonzero panel number means the top panel, kept at index 0. A line without text is recorded
    // as empty and adds nothing to the screen, which suits an entry that just clears.
    panels.lines[line.panel != 0 ? 0 : 1].push_back(line.text != nullptr ? line.text : u"");
    if (line.text != nullptr)
      CTextPanel::Panel(line.panel != 0 ? CTextPanel::kTopPanel : CTextPanel::kLowerPanel).AddText(line.text);
  }
  // Both subtitle panels run on the movie's own time and draw over it.
  const float seconds = static_cast<float>(now - last_subtitle_time) * 0.001f;
  for (int panel : {CTextPanel::kTopPanel, CTextPanel::kLowerPanel}) {
    CTextPanel::Panel(panel).Update(seconds);
    CTextPanel::Panel(panel).Render();
  }
  // After a jump back the window is empty once and this mark moves back with the time, so the
  // lines are shown again as the movie passes them.
  last_subtitle_time = now;
}

void CMoviePlayer::Close() {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
  finished = true;
}

// ---- The movie file player ----------------------------------------------------------

CMovieFilePlayer::CMovieFilePlayer(const char* movie_name) : CMoviePlayer(movie_name) {
  finished = true;
  finished = !Open();
}

bool CMovieFilePlayer::Open() {
  TraceCall("CMovieFilePlayer::Open");
  const bool on_disc = name.find('\\') != std::string::npos;
  // The disc serves the movie alone while it plays.
  CPackageManager& packages = CPackageManager::Get();
  // Remembered so that the destructor lifts only a pause made here and not one already in force.
  if (on_disc && !packages.IsPaused()) {
    packages.SetPaused(true);
    paused_streaming_ = true;
  }
  // Category 1 is the one the destructor brings back to the music volume option. That also covers
  // a failed open, since the object is fully built and then deleted.
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->SetCategoryVolume(1, 0.0f, 0.5f);

  std::unique_ptr<CFileStream> stream = OpenMovieStream(name);
  if (stream == nullptr) {
    LOG_WARN(logcat::kFiles, "movie %s: not found; skipped", name.c_str());
    return false;
  }
  std::string error;
  decoder_ = platform::OpenMovieDecoder(std::make_unique<FileMovieSource>(std::move(stream)), &error);
  if (decoder_ == nullptr) {
    LOG_WARN(logcat::kFiles, "movie %s: %s; skipped", name.c_str(), error.c_str());
    return false;
  }
  const platform::MovieInfo& info = decoder_->Info();
  movie_width = info.width;
  movie_height = info.height;
  // Tracks 0 to 3; an English run without profanity hears track 4 for 1.
  const bool clean = GetLanguage() == kLanguageEnglish && CurrentAudioOptions().profanityFilter == 0;
  // Option value 0 is the one that selects track 4; in other languages slot 1 keeps track 1
  // whatever the option says.
  tracks_[1] = clean ? 4u : 1u;
  const uint32_t* tracks = tracks_;
  decoder_->SelectTracks(tracks_);
  if (decoder_->SoundRate() > 0) sound_.Open(decoder_->SoundRate());

  // The planes and the picture from the arena; a movie it cannot hold is
  // not shown.
  MoviePool& arena = CMovieManager::Get();
  const platform::MoviePlanes& planes = decoder_->Planes();
  for (int p = 0; p < 3; ++p) {
    // Each plane takes its pitch times its height. When a later plane fails, the room already
    // taken is not given back here but stays taken until the arena is reset.
    plane_memory_[p] = arena.Allocate(planes.pitch[p] * planes.height[p]);
    if (plane_memory_[p] == nullptr) {
      LOG_WARN(logcat::kFiles, "movie %s: no room for its %ux%u planes; skipped", name.c_str(), info.width,
               info.height);
      decoder_.reset();
      return false;
    }
  }
  const uint32_t picture_bytes = CRenderSurface::RowPitch(0, static_cast<int32_t>(info.width)) * info.height;
  uint8_t* picture = arena.Allocate(picture_bytes);
  // Missing picture memory or a missing renderer does not fail the open: the take and draw steps
  // return on a null texture while sound and subtitles go on.
  if (picture != nullptr && GetRenderer() != nullptr)
    texture = CRenderSurface::OverMemory(kMovieSurfaceHash, picture, picture_bytes, static_cast<int32_t>(info.width),
                                         static_cast<int32_t>(info.height), 1,
                                         platform::device_format::kLinearA8R8G8B8);
  if (texture == nullptr) LOG_WARN(logcat::kRender, "movie %s: no picture surface; the movie plays unseen", name.c_str());
  LOG_INFO(logcat::kFiles, "movie %s opened: %ux%u, %u frames at %u/%u, %u tracks (playing %u %u %u %u)",
           name.c_str(), info.width, info.height, info.frame_count, info.frame_rate, info.frame_rate_divisor,
           info.tracks, tracks[0], tracks[1], tracks[2], tracks[3]);
  return true;
}

CMovieFilePlayer::~CMovieFilePlayer() {
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    // The category is set to 0 with no fade time before it is resumed, so the music comes back
    // from silence and rises to its option level instead of starting at full strength.
    sound->SetCategoryVolume(1, 0.0f, 0.0f);
    sound->StepCategoryFades(0.0f, true);
    sound->ResumeCategory(1);
    sound->SetCategoryVolume(1, CurrentAudioOptions().musicVolume, 1.0f);
  }
  Close();
  if (paused_streaming_) CPackageManager::Get().SetPaused(false);
}

bool CMovieFilePlayer::SetVolume(float volume) {
  // The level is kept even without a decoder, where the result is false. For the decoder 1.0 maps
  // to 32768, 0.5 to 16384 and the upper limit 2.0 to 65536.
  volume_ = std::clamp(volume, 0.0f, 2.0f);
  if (decoder_ == nullptr) return false;
  for (uint32_t track = 0; track < platform::kMovieTracks; ++track)
    decoder_->SetTrackVolume(track, static_cast<int32_t>(volume_ * 32768.0f));
  return true;
}

uint32_t CMovieFilePlayer::GetTimeMs() const {
  // 1 stands in for an unknown time, and the test also keeps a zero rate out of the division.
  if (decoder_ == nullptr || decoder_->Info().frame_count < 1 || decoder_->Info().frame_rate == 0) return 1;
  const platform::MovieInfo& info = decoder_->Info();
  // Frame 5000 at 30000/1001 gives 5000 x 1000 x 1001 / 30000 = 166833 ms. The product passes 32
  // bits, hence the 64-bit arithmetic.
  return static_cast<uint32_t>(uint64_t{decoder_->FrameNumber()} * 1000u * info.frame_rate_divisor /
                               info.frame_rate);
}

void CMovieFilePlayer::SetPaused(bool paused) {
  if (decoder_ != nullptr) decoder_->Pause(paused);
  sound_.SetPaused(paused);
  paused_ = paused;
}

bool CMovieFilePlayer::GotoFrame(uint32_t frame) { return decoder_ != nullptr && decoder_->GotoFrame(frame); }

uint32_t CMovieFilePlayer::GetFrame() const { return decoder_ != nullptr ? decoder_->FrameNumber() : 0; }

void CMovieFilePlayer::ApplyVolume() {
  float volume = CAudioSettings::Get().level;
  if (decoder_ != nullptr) {
    const int64_t remaining = int64_t{decoder_->Info().frame_count} - decoder_->FrameNumber();
    // At a level of 0.6 with 5 frames remaining the volume is 5 x 0.6 / 15 = 0.2; with none
    // remaining it is 0.
    if (remaining >= 0 && remaining < kFadeFrames)
      volume = static_cast<float>(remaining) * volume * (1.0f / static_cast<float>(kFadeFrames));
    // The category is paused only after frame 15, which leaves the fade begun in Open some time to
    // run.
    if (decoder_->FrameNumber() > kFadeFrames)
      if (CSoundSystem* sound = CSoundSystem::Get()) sound->PauseCategory(1);
  }
  if (volume != volume_) SetVolume(volume);
}

void CMovieFilePlayer::Update() {
  if (decoder_ != nullptr && !finished && !decoder_->Wait()) {
    // The passes that find the counter at 0 or 1 decode nothing and just count on.
    if (update_counter_ > 1) {
      if (!decoder_->DecodeFrame()) {
        LOG_WARN(logcat::kFiles, "movie %s: frame %u cannot be decoded; stopped", name.c_str(),
                 decoder_->FrameNumber());
        finished = true;
        return;
      }
      // Reaching the last frame number ends the movie before its picture is taken, and the return
      // also skips sound, drawing and subtitles for this call.
      if (decoder_->FrameNumber() == decoder_->Info().frame_count) {
        finished = true;
        LOG_INFO(logcat::kFiles, "movie %s done at frame %u", name.c_str(), decoder_->FrameNumber());
        return;
      }
      // Frames the clock has already passed are decoded and not shown.
      while (decoder_->Behind()) {
        decoder_->NextFrame();
        // A frame that fails here ends the catch-up but not the movie, unlike the first decode of
        // the pass.
        if (!decoder_->DecodeFrame()) break;
        if (decoder_->FrameNumber() == decoder_->Info().frame_count) {
          finished = true;
          LOG_INFO(logcat::kFiles, "movie %s done at frame %u", name.c_str(), decoder_->FrameNumber());
          return;
        }
      }
      // The picture must be taken before NextFrame moves the decoder off the frame whose planes
      // were just decoded.
      TakePicture();
      decoder_->NextFrame();
    }
    ++update_counter_;
  }
  if (decoder_ != nullptr && sound_.IsOpen()) {
    decoder_->TakeSound(&sound_frames_);
    sound_.Queue(sound_frames_);
  }
  // Without the clear, the bars above and below a letterboxed picture would keep old contents.
  if (CRenderer* renderer = GetRenderer()) renderer->ClearColor(0xFF000000u);
  if (decoder_ != nullptr && decoder_->FrameNumber() > 1) DrawPicture();
  CMoviePlayer::Update();
}

// The picture from the planes, which are read where the decoder keeps them:
// the arena's room for them stays reserved and untouched. The picture is
// made only for a device that reads texture memory when it draws; on any
// other the lock and unlock are kept and the arena's pages for the picture
// are never touched.
void CMovieFilePlayer::TakePicture() {
  if (texture == nullptr) return;
  auto* surface = static_cast<CRenderSurface*>(texture);
  uint8_t* pixels = surface->Lock(0);
  if (pixels == nullptr) return;
  const platform::MoviePlanes& planes = decoder_->Planes();
  if (platform::GraphicsDevice().ReadsTextureMemory() && planes.plane[0] != nullptr)
    platform::PlanesToArgb(planes, movie_width, movie_height, pixels, surface->LockedPitch());
  surface->Unlock(0);
}

void CMovieFilePlayer::DrawPicture() {
  auto* renderer = dynamic_cast<CConsoleRenderer*>(GetRenderer());
  if (renderer == nullptr || texture == nullptr) return;
  renderer->DrawSurfaceRect(static_cast<CRenderSurface*>(texture), renderer->BackBuffer(), static_cast<float>(left),
                            static_cast<float>(top), static_cast<float>(right - left),
                            static_cast<float>(bottom - top), 1.0f, 0);
  if (frames_drawn_++ == 0) LOG_DEBUG(logcat::kRender, "movie %s: first picture drawn", name.c_str());
}

void CMovieFilePlayer::Close() {
  // The tracks are silenced while the decoder still exists, since SetVolume needs it. A second
  // Close finds no decoder and null pointers and does no harm.
  SetVolume(0.0f);
  sound_.Close();
  decoder_.reset();
  for (uint8_t*& plane : plane_memory_) plane = nullptr;
  CMoviePlayer::Close();
}

// ---- The list of players --------------------------------------------------------------

std::vector<CMoviePlayer*>& MoviePlayers() {
  static std::vector<CMoviePlayer*> players;
  return players;
}

CMoviePlayer* OpenMovie(CMovieHandle& handle) {
  std::vector<CMoviePlayer*>& players = MoviePlayers();
  // A movie already in the list is handed back, compared without regard to case, and not opened a
  // second time.
  for (CMoviePlayer* player : players)
    if (strcasecmp(player->name.c_str(), handle.name.c_str()) == 0) return player;
  auto* player = new CMovieFilePlayer(handle.name.c_str());
  if (player->finished) {
    delete player;
    return nullptr;
  }
  const CRenderer* renderer = GetRenderer();
  player->SetRect(0, 0, renderer != nullptr ? static_cast<int32_t>(renderer->BackBufferWidth()) : 640,
                  renderer != nullptr ? static_cast<int32_t>(renderer->BackBufferHeight()) : 480);
  players.push_back(player);
  CAudioSettings::Get().movie_count = static_cast<uint32_t>(players.size());
  return player;
}

void DeleteAllMoviePlayers() {
  std::vector<CMoviePlayer*>& players = MoviePlayers();
  // Each player goes before the next is looked at: a player's destruction
  // reads nothing of the list.
  while (!players.empty()) {
    CMoviePlayer* player = players.back();
    players.pop_back();
    delete player;
  }
  CAudioSettings::Get().movie_count = 0;
}

void StopMovie(CMovieHandle& handle) {
  std::vector<CMoviePlayer*>& players = MoviePlayers();
  for (auto it = players.begin(); it != players.end(); ++it) {
    if (strcasecmp((*it)->name.c_str(), handle.name.c_str()) != 0) continue;
    CMoviePlayer* player = *it;
    // The erase invalidates the iterator, so the pointer is copied first and the loop is left
    // right after.
    players.erase(it);
    delete player;
    break;
  }
  // The remaining players go as well, whatever their names, because the Reset below takes back the
  // memory their planes and pictures use.
  DeleteAllMoviePlayers();
  CMovieManager::Get().Reset();
  handle.player = nullptr;
}

// ---- The screen movie ----------------------------------------------------------------------

void MoviePlacement(uint32_t w, uint32_t h, float aspect, int32_t rect[4]) {
  float picture_height = static_cast<float>(h);
  // A 640x480 screen at 4:3 gives a height of 360, so the top is 60 and the rectangle 0, 60, 640,
  // 420. From 16:9 up the whole screen is used.
  if (aspect < 16.0f / 9.0f) picture_height = static_cast<float>(w) / (16.0f / 9.0f);
  const auto top = static_cast<int32_t>((static_cast<float>(h) - picture_height) * 0.5f);
  rect[0] = 0;
  rect[1] = top;
  rect[2] = static_cast<int32_t>(w);
  rect[3] = top + static_cast<int32_t>(picture_height);
}

void StartShellMovie(const std::string& name) {
  ShellMovieState& movie = ShellMovie();
  const uint32_t resume = movie.resume_frame;
  // The same movie held by a menu goes on from where it stands; a different name, or one not held,
  // is opened afresh.
  if (movie.paused_by_menu && strcasecmp(movie.paused_name.c_str(), name.c_str()) == 0) {
    if (movie.handle.player != nullptr) movie.handle.player->SetPaused(false);
    movie.paused_by_menu = false;
    movie.paused = false;
  } else {
    // Runs while the handle still has the old name, by which StopMovie looks for the player.
    StopMovie(movie.handle);
    movie.done = false;
    movie.handle.name = name;
    movie.handle.player = OpenMovie(movie.handle);
    movie.playing = movie.handle.player != nullptr;
  }
  if (resume != 0) {
    if (movie.handle.player != nullptr) movie.handle.player->GotoFrame(resume);
    movie.resume_frame = 0;
  }
  if (CMoviePlayer* player = movie.handle.player) {
    CRenderer* renderer = GetRenderer();
    const uint32_t w = renderer != nullptr ? renderer->BackBufferWidth() : 640;
    const uint32_t h = renderer != nullptr ? renderer->BackBufferHeight() : 480;
    const float aspect = renderer != nullptr ? renderer->DisplayAspectRatio() : 4.0f / 3.0f;
    int32_t rect[4];
    MoviePlacement(w, h, aspect, rect);
    player->SetRect(rect[0], rect[1], rect[2], rect[3]);
  }
}

bool ShellMovieAwaitsPicture() {
  const auto* player = dynamic_cast<const CMovieFilePlayer*>(ShellMovie().handle.player);
  return player != nullptr && !player->finished && player->FramesDrawn() == 0;
}

void MovieUpdate(uint32_t, CUIWidget*, bool, uint32_t calls) {
  ShellMovieState& movie = ShellMovie();
  if (calls == 0) StartShellMovie(movie.request);
  CMoviePlayer* player = movie.handle.player;
  if (player != nullptr) {
    // Call 0 opens the movie and pauses it; call 1 finds it paused and lets it run. A pause set
    // elsewhere is likewise lifted by the next call.
    const bool paused = player->IsPaused();
    // The movie waits one frame before it runs.
    if (calls == 0 && !paused) player->SetPaused(true);
    if (calls > 0) {
      if (paused) player->SetPaused(false);
      player->ApplyVolume();
    }
    movie.frame = player->GetFrame();
  }
  // A movie that could not be opened counts as done at once, so a missing file ends like a played
  // one.
  if (player == nullptr || player->finished) {
    if (!movie.done) LOG_INFO(logcat::kUI, "screen movie %s done", movie.handle.name.c_str());
    movie.done = true;
    movie.resume_frame = 0;
  }
}

void MovieRender(CUIWidget*, const Matrix44&, CUIDrawContext*, int) {
  // Decoding hangs on this call: frames advance when the screen is rendered, not when it is
  // updated.
  if (CMoviePlayer* player = ShellMovie().handle.player) player->Update();
}

void NURLogoUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focused, uint32_t calls) {
  // Set before MovieUpdate, which reads the request on the same call 0.
  if (calls == 0) ShellMovie().request = "NUR.vid";
  MovieUpdate(elapsed_ms, widget, focused, calls);
}

void CaldrithLogoUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focused, uint32_t calls) {
  if (calls == 0) ShellMovie().request = "Caldrith.vid";
  MovieUpdate(elapsed_ms, widget, focused, calls);
}

namespace {
unsigned char g_movie_player_token;
bool RegisterMovieScreens() {
  const struct {
    const char* name;
    UIUpdateCallback callback;
  } kUpdates[] = {{"MovieUpdate", &MovieUpdate}, {"NURLogoUpdate", &NURLogoUpdate},
                  {"CaldrithLogoUpdate", &CaldrithLogoUpdate}};
  for (const auto& entry : kUpdates)
    RegisterUICallback(kUIKindUpdate, &g_movie_player_token, CrcString(0, entry.name), CUIValue(entry.callback));
  RegisterUICallback(kUIKindRender, &g_movie_player_token, CrcStringConst("MovieRender"), CUIValue(&MovieRender));
  return true;
}
[[maybe_unused]] const bool g_movie_screens_registered = RegisterMovieScreens();
}  // namespace
