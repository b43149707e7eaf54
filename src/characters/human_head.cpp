#include "characters/human_head.h"

#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"

void CHumanHead::Create(uint32_t modelHash) {
  Init(CrcStringConst("head"), modelHash, CrcStringConst("animhead"));
  Matrix44& m = Local();
  m = Matrix44{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

// The face tracks are not played yet: the blink timer runs and the eyes take
// the hide request.
void CHumanHead::UpdateFace(float dt, bool hideEyes) {
  NoteStandIn("CHumanHead::UpdateFace");
  blink_timer += dt;
  eyes_hidden = hideEyes;
}

void CHumanHead::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(face_cue, 32);
    stream.WriteFloat(face_time);
    stream.WriteFloat(blink_timer);
  } else if (pass == 5) {
    face_cue = stream.ReadBits(32);
    face_time = stream.ReadFloat();
    blink_timer = stream.ReadFloat();
  }
}
