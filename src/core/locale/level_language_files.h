#pragma once
// The language step of level loading: fonts, the level's texts, the movie
// subtitles and the voice-over texts of the chosen language; then the side
// files of every language are cut out of the level package so that only the
// loaded copies take memory. The package's own set-up steps and the owners
// of subtitles and voice-over texts are reached through LevelLanguageHooks.
#include <cstdint>

struct LocalizedTextTable;
struct PackageDirectory;

class LevelLanguageHooks {
 public:
  virtual ~LevelLanguageHooks() = default;
  // Package set-up before the fonts (textures, objects, animation sets,
  // physics data).
  virtual void SetUpBeforeFonts() {}
  // Package set-up after the fonts (sound banks, templates).
  virtual void SetUpAfterFonts() {}
  // Whether the package carries a movie subtitle table, and loading it from
  // the named side file.
  virtual bool HasMovieSubtitleTable() { return false; }
  virtual void LoadMovieSubtitles(const char* /*fileName*/) {}
  // Fills the package's voice-over table from the file's bytes (which the
  // callee copies; size 0 when the file is missing).
  virtual void LoadVoiceOverTexts(const uint8_t* /*data*/, uint32_t /*size*/) {}
  // The directory was compacted and its files end at `newEnd`; the package
  // returns the pages beyond (aligned up to 4096 bytes) to the system.
  virtual void ReleasePackageTail(uint8_t* /*newEnd*/) {}
};

// Runs the step for a mounted level package's directory and text-key table.
void LoadLevelLanguageFiles(PackageDirectory* directory, LocalizedTextTable* table, LevelLanguageHooks* hooks);
