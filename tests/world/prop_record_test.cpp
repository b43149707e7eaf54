// The prop records' decoders, the fade-distance truncation, the prop-type
// list and the prop classes' type tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/level/level_object_file.h"
#include "world/anim_prop.h"
#include "world/prop.h"
#include "world/prop_record.h"

namespace {

// Stores the low byte first, so 0x00AABBCC at offset 72 becomes CC BB AA 00 in bytes 72 to 75. The
// vector is never grown: the caller must size it to at least at + 4 bytes.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF32(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  // Copies the float's bit pattern; a cast would store the rounded number instead, 3 for 3.5f.
  std::memcpy(&v, &f, 4);
  PutU32(b, at, v);
}

// Tries each decoder one byte below its minimum and exactly at it, so an off-by-one in either
// direction fails.
TEST(PropRecordTest, EachTagRefusesABodyShorterThanItsMinimum) {
  struct Case {
    uint32_t tag;
    uint32_t minimum;
  };
  for (const Case& c : {Case{LevelChunkTag("PROP"), 100}, Case{LevelChunkTag("SWPN"), 116},
                        Case{LevelChunkTag("APRP"), 94}, Case{LevelChunkTag("FLAG"), 78}}) {
    EXPECT_EQ(PropRecordMinimum(c.tag), c.minimum);
  }
  // A tag that is no prop record answers 0 rather than a size.
  EXPECT_EQ(PropRecordMinimum(LevelChunkTag("SLDR")), 0u);
  // Longer than the largest minimum tried (116), so the size passed in alone decides the result
  // and no accepted read leaves the buffer.
  std::vector<uint8_t> body(120, 0);
  PropRecord prop;
  AnimPropRecord anim;
  EXPECT_FALSE(DecodePropRecord(body.data(), 99, &prop));
  EXPECT_TRUE(DecodePropRecord(body.data(), 100, &prop));
  EXPECT_FALSE(DecodeWeaponPropRecord(body.data(), 115, &prop));
  EXPECT_TRUE(DecodeWeaponPropRecord(body.data(), 116, &prop));
  EXPECT_FALSE(DecodeAnimPropRecord(body.data(), 93, &anim));
  EXPECT_TRUE(DecodeAnimPropRecord(body.data(), 94, &anim));
  // A null body is refused even though the stated size would do.
  EXPECT_FALSE(DecodePropRecord(nullptr, 100, &prop));
}

TEST(PropRecordTest, FieldsAreReadAtTheirOffsets) {
  // The weapon form is used because it carries the common prop fields as well as its own hash at
  // 112, so one body covers both. Values differ from field to field, so a swapped offset shows.
  std::vector<uint8_t> body(116, 0);
  PutF32(body, 48, 3.5f);
  PutU32(body, 64, 0x11111111u);
  PutU32(body, 68, 0x22222222u);
  PutU32(body, 72, 0x00AABBCCu);
  // All bits set must come back as the signed index -1.
  PutU32(body, 76, 0xFFFFFFFFu);
  PutF32(body, 80, 33.0f);
  // The record keeps the fraction; cutting 12.9 to 12 is left to PropFadeDistance.
  PutF32(body, 88, 12.9f);
  body[92] = 1;
  body[93] = 2;
  body[94] = 3;
  body[96] = 5;
  // Has its top bit set: read as a signed byte it would be -2 and fail the comparison with 0xFE.
  body[97] = 0xFE;
  body[98] = 6;
  PutU32(body, 112, 0x33333333u);
  PropRecord r;
  ASSERT_TRUE(DecodeWeaponPropRecord(body.data(), 116, &r));
  // Element 12 of the matrix lies at 12 x 4 = 48; its 16 floats fill bytes 0 to 63, which is why
  // the hashes begin at 64.
  EXPECT_EQ(r.transform.m[12], 3.5f);
  EXPECT_EQ(r.name_hash, 0x11111111u);
  EXPECT_EQ(r.model_hash, 0x22222222u);
  EXPECT_EQ(r.tint, 0x00AABBCCu);
  EXPECT_EQ(r.region_index, -1);
  EXPECT_EQ(r.health_percent, 33.0f);
  EXPECT_EQ(r.fade_distance, 12.9f);
  EXPECT_EQ(r.destructible, 1);
  EXPECT_EQ(r.body_flag, 2);
  EXPECT_EQ(r.listener, 3);
  EXPECT_EQ(r.object_flag, 5);
  EXPECT_EQ(r.vulnerability, 0xFE);
  EXPECT_EQ(r.display_flags, 6);
  EXPECT_EQ(r.weapon_hash, 0x33333333u);

  // The animated layout is not the plain one: a type hash sits at 64 and moves the name to 68 and
  // the model to 72, with the tint at 80. The display flags are the last byte of the 94.
  std::vector<uint8_t> anim_body(94, 0);
  PutU32(anim_body, 64, kPropTypeGate);
  PutU32(anim_body, 68, 0x44u);
  PutU32(anim_body, 72, 0x55u);
  PutU32(anim_body, 80, 0x66u);
  PutU32(anim_body, 84, 2u);
  anim_body[93] = 4;
  AnimPropRecord a;
  ASSERT_TRUE(DecodeAnimPropRecord(anim_body.data(), 94, &a));
  EXPECT_EQ(a.type_hash, kPropTypeGate);
  EXPECT_EQ(a.name_hash, 0x44u);
  EXPECT_EQ(a.model_hash, 0x55u);
  EXPECT_EQ(a.tint, 0x66u);
  EXPECT_EQ(a.region_index, 2);
  EXPECT_EQ(a.display_flags, 4);
}

// Truncation is toward zero, so -12.9 gives -12 and not -13. C++ leaves the conversion of a NaN or
// an out-of-range float to int16_t undefined, so these results need explicit handling before the
// cast.
TEST(PropRecordTest, FadeDistancesAreTruncatedAndClampedToSixteenBits) {
  struct Case {
    float in;
    int16_t out;
  };
  for (const Case& c : {Case{12.9f, 12}, Case{-12.9f, -12}, Case{45.0f, 45}, Case{40000.0f, 32767},
                        Case{-40000.0f, -32768}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                        Case{std::numeric_limits<float>::infinity(), 32767}}) {
    EXPECT_EQ(PropFadeDistance(c.in), c.out) << c.in;
  }
}

TEST(PropRecordTest, ThePropTypeListReadsNewestFirstWithTheirHashes) {
  std::vector<uint32_t> hashes;
  for (CPropTypeDescriptor* d = PropTypeList(); d != nullptr; d = d->next) hashes.push_back(d->name_hash);
  const std::vector<uint32_t> expected = {CrcStringConst("cinema_cam"), CrcStringConst("ambientanimprop"),
                                          CrcStringConst("animprop"), CrcStringConst("anim_gate"),
                                          CrcStringConst("grass")};
  // Compares the whole sequence, so a type added, removed or registered in another order fails
  // here.
  EXPECT_EQ(hashes, expected);
  // Three of them share one create function.
  const CPropTypeDescriptor* cinema = PropTypeList();
  EXPECT_EQ(cinema->create, cinema->next->create);
  EXPECT_EQ(cinema->create, cinema->next->next->create);
  EXPECT_NE(cinema->create, cinema->next->next->next->create);
}

// The two refusals are kept apart: first a full-length body with an unlisted type, then a listed
// type one byte short.
TEST(PropRecordTest, AnUnknownOrShortAnimatedPropRecordCreatesNothing) {
  std::vector<uint8_t> body(94, 0);
  PutU32(body, 64, CrcStringConst("windmill"));
  EXPECT_EQ(CreatePropFromRecord(body.data(), 94), nullptr);
  PutU32(body, 64, kPropTypeAnimProp);
  EXPECT_EQ(CreatePropFromRecord(body.data(), 93), nullptr);
}

TEST(PropRecordTest, TypeTestsAndClassNames) {
  EXPECT_EQ(kTypeCProp, CrcStringConst("CProp"));
  EXPECT_EQ(kTypeCAnimGate, CrcStringConst("CAnimGate"));
  struct Case {
    uint32_t type;
    bool prop, gate;
  };
  // A type test accepts the class itself and its bases: both props are game objects, but only
  // CProp answers to CLODObject and only the gate to CAnimObject.
  for (const Case& c : {Case{kTypeCProp, true, false}, Case{kTypeCLODObject, true, false},
                        Case{kTypeCGameObject, true, true}, Case{kTypeCAnimProp, false, true},
                        Case{kTypeCAnimObject, false, true}, Case{kTypeCAnimGate, false, true},
                        Case{kTypeCBuilding, false, false}}) {
    auto* prop = new CProp;
    auto* gate = new CAnimGate;
    EXPECT_EQ(prop->IsType(c.type), c.prop) << std::hex << c.type;
    EXPECT_EQ(gate->IsType(c.type), c.gate) << std::hex << c.type;
    EXPECT_STREQ(prop->GetClassName(), "CProp");
    // The gate reports its base's class name though its type is its own, so only GetType or IsType
    // tells it from a plain animated prop.
    EXPECT_STREQ(gate->GetClassName(), "CAnimProp");
    EXPECT_EQ(gate->GetType(), kTypeCAnimGate);
    prop->Release();
    gate->Release();
  }
}

}  // namespace
