/*
 * Turns the words of sound, curve and layer lines into checked descriptions, makes 16-bit mono
 * samples from them and packs these into wave banks. The parsers fill a local value and hand it
 * over on success, so a bad line leaves the output as it was and gives a reason. A description
 * naming a file must go through LoadSoundFile before its samples are made, or it yields one silent
 * sample. SynthesiseSound then feeds DescribedWave, which picks the storage format for both
 * builders. AddSoundDefinitions adds definitions and waves to an image, while
 * BuildDescribedWaveBank makes a bank of waves alone.
 */
#include "content/bank_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "content/vorbis_encoder.h"
#include "core/text/crc_string.h"

namespace {
// Accepts a text only when the whole of it is a number within the bounds, both included; on
// failure the output is left alone.
bool Number(const std::string& text, double low, double high, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, since strtod would read it as 0 with nothing left over. The
  // range is written as a negated "inside" so that NaN, which fails both comparisons, is refused.
  if (text.empty() || *end != '\0' || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}
}  // namespace

// For example "layer 2 speed 0 -10000 1 0" sets first to 2, leaves four words after the variable
// and so gives two points.
bool ParseSoundCurve(const std::string& cue, const std::vector<std::string>& words, SoundCurve* out,
                     std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "curve " + cue + ": " + why;
    return false;
  };
  SoundCurve curve;
  size_t first = 0;
  double x = 0.0, mb = 0.0;
  // With a second word present, a leading "layer" is taken as the prefix, so a variable of that
  // name cannot start a line without it.
  if (words.size() >= 2 && words[0] == "layer") {
    if (!Number(words[1], 1, static_cast<double>(engine_bank::kMaxLayers), &x)) return fail("layer not 1 to 8");
    curve.layer = static_cast<uint8_t>(x);
    first = 2;
  }
  if (words.size() <= first) return fail("no variable named");
  if (words[first] != "global") {
    if (words[first].size() >= engine_bank::kCurveNameBytes) return fail("variable name longer than 15 characters");
    curve.variable = words[first];
  }
  // Cannot wrap below zero: the check above made sure that a word stands at first.
  const size_t rest = words.size() - first - 1;
  const size_t pairs = rest / 2;
  // An odd count means an X without its MB.
  if (rest % 2 != 0 || pairs < 2 || pairs > static_cast<size_t>(engine_bank::kCurvePoints))
    return fail("two to four points, each X and MB");
  for (size_t k = 0; k < pairs; ++k) {
    if (!Number(words[first + 1 + 2 * k], 0.0, 1.0, &x) || !Number(words[first + 2 + 2 * k], -10000.0, 0.0, &mb))
      return fail("point " + std::to_string(k + 1) + " out of range");
    curve.x[k] = static_cast<uint16_t>(std::lround(x * engine_bank::kCurveRange));
    curve.millibels[k] = static_cast<int16_t>(std::lround(mb));
    // Compared after rounding to the stored steps. Equal positions pass, so two points may share
    // one X.
    if (k > 0 && curve.x[k] < curve.x[k - 1]) return fail("points not ascending");
  }
  curve.points = static_cast<uint8_t>(pairs);
  *out = curve;
  return true;
}

// The first word picks the wave and what must follow it; the rest are fields in any order, a
// repeated one replacing the earlier. The index i moves past each word as it is used.
bool ParseSoundDescription(const std::string& cue, const std::vector<std::string>& words, SoundDescription* out,
                           std::string* error) {
  SoundDescription s;
  s.cue = cue;
  size_t i = 0;
  auto fail = [&](const std::string& why) {
    *error = "sound " + cue + ": " + why;
    return false;
  };
  if (words.empty()) return fail("no wave named");
  double v = 0.0;
  const std::string& kind = words[i++];
  if (kind == "tone" || kind == "sweep" || kind == "chord") {
    s.kind = kind == "tone" ? SoundDescription::Kind::kTone
             : kind == "sweep" ? SoundDescription::Kind::kSweep
                               : SoundDescription::Kind::kChord;
    // Drops the default 440 Hz, which would otherwise count as the first frequency.
    s.hz.clear();
    // For a chord 8 is the upper limit, for the others the exact number. A frequency too many is
    // left for the field loop, which refuses it as an unknown key.
    const size_t wanted = kind == "tone" ? 1 : kind == "sweep" ? 2 : 8;
    // Stops at the first word that is not a frequency: "chord 220 330 ms 500" takes 220 and 330
    // and leaves "ms" to the field loop.
    while (i < words.size() && s.hz.size() < wanted && Number(words[i], 20.0, 20000.0, &v)) {
      s.hz.push_back(static_cast<float>(v));
      ++i;
    }
    if (s.hz.empty() || (kind != "chord" && s.hz.size() != wanted)) return fail("bad frequencies for " + kind);
  } else if (kind == "noise") {
    s.kind = SoundDescription::Kind::kNoise;
  } else if (kind == "file") {
    // A plain name inside the description's folder, never a path out of it.
    if (i >= words.size()) return fail("file without a name");
    const std::string& name = words[i++];
    const bool plain = !name.empty() && name.size() <= 64 && name.front() != '.' &&
                       name.find("..") == std::string::npos &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '_' || c == '-' || c == '.';
                       });
    if (!plain || !name.ends_with(".wav")) return fail("file '" + name + "' is not a plain NAME.wav");
    s.kind = SoundDescription::Kind::kFile;
    s.file = name;
    // A recording drops the default envelope and keeps its own start and end, unless attack or
    // decay fields follow: those are read later and set it again.
    s.hz.clear();
    s.attack_ms = 0;
    s.decay_ms = 0;
  } else {
    return fail("unknown wave '" + kind + "'");
  }
  while (i < words.size()) {
    const std::string& key = words[i++];
    // These two take no value, so they are handled before the next word is claimed as one. A line
    // may set both; DescribedWave then prefers Vorbis.
    if (key == "adpcm" || key == "vorbis") {
      (key == "adpcm" ? s.adpcm : s.vorbis) = true;
      continue;
    }
    if (i >= words.size()) return fail("'" + key + "' without a value");
    const std::string& value = words[i++];
    if (key == "loops" && value == "forever") {
      s.loops = engine_bank::kLoopForever;
    } else if (key == "loops" && Number(value, 0, 254, &v)) {
      // The bounds in this chain keep each value within its field's type, so the casts cannot
      // overflow; they do cut fractions, so a volume of -600.9 becomes -600.
      s.loops = static_cast<uint8_t>(v);
    } else if (key == "ms" && Number(value, 1, 60000, &v)) {
      s.ms = static_cast<uint32_t>(v);
    } else if (key == "attack" && Number(value, 0, 60000, &v)) {
      s.attack_ms = static_cast<uint32_t>(v);
    } else if (key == "decay" && Number(value, 0, 60000, &v)) {
      s.decay_ms = static_cast<uint32_t>(v);
    } else if (key == "volume" && Number(value, -10000, 0, &v)) {
      s.volume_mb = static_cast<int16_t>(v);
    } else if (key == "pitch" && Number(value, -2400, 2400, &v)) {
      s.pitch_cents = static_cast<int16_t>(v);
    } else if (key == "release" && Number(value, 0, 60000, &v)) {
      s.release_ms = static_cast<uint16_t>(v);
    } else if (key == "pitch-variation" && Number(value, 0, 2400, &v)) {
      s.pitch_variation = static_cast<uint16_t>(v);
    } else if (key == "volume-variation" && Number(value, 0, 10000, &v)) {
      s.volume_variation = static_cast<uint16_t>(v);
    } else if (key == "rate" && s.kind != SoundDescription::Kind::kFile && Number(value, 8000, 48000, &v)) {
      // Refused for a recorded sound, whose rate comes from the WAV file. A length given there is
      // accepted, but loading replaces it.
      s.rate = static_cast<uint32_t>(v);
    } else {
      // Reached by an unknown key and also by a known key whose value is out of range, as each
      // test above joins the two.
      return fail("bad field '" + key + " " + value + "'");
    }
  }
  *out = s;
  return true;
}

// Takes "BANK WAVE" or "BANK WAVE volume MB". The number of words is tested first, which makes
// reading words[1] and words[2] valid.
bool ParseSoundLayer(const std::string& cue, const std::vector<std::string>& words, SoundLayer* out,
                     std::string* error) {
  double v = 0.0;
  if ((words.size() != 2 && words.size() != 4) || !Number(words[1], 0, 65534, &v) ||
      (words.size() == 4 && words[2] != "volume")) {
    *error = "layer " + cue + ": BANK WAVE [volume MB]";
    return false;
  }
  SoundLayer layer;
  // Hash 0 marks the bank's own waves; another name is kept just as its hash, and whether such a
  // bank exists is not checked here.
  layer.bank_hash = words[0] == "own" ? 0 : CrcString(0, words[0].c_str());
  layer.wave = static_cast<uint16_t>(v);
  if (words.size() == 4) {
    if (!Number(words[3], -10000, 0, &v)) {
      *error = "layer " + cue + ": volume out of range";
      return false;
    }
    layer.volume_mb = static_cast<int16_t>(v);
  }
  *out = layer;
  return true;
}

// The pitch depends on the name alone, so a cue sounds the same in each build.
SoundDescription DefaultSoundDescription(const std::string& cue, uint32_t length_ms) {
  SoundDescription s;
  s.cue = cue;
  s.kind = SoundDescription::Kind::kTone;
  // Gives one of 16 pitches, from 220 to 1045 Hz in steps of 55; two cues may share one.
  s.hz = {220.0f + 55.0f * static_cast<float>(CrcString(0, cue.c_str()) % 16)};
  s.volume_mb = -600;
  if (length_ms == 0xFFFFFFFFu) {
    // One second of a whole number of hertz holds whole cycles, so the end meets the start when it
    // loops. A fade would be heard at each pass, hence no envelope.
    s.ms = 1000;
    s.attack_ms = 0;
    s.decay_ms = 0;
    s.loops = engine_bank::kLoopForever;
  } else {
    // A cue of length 0 still gets 1 ms, and a long one is cut to ten seconds.
    s.ms = std::max<uint32_t>(1, std::min<uint32_t>(length_ms, 10000));
  }
  return s;
}

namespace {
// Little-endian, whatever the machine. The caller must know that four bytes exist at the position.
// The casts to unsigned bytes stop sign extension, and the top byte is widened before its shift so
// that it cannot reach an int's sign bit.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
}  // namespace

// Walks the chunks first, noting the format and where the samples lie, then checks them all and
// only then writes to the description; a refused file leaves it unchanged.
bool ReadSoundWav(const std::string& b, SoundDescription* s, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return fail("not a WAV file");
  uint16_t channels = 0, bits = 0, format = 0;
  uint32_t rate = 0;
  size_t data = 0, data_size = 0;
  // Chunks in 64-bit arithmetic: a size never reaches past the file.
  for (uint64_t at = 12; at + 8 <= b.size();) {
    const uint64_t chunk = Le32(b, static_cast<size_t>(at) + 4);
    const uint64_t body = at + 8;
    if (body + chunk > b.size()) return fail("a chunk runs past the end");
    // The fields read here end at byte 16 of the chunk, so a shorter one is passed over, and the
    // format then stays 0 and is refused below.
    if (b.compare(static_cast<size_t>(at), 4, "fmt ") == 0 && chunk >= 16) {
      format = Le16(b, static_cast<size_t>(body));
      channels = Le16(b, static_cast<size_t>(body) + 2);
      rate = Le32(b, static_cast<size_t>(body) + 4);
      bits = Le16(b, static_cast<size_t>(body) + 14);
    } else if (b.compare(static_cast<size_t>(at), 4, "data") == 0) {
      data = static_cast<size_t>(body);
      data_size = static_cast<size_t>(chunk);
    }
    // RIFF chunks start at even offsets: a chunk of 5 bytes takes 8 + 5 + 1 = 14, the padding byte
    // not being counted in its size.
    at = body + chunk + (chunk & 1);
  }
  if (format != 1 || bits != 16) return fail("not 16-bit PCM");
  if (channels != 1 && channels != 2) return fail("not one or two channels");
  if (rate < 8000 || rate > 48000) return fail("rate " + std::to_string(rate) + " Hz outside 8000 to 48000");
  if (data == 0) return fail("no data chunk");
  // Bytes that do not fill a last frame are dropped: 10 bytes of stereo give 2 frames.
  const size_t frames = data_size / (2u * channels);
  if (frames == 0) return fail("no samples");
  if (frames > size_t{rate} * 600) return fail("longer than ten minutes");
  s->recorded.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    int32_t sum = 0;
    for (size_t c = 0; c < channels; ++c) sum += static_cast<int16_t>(Le16(b, data + 2 * (f * channels + c)));
    // The mean of the channels, summed in 32 bits because two loud samples together exceed 16. The
    // division rounds towards zero.
    s->recorded[f] = static_cast<int16_t>(sum / channels);
  }
  s->rate = rate;
  s->ms = static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{frames} * 1000 / rate));
  return true;
}

// Expects a description parsed as a "file" sound, since the name's form is checked by the parser
// and not again here.
bool LoadSoundFile(const std::filesystem::path& folder, SoundDescription* s, std::string* error) {
  const std::filesystem::path path = folder / s->file;
  auto fail = [&](const std::string& why) {
    *error = "sound " + s->cue + ": " + path.string() + ": " + why;
    return false;
  };
  // Ten minutes of 16-bit stereo at 48 kHz, plus 4096 bytes for headers and other chunks. Checking
  // the size first keeps a huge file from being read into memory.
  constexpr uint64_t kMaxBytes = 48000ull * 600 * 4 + 4096;
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot be read");
  if (size > kMaxBytes) return fail("longer than ten minutes");
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Also catches a file that could not be opened, as nothing is then read.
  if (b.size() != size) return fail("cannot be read");
  std::string why;
  if (!ReadSoundWav(b, s, &why)) return fail(why);
  return true;
}

std::vector<int16_t> SynthesiseSound(const SoundDescription& s) {
  if (s.kind == SoundDescription::Kind::kFile) {
    // A recorded sound with its envelope, if any; silence until loaded.
    std::vector<int16_t> out = s.recorded.empty() ? std::vector<int16_t>(1, 0) : s.recorded;
    // Times become sample counts: 5 ms at 22050 Hz is 110.25 samples.
    const double attack = s.attack_ms * static_cast<double>(s.rate) / 1000.0;
    const double decay = s.decay_ms * static_cast<double>(s.rate) / 1000.0;
    for (size_t i = 0; i < out.size(); ++i) {
      double envelope = 1.0;
      if (attack > 0.0 && static_cast<double>(i) < attack) envelope = static_cast<double>(i) / attack;
      const double left = static_cast<double>(out.size() - i);
      // Where attack and decay overlap in a short sound, the lower of the two applies. The last
      // sample has left = 1, so the fade ends just above zero.
      if (decay > 0.0 && left < decay) envelope = std::min(envelope, left / decay);
      if (envelope < 1.0) out[i] = static_cast<int16_t>(std::lround(out[i] * envelope));
    }
    return out;
  }
  // The default 250 ms at 22050 Hz give 5512 samples, the half being cut.
  const uint32_t frames = static_cast<uint32_t>(uint64_t{s.ms} * s.rate / 1000);
  std::vector<int16_t> out(std::max<uint32_t>(frames, 1), 0);
  const double rate = s.rate;
  const double attack = s.attack_ms * rate / 1000.0;
  const double decay = s.decay_ms * rate / 1000.0;
  // Starts from the same value on each call, which makes the noise repeatable from run to run.
  uint32_t noise = 0x1234567u;
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double value = 0.0;
    switch (s.kind) {
      case SoundDescription::Kind::kTone:
        value = std::sin(2.0 * M_PI * s.hz[0] * t);
        break;
      case SoundDescription::Kind::kSweep: {
        const double f = s.hz[0] + (s.hz[1] - s.hz[0]) * static_cast<double>(i) / static_cast<double>(out.size());
        // The phase is summed step by step because the frequency changes. Taking sin(2 pi f t)
        // with the moving f would climb twice as fast: a sweep from 200 to 400 Hz would end near
        // 600.
        phase += 2.0 * M_PI * f / rate;
        value = std::sin(phase);
        break;
      }
      case SoundDescription::Kind::kChord:
        // Divided by the number of tones, so the sum stays within -1 to 1 however many there are.
        for (float hz : s.hz) value += std::sin(2.0 * M_PI * hz * t) / static_cast<double>(s.hz.size());
        break;
      case SoundDescription::Kind::kNoise:
        noise = noise * 1664525u + 1013904223u;
        // Read as signed, the 32 bits spread over -1 to just below 1.
        value = static_cast<double>(static_cast<int32_t>(noise)) / 2147483648.0;
        break;
      case SoundDescription::Kind::kFile:
        break;
    }
    double envelope = 1.0;
    if (attack > 0.0 && static_cast<double>(i) < attack) envelope = static_cast<double>(i) / attack;
    const double left = static_cast<double>(out.size() - i);
    if (decay > 0.0 && left < decay) envelope = std::min(envelope, left / decay);
    // The value and the envelope are at most 1 in size, so the peak is 30000 and fits 16 bits
    // without clipping.
    out[i] = static_cast<int16_t>(std::lround(value * envelope * 30000.0));
  }
  return out;
}

namespace {
// The wave of a sound, stored as it asks.
bool DescribedWave(const SoundDescription& s, WaveSource* w, std::string* error) {
  // Vorbis wins when both are asked for, and the block size below follows the same choice.
  w->entry.format = s.vorbis ? engine_bank::kVorbis : s.adpcm ? engine_bank::kImaAdpcm : engine_bank::kPcm16;
  w->entry.channels = 1;
  w->entry.block_size = s.adpcm && !s.vorbis ? 512 : 0;
  w->entry.rate = s.rate;
  w->samples = SynthesiseSound(s);
  if (s.vorbis && !EncodeVorbis(w->samples, 1, s.rate, 0.1f, &w->encoded, error)) {
    *error = "sound " + s.cue + ": " + *error;
    return false;
  }
  return true;
}
}  // namespace

// Each sound gives one definition in the order received, but only a sound without layers adds a
// wave, so wave numbers can fall behind cue positions. With three sounds of which the second has
// layers, the third cue plays wave 1.
void AddSoundDefinitions(std::vector<uint8_t>* image, const std::vector<SoundDescription>& sounds) {
  std::vector<SoundDefinition> definitions;
  std::vector<WaveSource> waves;
  for (const SoundDescription& s : sounds) {
    SoundDefinition d;
    d.volume_mb = s.volume_mb;
    d.pitch_cents = s.pitch_cents;
    d.release_ms = s.release_ms;
    d.pitch_variation = s.pitch_variation;
    d.volume_variation = s.volume_variation;
    d.loop_count = s.loops;
    d.curves = s.curves;
    d.layers = s.layers;
    if (!s.layers.empty()) {
      // The layers are its sound.
      definitions.push_back(d);
      continue;
    }
    // Must be taken before the wave is pushed: the count so far is the index it will get.
    d.wave = static_cast<uint16_t>(waves.size());
    definitions.push_back(d);
    WaveSource w;
    std::string why;
    if (!DescribedWave(s, &w, &why)) {
      // The encoder refuses only rates the parser already refuses; a wave
      // that cannot be stored is kept as PCM.
      SoundDescription plain = s;
      plain.vorbis = false;
      // Fills the wave's format and samples again. Without Vorbis this cannot fail, so the result
      // is not looked at.
      DescribedWave(plain, &w, &why);
    }
    waves.push_back(std::move(w));
  }
  AppendEngineBankBlock(image, definitions, BuildWaveBank(waves));
}

// Each sound gets a wave here, layers or not, so a wave's number is its position in the list.
// There is no fallback to another format: the first failure ends the build with the output
// untouched.
bool BuildDescribedWaveBank(const std::vector<SoundDescription>& sounds, std::vector<uint8_t>* out,
                            std::string* error) {
  std::vector<WaveSource> waves;
  for (const SoundDescription& s : sounds) {
    WaveSource w;
    if (!DescribedWave(s, &w, error)) return false;
    waves.push_back(std::move(w));
  }
  *out = BuildWaveBank(waves);
  return true;
}
