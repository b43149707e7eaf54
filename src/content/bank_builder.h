#pragma once
// The bank builder: sounds described in text, synthesised reproducibly and
// written as the engine block of a sound-bank image (engine_bank.h).
//
// A description line, after the word "sound" and the cue's name:
//
//   tone HZ | sweep HZ HZ | noise | chord HZ HZ ...   the wave, synthesised
//   | file NAME.wav                                    or recorded: a 16-bit
//                                                      PCM WAV file beside the
//                                                      description (stereo is
//                                                      mixed to mono)
//   [ms N] [attack MS] [decay MS]                      its length and envelope
//   [volume MB] [pitch CENTS] [release MS]             the definition
//   [pitch-variation CENTS] [volume-variation MB]      drawn at each play
//   [loops N|forever] [rate HZ] [adpcm|vorbis]         playback and storage
//
// A layer, after the words "layer" and the cue's name (the cue then plays
// its layers together instead of a wave of its own):
//
//   BANK WAVE [volume MB]     wave number WAVE of the wave bank BANK ("own":
//                             the bank's own waves); a streamed bank's wave
//                             is read in packets while it plays
//
// A volume curve, after the words "curve" and the cue's name:
//
//   [layer N] VARIABLE|global X MB X MB ...
//                                   steering the whole sound, or its N-th
//                                   layer; two to four points, X from 0 to 1
//                                   ascending (the cue variable, or global
//                                   variable 0 over its 0..10000), MB the
//                                   millibels added there (-10000 to 0)
//
// A cue without a line gets a quiet tone of its own (from its name) as long
// as the cue, looping when the cue loops, so every cue of a bank is heard.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/openal/engine_bank.h"

struct SoundDescription {
  enum class Kind { kTone, kSweep, kNoise, kChord, kFile };
  std::string cue;
  Kind kind = Kind::kTone;
  std::vector<float> hz{440.0f};
  uint32_t ms = 250;
  uint32_t attack_ms = 5;
  uint32_t decay_ms = 30;
  int16_t volume_mb = 0;
  int16_t pitch_cents = 0;
  uint16_t release_ms = 0;
  uint16_t pitch_variation = 0;
  uint16_t volume_variation = 0;
  uint8_t loops = 0;
  uint32_t rate = 22050;
  bool adpcm = false;
  bool vorbis = false;
  std::vector<SoundCurve> curves;
  std::vector<SoundLayer> layers;
  // A recorded sound: the file's name, and its samples once loaded.
  std::string file;
  std::vector<int16_t> recorded;
};

// Reads the words after "sound CUE". False with the reason for a bad line.
bool ParseSoundDescription(const std::string& cue, const std::vector<std::string>& words, SoundDescription* out,
                           std::string* error);
// Loads the WAV file a "file" sound names, from `folder`: 16-bit PCM, one
// or two channels (mixed to mono), 8 to 48 kHz, at most ten minutes; its
// rate and length become the sound's. False with the file and the reason.
bool LoadSoundFile(const std::filesystem::path& folder, SoundDescription* sound, std::string* error);
// The same checks and samples from a WAV file's bytes; false with the reason.
bool ReadSoundWav(const std::string& bytes, SoundDescription* sound, std::string* error);
// Reads the words after "curve CUE". False with the reason for a bad line.
bool ParseSoundCurve(const std::string& cue, const std::vector<std::string>& words, SoundCurve* out,
                     std::string* error);
// Reads the words after "layer CUE". False with the reason for a bad line.
bool ParseSoundLayer(const std::string& cue, const std::vector<std::string>& words, SoundLayer* out,
                     std::string* error);
// The sound of a cue without a line: `length_ms` 0xFFFFFFFF loops.
SoundDescription DefaultSoundDescription(const std::string& cue, uint32_t length_ms);
// Mono 16-bit samples at the description's rate; the same every run.
std::vector<int16_t> SynthesiseSound(const SoundDescription& sound);
// Appends the engine block for `sounds` (one a cue, in table order) to a
// sound-bank image.
void AddSoundDefinitions(std::vector<uint8_t>* image, const std::vector<SoundDescription>& sounds);
// A wave bank of its own (a streamed bank's file): one wave per sound, in
// order, stored as each asks. False with the reason.
bool BuildDescribedWaveBank(const std::vector<SoundDescription>& sounds, std::vector<uint8_t>* out,
                            std::string* error);
