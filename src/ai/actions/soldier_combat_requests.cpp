// The requests of the soldier's combat actions: self-preservation, end of
// fire, the map, use of cover, the cover window and the grenade throw.
#include "ai/actions/soldier_action_requests.h"
#include "ai/ai_stream.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"

namespace {

// Reads three floats; false (nothing kept) when one is not finite.
bool ReadFinitePoint(CBitStream& stream, Vector3& out) {
  // The three floats are consumed even when the point is refused, and the number of bits left is
  // not tested here. Every caller counts the words of its whole record before the first read.
  const Vector3 point = ReadPoint(stream);
  if (!vec3::IsFinite(point)) return false;
  out = point;
  return true;
}

// The second reserved word of the end-fire and map requests.
bool SerializeReservedWord(uint32_t& word, CBitStream& stream, int pass) {
  // Pass 4 writes the word and pass 5 reads it back. Any other pass touches neither the stream nor
  // the word and answers true.
  if (pass == 4) stream.WriteBits(word, 32);
  if (pass == 5) {
    // With fewer than 32 bits left the load is refused and the word keeps its value.
    if (StreamBitsLeft(stream) < 32) return false;
    word = stream.ReadBits(32);
  }
  return true;
}

}  // namespace

CAISoldierSelfPreservationActionRequest::CAISoldierSelfPreservationActionRequest(
    const CAIActor* owner, uint32_t exposing, uint32_t finish_when_clear, uint32_t look_first,
    uint32_t voice_when_firing, const Vector3* given)
    : CAIActionRequest(owner) {
  // Only bit 0 of each argument counts: 1 and 3 set the flag, 0 and 2 leave it as it is.
  if ((exposing & 1u) != 0) flags |= kExposingThreat;
  if ((finish_when_clear & 1u) != 0) flags |= kFinishWhenClear;
  if ((look_first & 1u) != 0) flags |= kLookFirst;
  if ((voice_when_firing & 1u) != 0) flags |= kVoiceWhenFiring;
  // A null pointer leaves kPositionGiven unset and position at its default, so the flag and not
  // the coordinates tells whether a point was supplied.
  if (given != nullptr) {
    flags |= kPositionGiven;
    position = *given;
  }
}

bool CAISoldierSelfPreservationActionRequest::Serialize(CBitStream& stream, int pass) {
  // The base part comes first in both directions. The words below follow it in the stream, so a
  // load has to consume the base part before it can reach them.
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(flags, 32);
    WritePoint(stream, position);
  } else if (pass == 5) {
    // One word of flags and three floats of position make 4 * 32 = 128 bits, tested before the
    // first of them is read.
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    const uint32_t read = stream.ReadBits(32);
    // A bit outside kAllFlags refuses the load before flags is overwritten.
    if ((read & ~kAllFlags) != 0) return false;
    flags = read;
    if (!ReadFinitePoint(stream, position)) return false;
  }
  return true;
}

bool CAISoldierEndFireActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // Only reserved[1] passes through here, so the request adds exactly one 32-bit word after the
  // base part.
  return SerializeReservedWord(reserved[1], stream, pass);
}

bool CAISoldierMapActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The layout is the same as for the end-fire request: the base part, then reserved[1] as one
  // word.
  return SerializeReservedWord(reserved[1], stream, pass);
}

CAISoldierUseCoverActionRequest::CAISoldierUseCoverActionRequest(const CAIActor* owner, const Vector3* given,
                                                                 uint32_t kind, uint32_t kept,
                                                                 uint32_t accept_fallback, uint32_t no_take_cover,
                                                                 uint32_t aim_at_point, uint32_t standing,
                                                                 uint32_t finish_when_empty, int32_t shot_count)
    : CAIActionRequest(owner), cover_kind(kind), shots(shot_count) {
  // The point is copied, so the caller's vector may go out of scope once the request is built.
  // kPointValid marks that it was supplied.
  if (given != nullptr) {
    point = *given;
    options |= kPointValid;
  }
  // As in the self-preservation request, only bit 0 of each argument is looked at, and each one
  // sets its own option bit.
  if ((kept & 1u) != 0) options |= kKept;
  if ((accept_fallback & 1u) != 0) options |= kAcceptFallback;
  if ((no_take_cover & 1u) != 0) options |= kNoTakeCover;
  if ((aim_at_point & 1u) != 0) options |= kAimAtPoint;
  if ((standing & 1u) != 0) options |= kStanding;
  if ((finish_when_empty & 1u) != 0) options |= kFinishWhenEmpty;
}

bool CAISoldierUseCoverActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    // The order is kind, point, options, shots. Pass 5 reads the same order, so a field added or
    // moved here has to change there too, along with the word count it tests.
    stream.WriteBits(cover_kind, 32);
    WritePoint(stream, point);
    stream.WriteBits(options, 32);
    // The shot count is saved too: a restored action fires as many shots
    // as the one that was saved.
    stream.WriteBits(static_cast<uint32_t>(shots), 32);
  } else if (pass == 5) {
    // Kind, three floats, options and shots are six words, 192 bits. A shorter stream is refused
    // before anything is read.
    if (StreamBitsLeft(stream) < 6 * 32) return false;
    const uint32_t kind = stream.ReadBits(32);
    // Kinds 0, 1 and 2 are accepted; 3 and above refuse the load.
    if (kind > 2) return false;
    Vector3 read_point;
    if (!ReadFinitePoint(stream, read_point)) return false;
    const uint32_t read_options = stream.ReadBits(32);
    if ((read_options & ~kAllOptions) != 0) return false;
    const auto read_shots = static_cast<int32_t>(stream.ReadBits(32));
    // The count travels as an unsigned word, so -1 is written as 0xFFFFFFFF and the cast brings it
    // back as -1. That is the lowest value accepted; -2 refuses the load.
    if (read_shots < -1) return false;
    // The members are set only after every test has passed, so a refusal on these words leaves all
    // four as they were. The base part has already been read by then.
    cover_kind = kind;
    point = read_point;
    options = read_options;
    shots = read_shots;
  }
  return true;
}

bool CAISoldierCoverWindowActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  // The target handles the passes itself, and its refusal becomes the refusal of the whole
  // request.
  return target.Serialize(stream, pass);
}

// The target is required and comes by reference, while the other two points are optional pointers.
// Each optional point has its own option bit, so either can be given without the other.
CAISoldierGrenadeActionRequest::CAISoldierGrenadeActionRequest(const CAIActor* owner, uint32_t throw_flag,
                                                               const Vector3& throw_target,
                                                               const Vector3* first, const Vector3* second,
                                                               int32_t mode, int32_t kind)
    : CAIActionRequest(owner), target(throw_target), throw_mode(mode), grenade_kind(kind) {
  if ((throw_flag & 1u) != 0) options |= kThrowFlag;
  if (first != nullptr) {
    first_point = *first;
    options |= kFirstPointGiven;
  }
  if (second != nullptr) {
    second_point = *second;
    options |= kSecondPointGiven;
  }
}

bool CAISoldierGrenadeActionRequest::Serialize(CBitStream& stream, int pass) {
  if (!CAIActionRequest::Serialize(stream, pass)) return false;
  if (pass == 4) {
    // The stream order is first point, target, second point, which is not the order of the
    // constructor's parameters. Pass 5 depends on this order.
    WritePoint(stream, first_point);
    WritePoint(stream, target);
    WritePoint(stream, second_point);
    stream.WriteBits(static_cast<uint32_t>(throw_mode), 32);
    stream.WriteBits(static_cast<uint32_t>(grenade_kind), 32);
    stream.WriteBits(options, 32);
  } else if (pass == 5) {
    // Three points are nine floats; with mode, kind and options that makes twelve words, 384 bits.
    if (StreamBitsLeft(stream) < 12 * 32) return false;
    Vector3 first;
    Vector3 aim;
    Vector3 second;
    // The reads run left to right and stop at the first point that is not finite, so after a
    // refusal the stream stands somewhere inside the record.
    if (!ReadFinitePoint(stream, first) || !ReadFinitePoint(stream, aim) || !ReadFinitePoint(stream, second))
      return false;
    // The casts undo those of pass 4, so a negative mode or kind comes back with its sign.
    const auto mode = static_cast<int32_t>(stream.ReadBits(32));
    const auto kind = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t read_options = stream.ReadBits(32);
    if ((read_options & ~kAllOptions) != 0) return false;
    // Everything was read into locals first, so a refused point or option word leaves the
    // request's own fields untouched.
    first_point = first;
    target = aim;
    second_point = second;
    throw_mode = mode;
    grenade_kind = kind;
    options = read_options;
  }
  return true;
}
