#pragma once
// The "Shell" application state: the front end. It registers itself with the
// state manager before the program's entry runs. Its Enter builds the front
// end: the campaign list, the package "Shell.pak" (its contents set up,
// then unmounted), the wave banks "ui-mem", "shell-mem" and "music-dvd", the
// menu layer with "menu.ui", the bonus list and the credits, and it queues
// the background copies of the large files; each frame it runs the input,
// the menus and the flow object, keeps the copy of the chosen level's
// chapter bank first, and draws the pages with the legend bar; its Exit
// prepares the names of the level that loads next and waits for the open
// copies, showing the first quarter of the loading bar.
#include <cstddef>
#include <cstdint>

#include "app/app_state.h"

class CSoundHandle;

class CShellState final : public CAppState {
 public:
  // Capacity of a drive-form path ("D:\Chapters\Shell.pak"), terminator
  // included.
  static constexpr size_t kPathCapacity = 64;

  CShellState();
  ~CShellState() override;
  // The state registered by the static initialiser.
  static CShellState& Get();

  void Enter() override;
  void Exit() override;
  void Restart() override;
  void Update() override;
  // The two halves of Update.
  void Tick();
  void Render();

  // Starts "music::shell_music" when no shell music plays; answers the
  // handle (null without a sound system).
  CSoundHandle* StartMusic();
  // Takes the front end up again when the title comes back from the
  // downloader: music, notifications, the pad's attract context gone when a
  // port is active, then the profile settings (answers ReloadProfileSettings).
  bool ResumeFrontEnd();
  // Stops and releases the shell music.
  void StopMusic();
  CSoundHandle* MusicCue() const { return music_cue_; }

  bool IsActive() const { return active_ != 0; }
  // Whether an Enter ran before in this run (later ones show the loading
  // screen while the package loads).
  bool EnteredBefore() const { return entered_before_; }
  uint32_t FramesUpdated() const { return frames_; }
  int32_t SpeechChapter() const { return speech_chapter_; }
  bool IngameBankSeen() const { return ingame_bank_seen_; }
  // How often an entry showed the loading screen.
  uint32_t LoadingScreensShown() const { return loading_screens_shown_; }
  // Test support: what the front end keeps between entries goes back to a
  // fresh program's (the flow's screen and flags, the start-up and selection
  // screens' state, the entry count), so a second run in one process boots
  // as the first did.
  void ResetForNewRun();

 private:
  // Keeps the chosen level's chapter bank first among the copies.
  void KeepChapterBankFirst();

  CSoundHandle* music_cue_ = nullptr;
  uint8_t active_ = 0;
  int32_t speech_chapter_ = 0;
  uint32_t frames_ = 0;
  bool entered_before_ = false;
  bool ingame_bank_seen_ = false;
  uint32_t loading_screens_shown_ = 0;
};

// Time the front end keeps the legal screen up after it was drawn.
inline constexpr uint32_t kLegalScreenMinimumMs = 5000;

// Formats a drive-form path into `out` (kPathCapacity bytes). A path that
// does not fit is refused: false, an error naming it in the log, and `out`
// empty.
bool FormatDrivePath(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reloads the profile settings and makes the current profile current again;
// when they cannot be loaded, whether the save device still has room.
bool ReloadProfileSettings();
// Verifies the downloaded campaign of the level the UI manager has selected
// (its files against their stored signatures); whether they verify.
bool VerifySelectedContent();
// Set once the profile settings were reloaded by the front end.
bool FrontEndStarted();

// The progress of the exit's wait for the copies still open: 25 - 25 x
// remaining / total, with remaining clamped to [0, total]; 25 when the total
// is not above 0.
float ExitCopyProgress(float remaining, float total);

// The front end's keyboard handler feeds typed text to the menu latches
// (menu_flow.h).
