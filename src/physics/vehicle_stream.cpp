/*
 * Decodes recorded drives from a bit stream, one sample at a time. The header is read once and
 * yields the version, which the caller then passes with every sample read. Each read goes through
 * SampleReader, which checks the bits left before it takes them. A failure moves the stream to its
 * end, so later sample reads fail too.
 */
#include "physics/vehicle_stream.h"

#include <cmath>
#include <cstring>

#include "core/serial/bit_stream.h"
#include "physics/vehicle_controller.h"

namespace {

// The bits one sample of the version takes at most.
constexpr uint32_t kCommandBits = 18;
constexpr uint32_t kFloatBits = 32;

// Its methods return false on failure, so reads chain with && and stop at the first bad field.
class SampleReader {
 public:
  explicit SampleReader(CBitStream& stream) : stream_(stream) {}
  bool Bit(bool* out) {
    if (BitsLeftIn(stream_) < 1) return Fail();
    *out = stream_.ReadBool();
    return true;
  }
  bool Float(float* out) {
    if (BitsLeftIn(stream_) < kFloatBits) return Fail();
    *out = stream_.ReadFloat();
    // The float is already in *out when it is refused, so callers must not use it after false.
    return std::isfinite(*out) || Fail();
  }
  bool Word(uint32_t* out) {
    if (BitsLeftIn(stream_) < kFloatBits) return Fail();
    *out = stream_.ReadBits(kFloatBits);
    return true;
  }
  bool Floats(float* out, int count) {
    for (int i = 0; i < count; ++i)
      if (!Float(&out[i])) return false;
    return true;
  }
  bool Command(DriveCommand* out) {
    if (BitsLeftIn(stream_) < kCommandBits) return Fail();
    out->Serialize(stream_, false);
    return true;
  }
  // A presence bit, then the field when it is set.
  template <typename Read>
  bool Optional(Read read) {
    bool present = false;
    if (!Bit(&present)) return false;
    // An absent field counts as success and leaves the target alone, which is how the previous
    // value is repeated.
    return !present || read();
  }
  bool Fail() {
    stream_.SetPosition(stream_.GetSize());
    return false;
  }

 private:
  CBitStream& stream_;
};

bool ReadVersion0(SampleReader& in, VehicleStreamSample* s) {
  float position[4];
  float orientation[4];
  uint32_t ignored = 0;
  // All nine floats must be finite, even the unused fourth of the position. The eight words below
  // are read raw, so any bits pass: 17 x 32 = 544.
  if (!in.Float(&s->steering) || !in.Floats(position, 4) || !in.Floats(orientation, 4)) return false;
  for (int i = 0; i < 8; ++i)
    if (!in.Word(&ignored)) return false;
  s->position = {position[0], position[1], position[2]};
  s->orientation = {orientation[0], orientation[1], orientation[2], orientation[3]};
  return true;
}

bool ReadPose(SampleReader& in, VehicleStreamSample* s) {
  return in.Optional([&] {
    float p[3];
    if (!in.Floats(p, 3)) return false;
    s->position = {p[0], p[1], p[2]};
    return true;
  }) && in.Optional([&] {
    float q[4];
    if (!in.Floats(q, 4)) return false;
    s->orientation = {q[0], q[1], q[2], q[3]};
    return true;
  });
}

}  // namespace

int ReadVehicleStreamHeader(CBitStream& stream) {
  const uint32_t start = stream.GetPosition();
  if (BitsLeftIn(stream) < 32) return 0;
  const uint32_t header = stream.ReadBits(32);
  if (header == kVehicleStreamHeaderV1) {
    if (BitsLeftIn(stream) < 16) {
      stream.SetPosition(stream.GetSize());
    } else {
      stream.ReadBits(16);
    }
    return 1;
  }
  if (header == kVehicleStreamHeaderV2) return 2;
  if (header == kVehicleStreamHeaderV3) return 3;
  // Without a header these 32 bits are the first sample's steering, so they are given back.
  stream.SetPosition(start);
  return 0;
}

bool ReadVehicleStreamSample(CBitStream& stream, int version, VehicleStreamSample* sample) {
  SampleReader in(stream);
  // Work goes on in a copy that starts as the previous sample, so a failure halfway leaves the
  // caller's sample whole.
  VehicleStreamSample next = *sample;
  next.cue = 0;
  bool ok = false;
  if (version == 0) {
    ok = BitsLeftIn(stream) >= kVehicleStreamV0SampleBits ? ReadVersion0(in, &next) : in.Fail();
  } else if (BitsLeftIn(stream) < kVehicleStreamMinSampleBits) {
    ok = in.Fail();
  } else if (version == 1) {
    ok = in.Optional([&] { return in.Float(&next.steering); }) && ReadPose(in, &next);
  } else {
    ok = in.Optional([&] {
      if (!in.Command(&next.command)) return false;
      // Derived only when a command is present; otherwise command and steering both repeat.
      next.steering = next.command.SteeringInput();
      return true;
    }) && ReadPose(in, &next);
    if (ok && version == 3) ok = in.Optional([&] { return in.Word(&next.cue); });
  }
  if (ok) *sample = next;
  return ok;
}

bool IsAcceptableVehicleStreamName(const char* name) {
  // A length of 255 passes and 256 does not. The ".." test below looks anywhere in the name, so
  // "a..b" is refused as well.
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > 255) return false;
  // Inside the data root only: no way up, no root, no drive.
  return std::strstr(name, "..") == nullptr && name[0] != '/' && name[0] != '\\' && std::strchr(name, ':') == nullptr;
}
