/*
 * Compiles text skeletons and clips into animation set images and adds them to a level package,
 * along with scene text for the models. For a set, the skeleton is parsed first because clips
 * refer to its bones by index; then the motions are sampled into quantised keys per bone, laid out
 * as a block, packed, decoded again and compared before the track is accepted. Bone 1 is treated
 * as the root whose travel is recorded with the track. Images are gathered in memory and written
 * once the whole folder has compiled, so an error leaves the package writer untouched.
 */
#include "content/sample_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "characters/animation/anim_store.h"
#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A name of ten characters starting with 0x is taken as the hash itself, so `0x0000002A` gives 42,
// while the shorter `0x2A` is hashed as ordinary text.
uint32_t AnimationHashOf(const std::string& name) {
  if (name.size() == 10 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
    return static_cast<uint32_t>(std::stoul(name.substr(2), nullptr, 16));
  return CrcString(0, name.c_str());
}

// Stores the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11. The
// caller must have sized the buffer beforehand.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(std::vector<uint8_t>& out, size_t at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(out, at, bits);
}
void Put16(std::vector<uint8_t>& out, size_t at, int16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

int FindBone(const SampleAnimSet& set, const std::string& name) {
  for (size_t i = 0; i < set.bones.size(); ++i) {
    if (set.bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AxisOf(const std::string& text) { return text == "x" ? 0 : text == "y" ? 1 : text == "z" ? 2 : -1; }

bool ReadText(const fs::path& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

// The value of a motion at fraction f.
float MotionValue(const SampleMotion& m, double f) {
  // `f` runs from 0 to 1 over the clip. Turn and sway go through one full sine period, so the
  // first and last keys agree; bend and move go straight from `a` to `b`, so a bend from 0 to 1.2
  // is 0.3 at f = 0.25. For a turn, `b` is the phase in radians.
  switch (m.kind) {
    case SampleMotion::kTurn:
      return static_cast<float>(m.a * std::sin(kTwoPi * f + m.b));
    case SampleMotion::kSway:
      return static_cast<float>(m.a * std::sin(kTwoPi * f));
    case SampleMotion::kBend:
    case SampleMotion::kMove:
      return static_cast<float>(m.a + (m.b - m.a) * f);
  }
  return 0.0f;
}

// Hamilton product a * b. The order matters: with q = Multiply(q, turn), a later motion turns
// about the axes already turned by the earlier ones.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

bool ParseSampleSkeleton(const std::string& text, const std::string& where, SampleAnimSet* set, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    SampleBone bone;
    std::string parent;
    if (word != "bone" || !(in >> bone.name >> parent >> bone.rest.x >> bone.rest.y >> bone.rest.z)) {
      *error = where + ":" + std::to_string(number) + ": expected \"bone NAME PARENT X Y Z\"";
      return false;
    }
    if (parent != "-") {
      // The search covers the bones read so far, so a parent has to stand above its children. A
      // parent's index is therefore smaller than the child's, and in the scene text a node follows
      // its parent.
      bone.parent = FindBone(*set, parent);
      if (bone.parent < 0) {
        *error = where + ":" + std::to_string(number) + ": unknown parent " + parent;
        return false;
      }
    }
    set->bones.push_back(bone);
  }
  // BuildSampleAnimSetImage takes bone 1 as the root, so a set needs at least two.
  if (set->bones.size() < 2) {
    *error = where + ": a skeleton needs a scene root and a motion root";
    return false;
  }
  return true;
}

bool ParseSampleClips(const std::string& text, const std::string& where, SampleAnimSet* set, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = where + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "clip") {
      SampleClip clip;
      // At least two keys are needed because SampleClipChannel divides by keys - 1 to spread them
      // over the clip.
      if (!(in >> clip.name >> clip.length >> clip.keys) || clip.keys < 2 || clip.length <= 0.0f)
        return fail("expected \"clip NAME LENGTH KEYS [SHIFT]\" with KEYS of 2 or more");
      // The shift is optional, and a failed read is reset to 0. It is the number of low bits
      // cleared in the 16-bit keys, hence the limit of 15.
      if (!(in >> clip.shift)) clip.shift = 0;
      if (clip.shift < 0 || clip.shift > 15) return fail("a shift is 0 to 15");
      set->clips.push_back(clip);
      continue;
    }
    if (set->clips.empty()) return fail("a motion before any clip");
    SampleClip& clip = set->clips.back();
    if (word == "event") {
      std::string name;
      float fraction = 0.0f;
      if (!(in >> name >> fraction)) return fail("expected \"event NAME FRACTION\"");
      clip.events.emplace_back(name, fraction);
      continue;
    }
    SampleMotion m;
    std::string bone, axis;
    if (word == "turn") m.kind = SampleMotion::kTurn;
    else if (word == "bend") m.kind = SampleMotion::kBend;
    else if (word == "sway") m.kind = SampleMotion::kSway;
    else if (word == "move") m.kind = SampleMotion::kMove;
    else return fail("unknown instruction " + word);
    if (!(in >> bone >> axis >> m.a)) return fail("expected \"" + word + " BONE AXIS VALUE...\"");
    if (m.kind == SampleMotion::kBend || m.kind == SampleMotion::kMove) {
      if (!(in >> m.b)) return fail("expected \"" + word + " BONE AXIS FROM TO\"");
    } else if (m.kind == SampleMotion::kTurn && !(in >> m.b)) {
      m.b = 0.0f;
    }
    m.bone = FindBone(*set, bone);
    m.axis = AxisOf(axis);
    if (m.bone < 0) return fail("unknown bone " + bone);
    if (m.axis < 0) return fail("an axis is x, y or z");
    clip.motions.push_back(m);
  }
  return true;
}

// Samples one bone at evenly spaced fractions that include both ends: 5 keys give 0, 0.25, 0.5,
// 0.75 and 1. A channel gets rotation keys if a turn or bend names the bone and position keys if a
// sway or move does; a bone with neither gets no keys.
SampleChannelKeys SampleClipChannel(const SampleAnimSet& set, const SampleClip& clip, int bone) {
  SampleChannelKeys keys;
  bool rotates = false;
  bool moves = false;
  for (const SampleMotion& m : clip.motions) {
    if (m.bone != bone) continue;
    (m.kind == SampleMotion::kTurn || m.kind == SampleMotion::kBend ? rotates : moves) = true;
  }
  std::vector<Vector3> positions;
  for (int k = 0; k < clip.keys; ++k) {
    const double f = static_cast<double>(k) / (clip.keys - 1);
    Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 p = set.bones[static_cast<size_t>(bone)].rest;
    for (const SampleMotion& m : clip.motions) {
      if (m.bone != bone) continue;
      const float v = MotionValue(m, f);
      if (m.kind == SampleMotion::kTurn || m.kind == SampleMotion::kBend) {
        // A unit quaternion for a rotation by v radians about one axis holds sin(v / 2) on that
        // axis and cos(v / 2) in w.
        const float s = static_cast<float>(std::sin(v * 0.5));
        Quaternion turn{0.0f, 0.0f, 0.0f, static_cast<float>(std::cos(v * 0.5))};
        (m.axis == 0 ? turn.x : m.axis == 1 ? turn.y : turn.z) = s;
        q = Multiply(q, turn);
      } else {
        (m.axis == 0 ? p.x : m.axis == 1 ? p.y : p.z) += v;
      }
    }
    if (rotates) {
      int16_t out[4];
      QuantizeQuat(q, out);
      keys.rotations.insert(keys.rotations.end(), out, out + 4);
    }
    // Positions wait in floating point because the scale depends on the largest component over the
    // whole clip.
    positions.push_back(p);
  }
  if (moves) {
    float largest = 0.0f;
    for (const Vector3& p : positions) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // Rounding up brings the divided components into -1 to 1 for QuantizeVec3, and the minimum of
    // 1 avoids a division by zero. With a largest component of 2.3 the scale is 3, and 2.3 is
    // quantised as about 0.767.
    keys.scale = std::max(1.0f, std::ceil(largest));
    for (const Vector3& p : positions) {
      int16_t out[3];
      QuantizeVec3(Vector3{p.x / keys.scale, p.y / keys.scale, p.z / keys.scale}, out);
      keys.positions.insert(keys.positions.end(), out, out + 3);
    }
  }
  return keys;
}

std::vector<uint8_t> SampleClipBlock(const SampleAnimSet& set, const SampleClip& clip) {
  const auto n = static_cast<uint32_t>(set.bones.size());
  std::vector<SampleChannelKeys> channels;
  // A header of 12 bytes, then one offset per bone and an extra one for the events. With 2 bones
  // the first channel starts at 12 + 4 * 3 = 24; if it has 5 rotation keys and no positions it
  // takes 8 + 2 * 20 = 48 bytes, and the next starts at 72.
  size_t size = 12 + 4 * (size_t{n} + 1);
  for (uint32_t i = 0; i < n; ++i) {
    channels.push_back(SampleClipChannel(set, clip, static_cast<int>(i)));
    // Has to match the writing loop below byte for byte, since the Put helpers do not extend the
    // block.
    size += 8 + 2 * channels.back().rotations.size() + 2 * channels.back().positions.size();
  }
  size += 12 * clip.events.size();
  std::vector<uint8_t> block(size, 0);
  Put32(block, 4, n);
  Put32(block, 8, static_cast<uint32_t>(clip.events.size()));
  size_t at = 12 + 4 * (size_t{n} + 1);
  for (uint32_t i = 0; i < n; ++i) {
    const SampleChannelKeys& c = channels[i];
    Put32(block, 12 + 4 * i, static_cast<uint32_t>(at));
    const auto r = static_cast<uint16_t>(c.rotations.size() / 4);
    const auto p = static_cast<uint16_t>(c.positions.size() / 3);
    Put16(block, at, static_cast<int16_t>(r));
    Put16(block, at + 2, static_cast<int16_t>(p));
    PutF(block, at + 4, c.scale);
    at += 8;
    for (int16_t v : c.rotations) {
      Put16(block, at, v);
      at += 2;
    }
    for (int16_t v : c.positions) {
      Put16(block, at, v);
      at += 2;
    }
  }
  Put32(block, 12 + 4 * size_t{n}, static_cast<uint32_t>(at));
  for (const auto& [name, fraction] : clip.events) {
    PutF(block, at, fraction);
    Put32(block, at + 4, AnimationHashOf(name));
    // An event takes 12 bytes, of which the last 4 stay zero.
    at += 12;
  }
  return block;
}

bool BuildSampleAnimSetImage(const SampleAnimSet& set, std::vector<uint8_t>* image, std::string* error) {
  const auto bones = static_cast<uint32_t>(set.bones.size());
  const auto tracks = static_cast<uint32_t>(set.clips.size());
  // The tables are sized first and the packed blocks appended behind them, so record positions
  // computed from an index remain valid as the image grows.
  const size_t tables = kAnimSetHeaderBytes + size_t{kAnimBoneBytes} * bones + size_t{track_record::kBytes} * tracks;
  image->assign(tables, 0);
  Put32(*image, 0, CrcString(0, set.name.c_str()));
  Put32(*image, 4, bones);
  Put32(*image, 8, tracks);
  for (uint32_t i = 0; i < bones; ++i) {
    const size_t b = kAnimSetHeaderBytes + size_t{kAnimBoneBytes} * i;
    Put32(*image, b, CrcString(0, set.bones[i].name.c_str()));
    PutF(*image, b + 16, 1.0f);  // rest rotation (0, 0, 0, 1)
    PutF(*image, b + 20, set.bones[i].rest.x);
    PutF(*image, b + 24, set.bones[i].rest.y);
    PutF(*image, b + 28, set.bones[i].rest.z);
  }
  // Gives the tracks a set with the right bone count while they are packed and decoded. It has to
  // outlive the tracks, which hold its address.
  AnimSet probe;
  probe.bone_count = static_cast<int32_t>(bones);
  probe.package = "sample data";
  for (uint32_t t = 0; t < tracks; ++t) {
    const SampleClip& clip = set.clips[t];
    const std::vector<uint8_t> block = SampleClipBlock(set, clip);
    if (block.size() > kMaxTrackBytes) {
      *error = set.name + ": clip " + clip.name + " unpacks to more than 128 KB";
      return false;
    }
    TrackRt track;
    track.id = CrcString(0, clip.name.c_str());
    track.set = &probe;
    track.unpacked_size = static_cast<uint32_t>(block.size());
    std::vector<uint8_t> packed;
    if (!AnimTrack::Pack(clip.shift, &track, block.data(), &packed)) {
      *error = set.name + ": clip " + clip.name + " does not pack";
      return false;
    }
    // Every track must come back through the game's decoder: its keys with
    // the low `shift` bits cleared.
    std::vector<uint8_t> decoded(block.size());
    if (!AnimTrack::Decode(&track, decoded.data())) {
      *error = set.name + ": clip " + clip.name + " does not decode";
      return false;
    }
    const SampleChannelKeys root = SampleClipChannel(set, clip, 1);
    for (uint32_t i = 0; i < bones; ++i) {
      const SampleChannelKeys keys = SampleClipChannel(set, clip, static_cast<int>(i));
      const uint8_t* channel = AnimTrack::GetChannel(&track, static_cast<int32_t>(i));
      // Skips the two counts and the scale; rotations are followed by positions, the order in
      // which SampleClipBlock wrote them.
      const uint8_t* k = channel + 8;
      std::vector<int16_t> all = keys.rotations;
      all.insert(all.end(), keys.positions.begin(), keys.positions.end());
      for (size_t j = 0; j < all.size(); ++j) {
        int16_t got;
        std::memcpy(&got, k + 2 * j, 2);
        // With a shift of 2, 1003 becomes 1000 and -3 becomes -4, as the right shift of a negative
        // key rounds downwards. The cast to unsigned keeps the left shift off a negative number.
        const auto want = static_cast<int16_t>(static_cast<uint16_t>(all[j] >> clip.shift) << clip.shift);
        if (got != want) {
          *error = set.name + ": clip " + clip.name + " decodes to other keys";
          return false;
        }
      }
    }
    // The root's place at the start and the distance it travels.
    Vector3 start = set.bones[1].rest;
    // Without position keys the root stays at rest, and the distance comes out as 0.
    Vector3 end = start;
    if (!root.positions.empty()) {
      const size_t last = root.positions.size() - 3;
      start = Vector3{root.positions[0] * kKeyScale * root.scale, root.positions[1] * kKeyScale * root.scale,
                      root.positions[2] * kKeyScale * root.scale};
      end = Vector3{root.positions[last] * kKeyScale * root.scale, root.positions[last + 1] * kKeyScale * root.scale,
                    root.positions[last + 2] * kKeyScale * root.scale};
    }
    const size_t r = kAnimSetHeaderBytes + size_t{kAnimBoneBytes} * bones + size_t{track_record::kBytes} * t;
    Put32(*image, r + track_record::kId, track.id);
    PutF(*image, r + track_record::kLength, clip.length);
    PutF(*image, r + track_record::kRootOffset, start.x);
    PutF(*image, r + track_record::kRootOffset + 4, start.y);
    PutF(*image, r + track_record::kRootOffset + 8, start.z);
    // The distance is measured in the x-z plane, so height does not count: a travel of (3, 1, 4)
    // gives 5.
    PutF(*image, r + track_record::kDistance,
         std::sqrt((end.x - start.x) * (end.x - start.x) + (end.z - start.z) * (end.z - start.z)));
    (*image)[r + track_record::kSlot] = kTrackNotResident;
    (*image)[r + track_record::kFlags] = track.flags;
    Put32(*image, r + track_record::kPackedSize, track.packed_size);
    Put32(*image, r + track_record::kUnpackedSize, track.unpacked_size);
    // No block offset is written to the record. The blocks lie back to back in track order, so
    // after packed sizes of 300 and 200 the third begins 500 bytes past the tables.
    image->insert(image->end(), packed.begin(), packed.begin() + track.packed_size);
  }
  return true;
}

std::string SampleModelSceneText(const SampleAnimSet& set, const std::string& modelText) {
  std::ostringstream out;
  const std::string root = set.name + "_model";
  out << "node " << root << "\n";
  // A bone without a parent hangs under the added root node, which the closing template line names
  // as well.
  for (const SampleBone& bone : set.bones) {
    out << "node " << bone.name << " parent "
        << (bone.parent < 0 ? root : set.bones[static_cast<size_t>(bone.parent)].name) << " at " << bone.rest.x << ' '
        << bone.rest.y << ' ' << bone.rest.z << "\n";
  }
  out << modelText << "\ntemplate " << root << ' ' << root << "\n";
  return out.str();
}

bool LoadSampleAnimSet(const fs::path& folder, const std::string& name, SampleAnimSet* set, std::string* error) {
  set->name = name;
  std::string text;
  const fs::path skeleton = folder / "animation" / (name + ".skel");
  if (!ReadText(skeleton, &text, error) || !ParseSampleSkeleton(text, skeleton.string(), set, error)) return false;
  const fs::path clips = folder / "animation" / (name + ".clips");
  return ReadText(clips, &text, error) && ParseSampleClips(text, clips.string(), set, error);
}

bool AddSampleAnimation(LevelPackageWriter& writer, const fs::path& folder, std::string* sceneText,
                        std::string* error) {
  std::error_code ec;
  const fs::path dir = folder / "animation";
  if (!fs::is_directory(dir, ec)) return true;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".skel") names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified, so sorting makes the order of the sets repeatable. The names
  // must keep this order afterwards, as names[i] labels images[i].
  std::sort(names.begin(), names.end());
  std::vector<std::vector<uint8_t>> images;
  for (const std::string& name : names) {
    SampleAnimSet set;
    if (!LoadSampleAnimSet(folder, name, &set, error)) return false;
    images.emplace_back();
    if (!BuildSampleAnimSetImage(set, &images.back(), error)) return false;
    std::string model;
    const fs::path modelPath = dir / (name + "_model.txt");
    if (fs::is_regular_file(modelPath, ec) && !ReadText(modelPath, &model, error)) return false;
    *sceneText += SampleModelSceneText(set, model);
  }
  // These files are added even when no skeleton was found. The suffix has 9 characters, so the
  // length test asks for at least one in front of it.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 9 && file.compare(file.size() - 9, 9, "_head.txt") == 0) {
      std::string head;
      if (!ReadText(entry.path(), &head, error)) return false;
      *sceneText += "\n" + head;
    }
  }
  if (images.empty()) return true;
  const uint32_t records = writer.AddSection(package_section::kAnimSets, static_cast<int32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const uint32_t r = records + PackageSectionRecordSize(package_section::kAnimSets) * static_cast<uint32_t>(i);
    const uint32_t at = writer.Allocate(static_cast<uint32_t>(images[i].size()), 16);
    writer.PutBytes(at, images[i].data(), images[i].size());
    writer.PutU32(r, CrcString(0, names[i].c_str()));
    // The record holds the hash of the set's name at 0 and the image pointer at 0x14; its other
    // words stay zero from AddSection. PutPointer also lists the field for relocation, which a
    // plain PutU32 would not do.
    writer.PutPointer(r + 0x14, at);
  }
  return true;
}
