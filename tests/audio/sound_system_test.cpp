// The sound system over the call recorder: cues on sources, point sources
// shared by nearby sounds, voices lent and stolen by priority, handles, the
// category fades, the global variables and the reverb environments.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_voice.h"
#include "sound_test_fixture.h"

namespace {

class SoundSourcesTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    ASSERT_TRUE(LoadBank("weapons", {Cue("shot", 400), Cue("loop", sound_bank::kLoops), Cue("ui", 200, 1)}));
  }
  const uint32_t shot_ = Hash("weapons::shot");
  const uint32_t loop_ = Hash("weapons::loop");
};

TEST_F(SoundSourcesTest, PlayingFailsSoftlyAndCuesEndInGameTime) {
  CSoundSource* source = system_->Acquire3DSource(2);
  EXPECT_FALSE(PlaySoundCue(system_, 0, source));
  EXPECT_FALSE(PlaySoundCue(system_, shot_, nullptr));
  EXPECT_FALSE(PlaySoundCue(system_, Hash("weapons::nothing"), source));
  EXPECT_TRUE(system_->ActiveCues().empty());
  ASSERT_TRUE(source->PlayCue(shot_));
  EXPECT_EQ(system_->ActiveCues().size(), 1u);
  EXPECT_NE(source->Voice(), nullptr);
  EXPECT_EQ(engine_.PlayingCues(), 1);
  system_->Update(0.3f);
  EXPECT_EQ(system_->ActiveCues().size(), 1u);
  system_->Update(0.2f);  // 0.5 s: the 400 ms cue has ended
  EXPECT_TRUE(system_->ActiveCues().empty());
  // Released by its owner while silent, the source keeps its voice for a
  // second and then returns to the idle list.
  source->Release();
  const size_t idle = system_->IdleSources().size();
  system_->Update(0.1f);
  EXPECT_EQ(system_->IdleSources().size(), idle + 1);
  // An inert source never sounds.
  CSoundSource* inert = system_->CreateSource();
  EXPECT_FALSE(inert->PlayCue(shot_));
  inert->Release();
}

TEST_F(SoundSourcesTest, AReleasedSourceKeepsItsVoiceUntilSilent) {
  CSoundSource* source = system_->Acquire3DSource(2);
  ASSERT_TRUE(source->PlayCue(shot_));
  source->Release();
  system_->Update(0.1f);
  EXPECT_NE(source->Voice(), nullptr);  // still sounding: still active
  const size_t idle = system_->IdleSources().size();
  system_->Update(0.4f);  // the cue ends in this frame's engine work
  system_->Update(0.1f);
  EXPECT_EQ(system_->IdleSources().size(), idle + 1);
}

TEST_F(SoundSourcesTest, PointSourcesAreSharedNearTheListener) {
  system_->SetListener(Identity(), Vector3{0, 0, 0});
  struct Case {
    float distance;
    float apart;
    bool shared;
  };
  for (const Case& c : {Case{3.0f, 0.8f, true}, Case{3.0f, 1.1f, false}, Case{12.0f, 2.3f, true},
                        Case{12.0f, 2.5f, false}}) {
    CSoundSource* a = system_->GetPointSource(Vector3{c.distance, 0, 0}, 2);
    CSoundSource* b = system_->GetPointSource(Vector3{c.distance, 0, c.apart}, 2);
    EXPECT_EQ(a == b, c.shared) << c.distance << " m, " << c.apart << " m apart";
    system_->Update(0.0f);  // the borrowed sources go back
    system_->Update(0.0f);
  }
}

TEST_F(SoundSourcesTest, VoicesAreStolenFromTheFarthestLowerPrioritySourceWhoseCueStops) {
  system_->SetListener(Identity(), Vector3{0, 0, 0});
  std::vector<CSoundSource*> busy;
  for (int i = 0; i < 32; ++i) {
    CSoundSource* s = system_->Acquire3DSource(2);
    s->Place(Vector3{static_cast<float>(i + 1), 0, 0}, Vector3{0, 0, 0});
    ASSERT_TRUE(s->PlayCue(loop_)) << i;
    busy.push_back(s);
  }
  CSoundSource* important = system_->Acquire3DSource(0);
  important->Place(Vector3{1, 0, 1}, Vector3{0, 0, 0});
  engine_.ClearCalls();
  ASSERT_TRUE(important->PlayCue(shot_));
  EXPECT_EQ(busy.back()->Voice(), nullptr);  // the farthest, at 32 m
  EXPECT_NE(important->Voice(), nullptr);
  EXPECT_EQ(CallsWith("StopCue"), 1u);  // the robbed cue stops with its release
  EXPECT_EQ(CallsWith(" -1 0"), 1u);
  CSoundSource* low = system_->Acquire3DSource(2);
  EXPECT_FALSE(low->PlayCue(shot_));
  for (CSoundSource* s : busy) s->Release();
  important->Release();
  low->Release();
}

TEST_F(SoundSourcesTest, TwoDimensionalTakeoverSparesTheDefaultAndEffectSends) {
  std::vector<CSoundSource*> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(system_->Acquire2DSource(1));  // the default holds the fourth
  taken[0]->SetEffectSend(0);
  CSoundSource* over = system_->Acquire2DSource(1);
  EXPECT_EQ(over, taken[1]);
  EXPECT_NE(over, system_->Default2DSource());
  over->Release();
  for (CSoundSource* s : taken) s->Release();
}

TEST_F(SoundSourcesTest, HandlesFollowTheirCues) {
  CSoundHandle* handle = system_->PlayUICueTracked(Hash("weapons::ui"));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->CueLengthMs(), 200u);
  EXPECT_TRUE(handle->SetVariable("Volume_Fader", 1.5f));
  EXPECT_EQ(CallsWith("SetCueVariable 1 1 255 0 0.0 1.000"), 1u);
  system_->Update(0.25f);  // the engine ends the cue
  system_->Update(0.0f);   // and the frame step notices it
  EXPECT_EQ(handle->Cue(), nullptr);
  EXPECT_FALSE(handle->Stop(true));
  const uint32_t live = CSoundHandle::LiveHandles();
  handle->Release();
  EXPECT_EQ(CSoundHandle::LiveHandles(), live - 1);
  // A prepared handle plays later on its source.
  CSoundSource* source = system_->Acquire3DSource(1);
  CSoundHandle* prepared = PrepareSoundCue(system_, shot_, source);
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(engine_.PlayingCues(), 0);
  EXPECT_TRUE(prepared->Play());
  EXPECT_EQ(engine_.PlayingCues(), 1);
  EXPECT_TRUE(prepared->Stop(true));
  prepared->Release();
  source->Release();
  system_->StopAllCues();
  EXPECT_TRUE(system_->ActiveCues().empty());
}

TEST_F(SoundSourcesTest, CategoryFadesVariablesAndPauses) {
  EXPECT_TRUE(system_->SetCategoryVolume(1, 0.98f, 2.0f));
  EXPECT_FLOAT_EQ(system_->CategoryVolume(1), 0.98f);  // no fade for 0.02
  EXPECT_EQ(engine_.CategoryMillibels(1), LinearToMillibels(0.98f));
  ASSERT_TRUE(system_->SetCategoryVolume(2, 0.0f, 0.0f));
  ASSERT_TRUE(system_->SetCategoryVolume(2, 1.0f, 5.0f));
  for (int i = 0; i < 5; ++i) system_->Update(0.5f);
  EXPECT_EQ(engine_.CategoryMillibels(2), -602);
  EXPECT_FALSE(system_->SetCategoryVolume(6, 0.5f, 0.0f));
  EXPECT_TRUE(system_->SetCategoryVolume(5, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(system_->CategoryVolume(255), 0.5f);
  EXPECT_TRUE(system_->SetGlobalVariable(0, 12000));
  EXPECT_EQ(system_->Value(0), 10000);
  EXPECT_FALSE(system_->SetGlobalVariable(32, 5));
  // A paused category holds its cues.
  CSoundHandle* handle = system_->PlayUICueTracked(Hash("weapons::ui"));
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(system_->PauseCategory(2));
  system_->Update(1.0f);
  EXPECT_NE(handle->Cue(), nullptr);
  EXPECT_TRUE(system_->ResumeCategory(2));
  system_->Update(1.0f);
  system_->Update(0.0f);
  EXPECT_EQ(handle->Cue(), nullptr);
  handle->Release();
  EXPECT_FALSE(system_->PauseCategory(7));
}

TEST_F(SoundSourcesTest, EnvironmentsCrossFadeAsTheListenerCrossesTheMap) {
  EXPECT_FALSE(system_->SetEnvironment(26, true));
  // Two cells: "Hallway" (14) west of x = 0, "Cave" (10) east of it.
  SoundMapSourceCell west{14, {0, 1, 1, 1, 2, -1, 2, 3, -1, 3, 0, -1}};
  SoundMapSourceCell east{10, {1, 4, -1, 4, 5, -1, 5, 2, -1, 2, 1, 0}};
  const std::vector<uint8_t> file = BuildSoundMapFile({-10, -10, 0, -10, 0, 10, -10, 10, 10, -10, 10, 10}, {west, east});
  std::string why;
  ASSERT_TRUE(CLevelSoundMap::Get().Load(file.data(), file.size(), &why)) << why;
  system_->SetListener(At(-5, 0, 0), Vector3{0, 0, 0});
  for (int i = 0; i < 40; ++i) system_->Update(1.0f / 30.0f);
  EXPECT_EQ(system_->Environment(), 14);
  EXPECT_EQ(system_->CurrentReverb().room_hf, ReverbEnvironmentAt(14).parameters.room_hf);
  system_->SetListener(At(5, 0, 0), Vector3{0, 0, 0});
  float elapsed = 0.0f;
  int frames = 0;
  while (system_->CurrentReverb().decay_time != ReverbEnvironmentAt(10).parameters.decay_time && frames < 100) {
    system_->Update(0.1f);
    elapsed += 0.1f;
    ++frames;
  }
  EXPECT_EQ(system_->Environment(), 10);
  EXPECT_LE(elapsed, 1.15f);  // one frame to notice the cell, then 1.0 s
  EXPECT_GT(elapsed, 0.5f);
  EXPECT_EQ(system_->CurrentReverb().room_hf, ReverbEnvironmentAt(10).parameters.room_hf);
}

}  // namespace
