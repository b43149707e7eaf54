/*
 * Turns a recorded drive into a bit-packed stream, from ready samples or from a text of keys.
 * CompileVehicleStreamSource parses the text, interpolates the keys at 30 samples a second and
 * hands the result to WriteVehicleStream, which adds up the size in one pass and writes in a
 * second. The size functions and the write functions must therefore agree bit for bit; from
 * version 1 on, both take their choice of fields from PresenceOf.
 */
#include "content/vehicle_stream_writer.h"

#include <cmath>
#include <sstream>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

// The comparison is exact, so even the smallest change is written; a NaN differs from itself and
// is written every time.
bool SamePosition(const kit::Vec3& a, const kit::Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameOrientation(const kit::Quat& a, const kit::Quat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void WritePosition(CBitStream& out, const kit::Vec3& p) {
  out.WriteFloat(p.x);
  out.WriteFloat(p.y);
  out.WriteFloat(p.z);
}

void WriteOrientation(CBitStream& out, const kit::Quat& q) {
  out.WriteFloat(q.x);
  out.WriteFloat(q.y);
  out.WriteFloat(q.z);
  out.WriteFloat(q.w);
}

struct Presence {
  bool steering, command, position, orientation, cue;
};

// A cue does not carry over from the sample before: it is present whenever it is non-zero, even if
// the previous sample had the same one, and a zero cue is left out even on the first sample.
Presence PresenceOf(const VehicleStreamSample& s, const VehicleStreamSample* previous) {
  if (previous == nullptr) return {true, true, true, true, s.cue != 0};
  return {s.steering != previous->steering, s.command.Raw() != previous->command.Raw(),
          !SamePosition(s.position, previous->position), !SameOrientation(s.orientation, previous->orientation),
          s.cue != 0};
}

void WriteSample(CBitStream& out, int version, const VehicleStreamSample& s, const VehicleStreamSample* previous) {
  // Version 0 has no flags and takes 17 words of 32 bits for every sample: steering, position, the
  // constant 1, orientation and eight zeros. kVehicleStreamV0SampleBits has to match this.
  if (version == 0) {
    out.WriteFloat(s.steering);
    WritePosition(out, s.position);
    out.WriteFloat(1.0f);
    WriteOrientation(out, s.orientation);
    for (int i = 0; i < 8; ++i) out.WriteBits(0, 32);
    return;
  }
  const Presence p = PresenceOf(s, previous);
  if (version == 1) {
    out.WriteBool(p.steering);
    if (p.steering) out.WriteFloat(s.steering);
  } else {
    out.WriteBool(p.command);
    if (p.command) {
      // Serialize works on a copy, as the sample is const; it must write exactly the 18 bits that
      // VehicleStreamSampleBits counts.
      DriveCommand command = s.command;
      command.Serialize(out, true);
    }
  }
  out.WriteBool(p.position);
  if (p.position) WritePosition(out, s.position);
  out.WriteBool(p.orientation);
  if (p.orientation) WriteOrientation(out, s.orientation);
  if (version == 3) {
    out.WriteBool(p.cue);
    if (p.cue) out.WriteBits(s.cue, 32);
  }
}

void WriteHeader(CBitStream& out, int version) {
  if (version == 1) {
    out.WriteBits(kVehicleStreamHeaderV1, 32);
    out.WriteBits(0, 16);
  } else if (version == 2) {
    out.WriteBits(kVehicleStreamHeaderV2, 32);
  } else if (version == 3) {
    out.WriteBits(kVehicleStreamHeaderV3, 32);
  }
}

// Must match WriteHeader: 32 + 16 bits for version 1, 32 for versions 2 and 3, nothing for version
// 0.
uint32_t HeaderBits(int version) { return version == 1 ? 48u : (version >= 2 ? 32u : 0u); }

struct Key {
  float time = 0.0f;
  kit::Vec3 position{};
  float yaw = 0.0f;
  float steering = 0.0f;
  int throttle = 0;
};

}  // namespace

uint32_t VehicleStreamSampleBits(int version, const VehicleStreamSample& sample, const VehicleStreamSample* previous) {
  if (version == 0) return kVehicleStreamV0SampleBits;
  const Presence p = PresenceOf(sample, previous);
  // The 3 counts the flags for steering or command, position and orientation. A version 3 sample
  // where only the position changed takes 3 + 96 + 1 = 100 bits.
  uint32_t bits = 3 + (p.position ? 96 : 0) + (p.orientation ? 128 : 0);
  bits += version == 1 ? (p.steering ? 32 : 0) : (p.command ? 18 : 0);
  if (version == 3) bits += 1 + (p.cue ? 32 : 0);
  return bits;
}

std::vector<uint8_t> WriteVehicleStream(int version, const std::vector<VehicleStreamSample>& samples) {
  uint32_t bits = HeaderBits(version);
  for (size_t i = 0; i < samples.size(); ++i)
    bits += VehicleStreamSampleBits(version, samples[i], i > 0 ? &samples[i - 1] : nullptr);
  CBitBuffer out((bits + 7) / 8);
  WriteHeader(out, version);
  for (size_t i = 0; i < samples.size(); ++i) WriteSample(out, version, samples[i], i > 0 ? &samples[i - 1] : nullptr);
  return std::vector<uint8_t>(out.Data(), out.Data() + out.ByteSize());
}

kit::Quat VehicleStreamYaw(float degrees) {
  // Pi / 360 goes from degrees straight to half the angle in radians, which a quaternion needs: 90
  // degrees gives y and w of about 0.707.
  const float half = degrees * (3.14159265f / 360.0f);
  return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

// *bytes is assigned only after everything has parsed, so a failure leaves it as it was.
bool CompileVehicleStreamSource(const std::string& text, const std::string& where, std::vector<uint8_t>* bytes,
                                std::string* error) {
  // The last version line holds for the whole file wherever it stands, since no sample is made
  // until all lines are read.
  int version = 3;
  std::vector<Key> keys;
  std::vector<std::pair<float, uint32_t>> cues;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    const std::string at = where + ":" + std::to_string(number) + ": ";
    if (word == "version") {
      if (!(in >> version) || version < 0 || version > 3) {
        *error = at + "the version is 0 to 3";
        return false;
      }
    } else if (word == "key") {
      Key key;
      if (!(in >> key.time >> key.position.x >> key.position.y >> key.position.z >> key.yaw >> key.steering >>
            key.throttle) ||
          key.steering < -1.0f || key.steering > 1.0f || key.throttle < -31 || key.throttle > 31) {
        *error = at + "a key is T X Y Z YAW STEER -1..1 THROTTLE -31..31";
        return false;
      }
      // Times must rise strictly; two keys at the same time are refused.
      if ((keys.empty() && key.time != 0.0f) || (!keys.empty() && !(key.time > keys.back().time))) {
        *error = at + "keys start at 0 and go on in time";
        return false;
      }
      keys.push_back(key);
    } else if (word == "cue") {
      float time = 0.0f;
      std::string name;
      if (!(in >> time >> name) || time < 0.0f) {
        *error = at + "a cue is T NAME";
        return false;
      }
      cues.emplace_back(time, CrcString(0, name.c_str()));
    } else {
      *error = at + "unknown instruction '" + word + "'";
      return false;
    }
  }
  if (keys.empty()) {
    *error = where + ": no key";
    return false;
  }
  // The extra one is the sample at time 0: a last key at 2 seconds gives 61 samples, and a single
  // key gives one.
  const int count = static_cast<int>(std::lround(keys.back().time * 30.0)) + 1;
  std::vector<VehicleStreamSample> samples(static_cast<size_t>(count));
  size_t k = 0;
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / 30.0f;
    while (k + 1 < keys.size() && keys[k + 1].time <= t) ++k;
    const Key& a = keys[k];
    const Key& b = k + 1 < keys.size() ? keys[k + 1] : keys[k];
    // Past the last key a and b are the same key, so f is 0 and its values hold instead of
    // dividing 0 by 0.
    const float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 0.0f;
    VehicleStreamSample& s = samples[static_cast<size_t>(i)];
    s.position = a.position + (b.position - a.position) * f;
    s.orientation = VehicleStreamYaw(a.yaw + (b.yaw - a.yaw) * f);
    s.steering = a.steering + (b.steering - a.steering) * f;
    // Steering is scaled to 60 steps and cut towards zero, so 0.99 gives 59. The throttle is not
    // interpolated: it keeps the earlier key's value until the next key.
    s.command = DriveCommand::Make(static_cast<int>(s.steering * 60.0f), a.throttle, false, false);
    if (version >= 2) s.steering = s.command.SteeringInput();
  }
  for (const auto& [time, cue] : cues) {
    // 0.5 seconds lands on sample 15. A cue beyond the last sample is dropped without an error,
    // and of two on one sample the later line wins.
    const long i = std::lround(time * 30.0f);
    if (i >= 0 && i < count) samples[static_cast<size_t>(i)].cue = cue;
  }
  *bytes = WriteVehicleStream(version, samples);
  return true;
}
