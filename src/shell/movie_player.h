#pragma once
// The front end's movie players: a player opens a movie through the drive
// layer, decodes it on the movie's own clock, draws the picture over its
// rectangle, issues the movie's subtitles, fades its sound over the last
// frames and ducks the music while it plays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/movie_sound_stream.h"
#include "platform/movie/movie_decoder.h"
#include "ui/ui_callback.h"

class CRenderSurface;
struct MovieSubtitleEntry;

// The first subtitle panel and the second, as a player issued their lines.
struct MovieSubtitlePanels {
  std::vector<std::u16string> lines[2];
  uint32_t clears = 0;
};

class CMoviePlayer {
 public:
  explicit CMoviePlayer(const char* name);
  virtual ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  virtual bool SetVolume(float) { return false; }
  virtual uint32_t GetTimeMs() const { return 0; }
  virtual void SetPaused(bool paused) { paused_ = paused; }
  virtual bool IsPaused() const { return paused_; }
  virtual bool GotoFrame(uint32_t) { return false; }
  virtual uint32_t GetFrame() const { return 0; }
  virtual void ApplyVolume() = 0;
  // Issues the subtitle lines that have come due since the last update.
  virtual void Update();
  // Releases the picture; the player is finished.
  virtual void Close();

  // Sets the screen rectangle; left and top are lowered to right and bottom
  // where they exceed them.
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  std::string name;
  CRenderSurface* texture = nullptr;
  bool finished = false;
  int32_t left = 0, top = 0, right = 640, bottom = 480;
  uint32_t movie_width = 0, movie_height = 0;
  const MovieSubtitleEntry* subtitles = nullptr;
  int32_t last_subtitle_time = 0;
  MovieSubtitlePanels panels;

 protected:
  bool paused_ = false;
};

// The movie file player: the decoder the platform chose, its planes in the
// movie arena and the picture they make.
class CMovieFilePlayer final : public CMoviePlayer {
 public:
  // Opens the movie; a movie that cannot be opened leaves the player
  // finished (the reason is logged with the movie's name).
  explicit CMovieFilePlayer(const char* name);
  ~CMovieFilePlayer() override;

  bool SetVolume(float volume) override;
  uint32_t GetTimeMs() const override;
  void SetPaused(bool paused) override;
  bool GotoFrame(uint32_t frame) override;
  uint32_t GetFrame() const override;
  void ApplyVolume() override;
  void Update() override;
  void Close() override;

  const platform::IMovieDecoder* Decoder() const { return decoder_.get(); }
  float Volume() const { return volume_; }
  // Frames drawn so far.
  uint32_t FramesDrawn() const { return frames_drawn_; }
  // The four sound tracks played, in speaker order.
  const uint32_t* Tracks() const { return tracks_; }
  // The movie's sound on its way to the audio engine.
  const CMovieSoundStream& Sound() const { return sound_; }

 private:
  bool Open();
  // Turns the decoded planes into the picture where the device reads it.
  void TakePicture();
  void DrawPicture();

  std::unique_ptr<platform::IMovieDecoder> decoder_;
  uint8_t* plane_memory_[3] = {nullptr, nullptr, nullptr};
  float volume_ = -1.0f;
  int32_t update_counter_ = -1;
  uint32_t frames_drawn_ = 0;
  uint32_t tracks_[4] = {0, 1, 2, 3};
  bool paused_streaming_ = false;
  CMovieSoundStream sound_;
  std::vector<int16_t> sound_frames_;
};

// What a screen keeps for the movie it shows.
struct CMovieHandle {
  std::string name = "none";
  CMoviePlayer* player = nullptr;
};

// The open players: the list owns them.
std::vector<CMoviePlayer*>& MoviePlayers();
// The open player of the handle's name (without regard to case), else a new
// player for it; null when the movie cannot be opened.
CMoviePlayer* OpenMovie(CMovieHandle& handle);
// Closes the handle's movie and every other open player, and empties the
// movie arena.
void StopMovie(CMovieHandle& handle);
// Deletes every open player.
void DeleteAllMoviePlayers();

// The one front-end screen movie: opens `name` (resuming a movie a menu
// paused, seeking to the resume frame) and places it on the screen.
void StartShellMovie(const std::string& name);
// The rectangle of a movie on a w x h display of the aspect ratio given:
// letterboxed to 16:9 on a narrower display.
void MoviePlacement(uint32_t w, uint32_t h, float aspect, int32_t rect[4]);

// Whether the screen movie is open and has not yet shown its first frame.
bool ShellMovieAwaitsPicture();

// The UI callbacks of the movie screens.
void MovieUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focused, uint32_t calls);
void MovieRender(CUIWidget* widget, const Matrix44& world, CUIDrawContext* context, int reserved);
void NURLogoUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focused, uint32_t calls);
void CaldrithLogoUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focused, uint32_t calls);
