/*
 * Holds the arguments of a take-cover order, copies them and moves them through a save. The
 * constructor turns optional pointers into a stored value plus a presence flag, so a reader asks
 * the flag and not the coordinates. Serialize writes its plain fields in pass 4 and reads them in
 * the same order in pass 5, after the base request, the spacing points and the region.
 */
#include "ai/actions/take_cover_request.h"

#include <cmath>

#include "ai/ai_stream.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"

CAISoldierTakeCoverActionRequest::CAISoldierTakeCoverActionRequest(
    const CAIActor* owner, const CAISearchRegion& given_region, uint32_t choose_only, const Vector3* given_from,
    const CList<Vector3>* given_spacing, uint32_t given_kind, uint32_t no_search, uint32_t stand_at_tall,
    uint32_t fallback_is_success, const Vector3* given_fallback, const Vector3* given_facing, uint32_t kept,
    uint32_t must_fire, const Vector3* given_threat, uint32_t given_mode, uint32_t hidden, float given_max,
    uint32_t mask)
    : CAIActionRequest(owner),
      cover_kind(given_kind),
      mode(given_mode),
      region(given_region),
      max_distance(given_max),
      constraint_mask(mask) {
  // Only bit 0 of each argument is tested, so 3 sets the flag and 2 does not.
  if ((choose_only & 1) != 0) flags |= kChooseOnly;
  if ((no_search & 1) != 0) flags |= kNoSearch;
  if ((stand_at_tall & 1) != 0) flags |= kStandAtTall;
  if ((fallback_is_success & 1) != 0) flags |= kFallbackIsSuccess;
  if ((kept & 1) != 0) flags |= kKept;
  if ((must_fire & 1) != 0) flags |= kMustFire;
  if ((hidden & 1) != 0) flags |= kHidden;
  if (given_from != nullptr) {
    from = *given_from;
    flags |= kFromGiven;
  }
  if (given_spacing != nullptr) {
    // The points are copied in, so the caller's list need not outlive the call. There is no
    // presence flag: a null list and an empty one look the same.
    for (const Vector3& point : *given_spacing) spacing.PushBack(point);
  }
  if (given_fallback != nullptr) {
    fallback = *given_fallback;
    flags |= kFallbackGiven;
  }
  if (given_facing != nullptr) {
    facing = *given_facing;
    flags |= kFacingGiven;
  }
  if (given_threat != nullptr) {
    threat = *given_threat;
    flags |= kThreatGiven;
  }
}

CAISoldierTakeCoverActionRequest& CAISoldierTakeCoverActionRequest::operator=(
    const CAISoldierTakeCoverActionRequest& other) {
  // Without this test a self-assignment would clear the spacing list before copying from it.
  if (this == &other) return *this;
  CAIActionRequest::operator=(other);
  cover_kind = other.cover_kind;
  from = other.from;
  spacing.Clear();
  for (const Vector3& point : other.spacing) spacing.PushBack(point);
  fallback = other.fallback;
  facing = other.facing;
  threat = other.threat;
  mode = other.mode;
  region = other.region;
  max_distance = other.max_distance;
  constraint_mask = other.constraint_mask;
  flags = other.flags;
  return *this;
}

bool CAISoldierTakeCoverActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (!SerializeTripleList(pass, spacing, stream)) return false;
  // The limit holds in whichever pass gets here, so a request with 257 points fails on saving as
  // well as on loading.
  if (spacing.Count() > kMaxSpacing) return false;
  if (!region.Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(cover_kind, 32);
    WritePoint(stream, from);
    WritePoint(stream, fallback);
    WritePoint(stream, facing);
    WritePoint(stream, threat);
    stream.WriteBits(mode, 32);
    stream.WriteFloat(max_distance);
    stream.WriteBits(flags, 32);
    stream.WriteBits(constraint_mask, 32);
  } else if (pass == 5) {
    // One word for the cover kind, twelve for four points, and one each for mode, distance, flags
    // and mask make 17.
    if (StreamBitsLeft(stream) < 17 * 32) return false;
    const uint32_t kind = stream.ReadBits(32);
    const Vector3 f = ReadPoint(stream);
    const Vector3 fb = ReadPoint(stream);
    const Vector3 fc = ReadPoint(stream);
    const Vector3 th = ReadPoint(stream);
    const uint32_t m = stream.ReadBits(32);
    const float d = stream.ReadFloat();
    const uint32_t fl = stream.ReadBits(32);
    const uint32_t mask = stream.ReadBits(32);
    // The values sit in locals until they pass, so a bad one leaves these fields as they were. A
    // flag outside kAllFlags, such as 0x800, fails the load.
    if (kind > kLowCover || m > kModeFromPosition || !std::isfinite(d) || (fl & ~kAllFlags) != 0 || !vec3::IsFinite(f) ||
        !vec3::IsFinite(fb) || !vec3::IsFinite(fc) || !vec3::IsFinite(th)) {
      return false;
    }
    cover_kind = kind;
    from = f;
    fallback = fb;
    facing = fc;
    threat = th;
    mode = m;
    max_distance = d;
    flags = fl;
    constraint_mask = mask;
  }
  return true;
}
