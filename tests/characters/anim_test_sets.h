#pragma once
// Small animation sets for the tests, made from text as the sample data is,
// and listed in the store; the fixture builds the page cache and empties the
// store and the cache afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "content/sample_animation.h"
#include "core/debug/log.h"

inline const char* kTestSkeleton =
    "bone root - 0 0 0\n"
    "bone hips root 0 1 0\n"
    "bone arm hips 0.2 0.3 0\n";

// Three clips: a still one (no keys), a swinging one with an event and a
// walking one whose root travels 1.0 forward and turns by 0.5.
inline const char* kTestClips =
    "clip still 1.0 2\n"
    "clip swing 2.0 5\n"
    "turn arm z 0.5\n"
    "event Grenade_Toss 0.5\n"
    "event Step 0.25\n"
    "clip walk 1.0 5\n"
    "move hips z 0 1.0\n"
    "bend hips y 0 0.5\n";

inline SampleAnimSet MakeTestSet(const std::string& name = "testset", const std::string& clips = kTestClips) {
  SampleAnimSet set;
  set.name = name;
  std::string error;
  EXPECT_TRUE(ParseSampleSkeleton(kTestSkeleton, "skeleton", &set, &error)) << error;
  EXPECT_TRUE(ParseSampleClips(clips, "clips", &set, &error)) << error;
  return set;
}

class AnimStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CAnimPageCache::Get().Construct();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char*, const std::string& text) { log_.push_back(text); });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    ReleaseAnimSets();
    CAnimPageCache::Get().Shutdown();
  }
  // Builds the set's image (kept by the fixture) and lists it.
  AnimSet* AddSet(const SampleAnimSet& source) {
    images_.emplace_back();
    std::string error;
    EXPECT_TRUE(BuildSampleAnimSetImage(source, &images_.back(), &error)) << error;
    return AddAnimSetImage(images_.back().data(), images_.back().size(), "test.pak");
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::vector<uint8_t>> images_;
  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Info;
};
