/*
 * Turns the particle templates and stages in a package image into linked native records, and
 * converts placed effect records to and from an 88-byte little-endian layout.
 * ReadParticleTemplates checks that the section fits, reads each record with its stage chain,
 * copies the accepted records into the output set, then resolves links and cuts cycles. The native
 * links point into that set, so they last only as long as its elements stay in place. The chain
 * helpers follow next links until null and rely on those cuts to terminate.
 */
#include "effects/particles/particle_template.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "core/debug/log.h"
#include "foundation/level/package_image.h"

namespace {

constexpr int kSection = 24;

// Template field offsets.
constexpr uint32_t kNextLink = 0xA8;
constexpr uint32_t kChildLink = 0xAC;
// Unlike the two links above, which must name records of the section, this one may lead anywhere
// in the image where a stage fits. The next constant is relative to a stage, not to a template.
constexpr uint32_t kStageLink = 0xB0;
constexpr uint32_t kStageNextLink = 0x70;

void ReadFloats(const PackageImage& image, uint32_t offset, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = image.F32(offset + 4u * static_cast<uint32_t>(i));
}

// Keeps a null package name from reaching the %s of the log calls.
const char* Name(const char* packageName) { return packageName != nullptr ? packageName : "(package)"; }

// Every value a template or stage carries is a finite number within this
// distance of 0 (times, sizes, speeds, offsets, colours); NaN fails.
constexpr float kMaxParticleValue = 1.0e6f;

bool InRange(std::initializer_list<float> values) {
  // The test is a negated "inside" check because both comparisons are false for NaN; testing for
  // "outside" instead would let NaN through.
  for (float v : values)
    if (!(v >= -kMaxParticleValue && v <= kMaxParticleValue)) return false;
  return true;
}
bool InRange(const float* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!InRange({values[i]})) return false;
  return true;
}

// Covers the float fields only; id, orientation, blend, texture hash and file kind are taken as
// stored. The stricter rule that the period is above 0 is tested by the caller, which gives it a
// message of its own.
bool TemplateValuesInRange(const ParticleTemplate& t) {
  return InRange({t.countBase, t.countRange, t.period, t.emissionDuration, t.delay, t.sizeBase, t.sizeRange,
                  t.angleBase, t.angleRange, t.spinBase, t.spinRange, t.speedBase, t.speedRange}) &&
         InRange(t.offsetBase, 3) && InRange(t.offsetRange, 3) && InRange(t.directionBase, 3) &&
         InRange(t.directionRange, 3) && InRange(t.colourBase, 4) && InRange(t.colourRange, 4);
}

// The base duration must also not be negative, so a chain's summed duration never decreases from
// stage to stage. The range members may have either sign.
bool StageValuesInRange(const ParticleStage& s) {
  return InRange({s.durationBase, s.durationRange, s.sizeBase, s.sizeRange, s.factorBase, s.factorRange}) &&
         s.durationBase >= 0.0f && InRange(s.colourBase, 4) && InRange(s.colourRange, 4) &&
         InRange(s.accelerationBase, 3) && InRange(s.accelerationRange, 3) && InRange(s.velocityBase, 3) &&
         InRange(s.velocityRange, 3);
}

// Does no bounds check: the caller must have established that the whole record lies in the image.
// The words at 0x10, 0x74, 0x98 and 0x9C are not read, and the links are left to the caller, which
// knows the section's bounds.
void ReadTemplateFields(const PackageImage& image, uint32_t at, ParticleTemplate* t) {
  t->offset = at;
  t->id = image.U32(at + 0x00);
  t->countBase = image.F32(at + 0x04);
  t->countRange = image.F32(at + 0x08);
  t->period = image.F32(at + 0x0C);
  t->emissionDuration = image.F32(at + 0x14);
  t->delay = image.F32(at + 0x18);
  t->sizeBase = image.F32(at + 0x1C);
  t->sizeRange = image.F32(at + 0x20);
  t->angleBase = image.F32(at + 0x24);
  t->angleRange = image.F32(at + 0x28);
  t->spinBase = image.F32(at + 0x2C);
  t->spinRange = image.F32(at + 0x30);
  t->speedBase = image.F32(at + 0x34);
  t->speedRange = image.F32(at + 0x38);
  ReadFloats(image, at + 0x3C, t->offsetBase, 3);
  ReadFloats(image, at + 0x48, t->offsetRange, 3);
  ReadFloats(image, at + 0x54, t->directionBase, 3);
  ReadFloats(image, at + 0x60, t->directionRange, 3);
  t->orientation = image.U32(at + 0x6C);
  t->blend = image.U32(at + 0x70);
  ReadFloats(image, at + 0x78, t->colourBase, 4);
  ReadFloats(image, at + 0x88, t->colourRange, 4);
  t->textureHash = image.U32(at + 0xA0);
  t->fileKind = image.U32(at + 0xA4);
}

void ReadStageFields(const PackageImage& image, uint32_t at, ParticleStage* s) {
  s->mode = static_cast<int32_t>(image.U32(at + 0x00));
  s->durationBase = image.F32(at + 0x04);
  s->durationRange = image.F32(at + 0x08);
  ReadFloats(image, at + 0x10, s->colourBase, 4);
  ReadFloats(image, at + 0x20, s->colourRange, 4);
  s->sizeBase = image.F32(at + 0x30);
  s->sizeRange = image.F32(at + 0x34);
  ReadFloats(image, at + 0x38, s->accelerationBase, 3);
  ReadFloats(image, at + 0x44, s->accelerationRange, 3);
  ReadFloats(image, at + 0x50, s->velocityBase, 3);
  ReadFloats(image, at + 0x5C, s->velocityRange, 3);
  s->factorBase = image.F32(at + 0x68);
  s->factorRange = image.F32(at + 0x6C);
}

// Reads the stage chain that starts at `first` (an image offset). Stages
// reached before are shared; the chain stops where it would come back to a
// stage of its own walk. False when a stage does not fit the image.
bool ReadStageChain(const PackageImage& image, uint32_t first, ParticleTemplateSet* out,
                    std::unordered_map<uint32_t, ParticleStage*>* byOffset, const ParticleStage** head,
                    uint32_t* badOffset, bool* outOfRange) {
  *head = nullptr;
  *outOfRange = false;
  ParticleStage* previous = nullptr;
  std::unordered_set<uint32_t> walk;
  for (uint32_t at = first; at != kNullImageOffset;) {
    // This must come before the lookup in byOffset, since stages of this walk are in that map too.
    // With 0x100 linking to 0x170 and 0x170 back to 0x100, the lookup alone would find 0x100 and
    // close the loop; stopping here leaves 0x170 with a null next.
    if (!walk.insert(at).second) break;  // a cycle: the chain ends here
    auto found = byOffset->find(at);
    ParticleStage* stage = nullptr;
    bool fresh = false;
    if (found != byOffset->end()) {
      stage = found->second;
    } else {
      if (!image.Contains(at, kParticleStageSize)) {
        *badOffset = at;
        return false;
      }
      // Read into a local first, so a stage with bad values never enters the set.
      ParticleStage read;
      ReadStageFields(image, at, &read);
      if (!StageValuesInRange(read)) {
        *badOffset = at;
        *outOfRange = true;
        return false;
      }
      out->stages.push_back(read);
      // The map, the chain links and the templates all keep this address, so the stage container
      // must not move its elements when it grows.
      stage = &out->stages.back();
      (*byOffset)[at] = stage;
      fresh = true;
    }
    if (previous == nullptr) {
      *head = stage;
    } else {
      // previous is a stage created in this walk, so setting its next never alters a chain read
      // for another template.
      previous->next = stage;
    }
    // If one chain runs 0x100, 0x170 and another 0x200, 0x170, the second creates only 0x200,
    // links it to the existing 0x170 and stops.
    if (!fresh) return true;  // the rest of a shared chain is read already
    previous = stage;
    at = image.PointerAt(at + kStageNextLink);
  }
  return true;
}

}  // namespace

// Sums base durations only, leaving out the random ranges; stages of 0.5 and 1.5 give 2.0, and a
// null chain gives 0.
float StageChainDuration(const ParticleStage* first) {
  float total = 0.0f;
  for (const ParticleStage* s = first; s != nullptr; s = s->next) total += s->durationBase;
  return total;
}

int32_t TemplateChainLength(const ParticleTemplate* first) {
  int32_t n = 0;
  for (const ParticleTemplate* t = first; t != nullptr; t = t->next) ++n;
  return n;
}

// False means the section as a whole does not fit and nothing was read. Single bad records are
// logged, counted in refused and left out, and the result is still true, so callers that care must
// look at refused. A count of 0 or less yields an empty set.
bool ReadParticleTemplates(const PackageImage& image, uint32_t sectionOffset, int32_t count,
                           const char* packageName, ParticleTemplateSet* out) {
  out->Clear();
  if (count <= 0) return true;
  // Computed in 64 bits so that a huge count cannot wrap to a small size and pass the bounds
  // check.
  const uint64_t bytes = uint64_t{kParticleTemplateSize} * static_cast<uint64_t>(count);
  if (!image.Contains(sectionOffset, bytes)) {
    LOG_ERROR("effects",
              "%s: section %d refused: %d particle templates at offset 0x%X pass the end of the image",
              Name(packageName), kSection, count, sectionOffset);
    out->refused = count;
    return false;
  }
  const auto n = static_cast<uint32_t>(count);
  const uint64_t sectionEnd = uint64_t{sectionOffset} + bytes;
  // A link to a section record: its index, or -1 when it leaves the section
  // or falls between records; kNone for no link.
  constexpr int64_t kNone = -2;
  // A target two record sizes past the section start gives 2, while one a byte further gives -1.
  // Only -1 refuses the record; kNone is a valid end of chain.
  auto recordIndex = [&](uint32_t field) -> int64_t {
    const uint32_t target = image.PointerAt(field);
    if (target == kNullImageOffset) return kNone;
    if (target < sectionOffset || target >= sectionEnd) return -1;
    if ((target - sectionOffset) % kParticleTemplateSize != 0) return -1;
    return (target - sectionOffset) / kParticleTemplateSize;
  };

  // Pass 1: every record's fields, stages and links; refusals.
  std::vector<ParticleTemplate> records(n);
  // Links are held as indices at first because a link may name a later record, whose native copy
  // does not exist yet or which may turn out to be refused.
  std::vector<int64_t> nextIndex(n, kNone), childIndex(n, kNone);
  std::vector<bool> valid(n, true);
  std::unordered_map<uint32_t, ParticleStage*> stagesByOffset;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = sectionOffset + i * kParticleTemplateSize;
    ParticleTemplate& t = records[i];
    ReadTemplateFields(image, at, &t);
    const char* why = nullptr;
    uint32_t where = at;
    if (!std::isfinite(t.period) || !(t.period > 0.0f)) {
      why = "its emission period is not above 0";
    } else if (!TemplateValuesInRange(t)) {
      why = "a value of it is not a finite number in range";
    } else {
      nextIndex[i] = recordIndex(at + kNextLink);
      childIndex[i] = recordIndex(at + kChildLink);
      if (nextIndex[i] == -1) {
        why = "its next link leaves the section";
      } else if (childIndex[i] == -1) {
        why = "its child link leaves the section";
      } else {
        uint32_t bad = 0;
        bool outOfRange = false;
        // Reached only once the record's own values and links have passed. On failure bad holds
        // the offset of the stage at fault, which the log shows beside the template's own offset.
        if (!ReadStageChain(image, image.PointerAt(at + kStageLink), out, &stagesByOffset, &t.stages, &bad,
                            &outOfRange)) {
          why = outOfRange ? "a value of a stage is not a finite number in range"
                           : "a stage passes the end of the image";
          where = bad;
        }
      }
    }
    if (why != nullptr) {
      LOG_ERROR("effects",
                "%s: section %d: particle template 0x%08X at offset 0x%X refused: %s (offset 0x%X)",
                Name(packageName), kSection, t.id, at, why, where);
      valid[i] = false;
      ++out->refused;
    }
  }
  // Pass 2: the native records in section order, then their links.
  std::vector<ParticleTemplate*> native(n, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    if (!valid[i]) continue;
    out->templates.push_back(records[i]);
    // As with stages, this address is kept for the links, so the template container must not move
    // its elements when it grows.
    native[i] = &out->templates.back();
  }
  // Gives null both for no link and for a link to a refused record, so a chain simply ends before
  // a record that was left out.
  auto link = [&](int64_t index) -> ParticleTemplate* { return index >= 0 ? native[index] : nullptr; };
  for (uint32_t i = 0; i < n; ++i) {
    if (native[i] == nullptr) continue;
    native[i]->next = link(nextIndex[i]);
    native[i]->child = link(childIndex[i]);
  }
  // Pass 3: next chains end where they would close a cycle.
  for (uint32_t i = 0; i < n; ++i) {
    if (native[i] == nullptr) continue;
    // Each record starts its own walk, since a cycle may be reachable from some records only. For
    // A, B, C with C linking back to B, the walk from A cuts C's next, and later walks find a
    // chain that ends.
    std::unordered_set<const ParticleTemplate*> walk;
    for (ParticleTemplate* t = native[i]; t != nullptr;) {
      walk.insert(t);
      auto* next = const_cast<ParticleTemplate*>(t->next);
      if (next != nullptr && walk.count(next) != 0) {
        LOG_WARN("effects",
                 "%s: section %d: the next link of particle template at offset 0x%X closes a cycle; cut",
                 Name(packageName), kSection, t->offset);
        t->next = nullptr;
        break;
      }
      t = next;
    }
  }
  return true;
}

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters; bytes 78 56 34 12 give 0x12345678.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
float LeF32(const uint8_t* p) {
  const uint32_t bits = Le32(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLeF32(uint8_t* p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutLe32(p, bits);
}

}  // namespace

// Bytes beyond the 88 are ignored, and error may be null. A short chunk leaves out untouched, but
// the range check runs after the fields are stored, so out must not be used when this returns
// false.
bool ReadPlacedEffectRecord(const uint8_t* data, uint32_t length, PlacedEffectRecord* out,
                            std::string* error) {
  if (data == nullptr || length < kPlacedEffectSize) {
    if (error != nullptr)
      *error = "\"PRTC\" chunk of " + std::to_string(length) + " bytes is shorter than its 88-byte record";
    return false;
  }
  for (int i = 0; i < 16; ++i) out->matrix.m[i] = LeF32(data + 4 * i);
  out->nameHash = Le32(data + 0x40);
  out->templateId = Le32(data + 0x44);
  out->collisionMode = static_cast<int32_t>(Le32(data + 0x48));
  out->separation = LeF32(data + 0x4C);
  out->forceScale = LeF32(data + 0x50);
  out->forceMask = Le32(data + 0x54);
  if (!InRange(out->matrix.m, 16) || !InRange({out->separation, out->forceScale})) {
    if (error != nullptr) *error = "\"PRTC\" chunk holds a value that is not a finite number in range";
    return false;
  }
  return true;
}

// Mirrors the reader offset for offset, so a change to either layout must be made in both. Floats
// are copied as bit patterns and come back exactly. Ranges are not checked here; a value the
// reader would refuse is still written.
std::vector<uint8_t> WritePlacedEffectRecord(const PlacedEffectRecord& record) {
  std::vector<uint8_t> bytes(kPlacedEffectSize, 0);
  for (int i = 0; i < 16; ++i) PutLeF32(bytes.data() + 4 * i, record.matrix.m[i]);
  PutLe32(bytes.data() + 0x40, record.nameHash);
  PutLe32(bytes.data() + 0x44, record.templateId);
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and the reader's cast turns it
  // back into -1.
  PutLe32(bytes.data() + 0x48, static_cast<uint32_t>(record.collisionMode));
  PutLeF32(bytes.data() + 0x4C, record.separation);
  PutLeF32(bytes.data() + 0x50, record.forceScale);
  PutLe32(bytes.data() + 0x54, record.forceMask);
  return bytes;
}
