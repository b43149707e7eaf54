// What the characters hold of a level goes with it: the outpost entered,
// left for the front end while a soldier's line still moves his face and
// the bystander's lighter burns, and entered again. The face banks, the
// line look-up, the civilian's clip tables and the smoking props are gone at
// the front end (the address sanitizer sees nothing of them used or left
// after the heap's reset), and the second level's faces play.
#include <gtest/gtest.h>

#include "app/level/sample_level_log_test.h"
#include "characters/character_speech.h"
#include "characters/civilian.h"
#include "characters/face_bank.h"
#include "characters/human_head.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

namespace {

class CharacterLifetimeTest : public SampleLevelLogTest {
 protected:
  static CHuman* Named(const char* name) {
    const uint32_t hash = CrcString(0, name);
    for (CHuman* h : CWorldRegistry::Get().characters)
      if (h->NameHash() == hash) return h;
    return nullptr;
  }
  // Says the line on soldier_b and runs frames until his face plays it;
  // false when it never does.
  bool SpeakWithAFace() {
    Console("Char.Say soldier_b 2a8538de");
    CHuman* speaker = Named("soldier_b");
    if (speaker == nullptr || speaker->Head() == nullptr) return false;
    for (int frame = 0; frame < 60; ++frame) {
      Frame(33);
      if (speaker->Head()->CurrentFaceTrack() != nullptr) return true;
    }
    return false;
  }
};

TEST_F(CharacterLifetimeTest, ALineAndALighterLeftPlayingGoWithTheLevelAndTheNextLevelsFacesPlay) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  ASSERT_FALSE(FaceBanks().empty());
  ASSERT_TRUE(SpeakWithAFace()) << LogText();
  CHuman* bystander = Named("bystander");
  ASSERT_NE(bystander, nullptr);
  Console("Char.Event bystander 0xD2386E48");
  Console("Char.Event bystander 0x4221774B");
  ASSERT_NE(bystander->Cigarette(), nullptr);
  ASSERT_NE(bystander->LighterLight(), nullptr);
  EXPECT_TRUE(civilian_tables::Built());

  ReturnToShell();
  EXPECT_TRUE(FaceBanks().empty());
  EXPECT_FALSE(FaceBanksHoldTracks());
  EXPECT_EQ(FindFaceBankTrack(CrcString(0, "vo_soldier_2a8538de")), nullptr);
  EXPECT_FALSE(civilian_tables::Built());
  EXPECT_TRUE(CWorldRegistry::Get().characters.empty());

  EnterGame("outpost");
  Frame(33);
  EXPECT_FALSE(FaceBanks().empty());
  EXPECT_TRUE(civilian_tables::Built());
  ASSERT_TRUE(SpeakWithAFace()) << LogText();
  CHuman* speaker = Named("soldier_b");
  ASSERT_NE(speaker, nullptr);
  // The line runs to its end on the second level's bank.
  int frames = 0;
  while (speaker->Head()->CurrentFaceTrack() != nullptr && frames < 120) {
    Frame(33);
    ++frames;
  }
  EXPECT_LT(frames, 120);
  EXPECT_GE(Logged("ended after 6 frame(s)"), 1u) << LogText();
  ReturnToShell();
  EXPECT_TRUE(FaceBanks().empty());
  Quit();
}

}  // namespace
