#include "effects/ambient/bird_emitter.h"

#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"

namespace {

TEST(BirdEmitterTest, AnswersItsNameVersionAndNoClassIndexAndSavesNothing) {
  // Built outside the id scheme: the test takes no id from the program's
  // counter.
  const CSerializableIdsOff ids_off;
  CBirdEmitter emitter;
  const CSerializable& part = emitter;
  EXPECT_STREQ(part.GetClassName(), "CBirdEmitter");
  EXPECT_EQ(part.GetVersion(), 5u);
  EXPECT_EQ(part.GetClassIndex(), -1);
  CBitBuffer stream(16);
  for (int pass = 0; pass < 6; ++pass) emitter.Serialize(stream, pass);
  EXPECT_EQ(stream.GetPosition(), 0u);
}

}  // namespace
