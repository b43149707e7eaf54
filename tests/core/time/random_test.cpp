/*
 * Checks the linear congruential generator CRandom and CGameRandom, which holds eight of them
 * numbered from 1. The CRandom tests work the step backwards to choose the exact value a draw
 * sees, so scaling and rounding can be tested at their edges. The CGameRandom tests keep
 * generators 1 to 4, the logic ones, apart from 5 to 8, used for presentation: the checksum and
 * the snapshot cover the first group, while the recording words carry all eight.
 */
#include "core/time/random.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/game_random.h"

namespace {

// The state that, advanced once, becomes `next`: inverts the step so that a
// test can choose the value a draw sees.
uint32_t StateBefore(uint32_t next) {
  // 1664525 is odd, so it has an inverse modulo 2^32 (Newton iteration).
  uint32_t inverse = CRandom::kMultiplier;
  // An odd number times itself is 1 modulo 8, so the start value is right in its low 3 bits. Each
  // round doubles that: 6, 12, 24, then 48, past the 32 needed.
  for (int i = 0; i < 5; ++i) inverse *= 2u - CRandom::kMultiplier * inverse;
  // The step multiplies and then adds, so the addition is undone first; unsigned wraparound keeps
  // this exact modulo 2^32.
  return (next - CRandom::kIncrement) * inverse;
}

CRandom Before(uint32_t next) { return CRandom(StateBefore(next)); }

TEST(Random, SequenceFromZero) {
  CRandom random;
  // From state 0 the product vanishes, so the first draw is the increment itself.
  EXPECT_EQ(random.NextU32(), 1013904223u);
  EXPECT_EQ(random.NextU32(), 1196435762u);
  EXPECT_EQ(random.NextU32(), 3519870697u);
  EXPECT_EQ(random.GetState(), 3519870697u);
}

TEST(Random, StateCanBeSetAndResumed) {
  CRandom a;
  a.NextU32();
  a.NextU32();
  CRandom b;
  // The state is all a generator needs to carry on the sequence, and it equals the last value
  // drawn.
  b.SetState(a.GetState());
  EXPECT_EQ(a.NextU32(), b.NextU32());
  EXPECT_EQ(Before(1234u).NextU32(), 1234u);
}

TEST(Random, NextBelow) {
  // The draw is scaled by the bound over 2^32, not reduced by remainder: half of 2^32 gives 5,
  // where a remainder would give 8.
  CRandom r = Before(0x80000000u);
  EXPECT_EQ(r.NextBelow(10), 5u);
  EXPECT_EQ(Before(0xFFFFFFFFu).NextBelow(10), 9u);
  EXPECT_EQ(Before(0).NextBelow(10), 0u);
  CRandom one(99);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(one.NextBelow(1), 0u);
  CRandom zero;
  EXPECT_EQ(zero.NextBelow(0), 0u);
  EXPECT_EQ(zero.GetState(), 1013904223u);  // still advanced
}

TEST(Random, Floats) {
  struct Case {
    uint32_t state;
    float unit;
    float signed_unit;
  };
  // The unit value is the state over 2^32, and the signed one is twice that minus 1: 0x40000000
  // gives 0.25 and -0.5. Since 1.0 can come out, callers must not treat the top as excluded.
  const Case cases[] = {
      {0u, 0.0f, -1.0f},
      {0x80000000u, 0.5f, 0.0f},
      {0x40000000u, 0.25f, -0.5f},
      // Just below 2^32 rounds up to the top of the range.
      {0xFFFFFFFFu, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Before(c.state).NextFloat(), c.unit) << c.state;
    EXPECT_EQ(Before(c.state).NextSignedFloat(), c.signed_unit) << c.state;
  }
  // Rounded once from the exact product: the largest state below 1.0.
  EXPECT_EQ(Before(0xFFFFFF7Fu).NextFloat(), 0.99999994f);
}

TEST(GameRandom, InstanceStartsAtZero) {
  CGameRandom& game = CGameRandom::Get();
  EXPECT_EQ(&game, &CGameRandom::Get());
  // A new object is used for the zero checks because the shared instance may already have been
  // drawn from.
  const CGameRandom fresh;
  EXPECT_EQ(fresh.GetSeed(), 0u);
  for (int n = 1; n <= CGameRandom::kGeneratorCount; ++n) {
    EXPECT_EQ(fresh.Generator(n).GetState(), 0u);
  }
}

TEST(GameRandom, SeedAllStartsEveryGeneratorAlike) {
  CGameRandom game;
  game.SetSeed(7);
  game.SeedAll();
  // Four equal states cancel under XOR, so the checksum is 0 right after seeding, whatever the
  // seed.
  EXPECT_EQ(game.GetChecksum(), 0u);
  CRandom reference(7);
  for (int draw = 0; draw < 4; ++draw) {
    const uint32_t expected = reference.NextU32();
    for (int n = 1; n <= CGameRandom::kGeneratorCount; ++n) {
      EXPECT_EQ(game.Generator(n).NextU32(), expected) << "generator " << n;
    }
  }
}

TEST(GameRandom, GeneratorsAreIndependent) {
  CGameRandom game;
  game.SetSeed(42);
  game.SeedAll();
  const uint32_t checksum = game.GetChecksum();
  // Presentation draws leave the logic generators and the checksum alone.
  for (int n = CGameRandom::kLogicGeneratorCount + 1; n <= CGameRandom::kGeneratorCount; ++n) {
    game.Generator(n).NextU32();
  }
  EXPECT_EQ(game.GetChecksum(), checksum);
  for (int n = 1; n <= CGameRandom::kLogicGeneratorCount; ++n) {
    EXPECT_EQ(game.Generator(n).GetState(), 42u);
  }
  // A logic draw changes the checksum and only its own generator.
  game.Generator(CGameRandom::kAI).NextU32();
  // The three untouched 42s leave 42 under XOR, which the new AI state does not cancel.
  EXPECT_NE(game.GetChecksum(), checksum);
  EXPECT_EQ(game.Generator(CGameRandom::kScripts).GetState(), 42u);
  EXPECT_EQ(game.Generator(CGameRandom::kWorld).GetState(), 42u);
  EXPECT_EQ(game.GetSeed(), 42u);
}

TEST(GameRandom, ClearAndChecksum) {
  CGameRandom game;
  game.SetSeed(5);
  for (int n = 1; n <= 8; ++n) game.Generator(n).SetState(uint32_t(n) << 4);
  // The first three terms cancel, leaving 0x40; including generators 5 to 8 would give 0x80.
  EXPECT_EQ(game.GetChecksum(), 0x10u ^ 0x20u ^ 0x30u ^ 0x40u);
  game.ClearGenerators();
  EXPECT_EQ(game.GetChecksum(), 0u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(game.Generator(n).GetState(), 0u);
  EXPECT_EQ(game.GetSeed(), 5u);
}

TEST(GameRandom, OutOfRangeNumberNeverTouchesLogic) {
  CGameRandom game;
  game.Generator(0).SetState(11);
  game.Generator(9).SetState(12);
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(game.Generator(n).GetState(), 0u);
  // Both 0 and 9 lead to generator 8, so the later write, 12, is what remains.
  EXPECT_EQ(game.Generator(8).GetState(), 12u);
}

TEST(GameRandom, RecordingWordsUseTheStoredOrder) {
  CGameRandom game;
  for (int n = 1; n <= 8; ++n) game.Generator(n).SetState(uint32_t(n));
  const CGameRandom::RecordingWords words = game.GetRecordingWords();
  // Each state equals its generator's number, so the words spell out the order: generator 5 first,
  // then 1. Reading and writing must agree on it, or states would land in the wrong generators.
  const CGameRandom::RecordingWords expected = {5, 1, 6, 7, 2, 3, 4, 8};
  EXPECT_EQ(words, expected);

  CGameRandom restored;
  restored.SetRecordingWords(words);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(restored.Generator(n).GetState(), uint32_t(n));
}

TEST(GameRandom, SnapshotCarriesSeedAndLogicGeneratorsOnly) {
  CGameRandom game;
  game.SetSeed(100);
  for (int n = 1; n <= 8; ++n) game.Generator(n).SetState(uint32_t(100 + n));
  const CGameRandom::SnapshotWords words = game.GetSnapshotWords();
  // The seed comes first, followed by generators 1 to 4.
  const CGameRandom::SnapshotWords expected = {100, 101, 102, 103, 104};
  EXPECT_EQ(words, expected);

  CGameRandom loaded;
  // Distinct starting states show which generators the load replaces: 5 to 8 must still hold 905
  // to 908.
  for (int n = 1; n <= 8; ++n) loaded.Generator(n).SetState(uint32_t(900 + n));
  loaded.SetSnapshotWords(words);
  EXPECT_EQ(loaded.GetSeed(), 100u);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(loaded.Generator(n).GetState(), uint32_t(100 + n));
  for (int n = 5; n <= 8; ++n) EXPECT_EQ(loaded.Generator(n).GetState(), uint32_t(900 + n));
}

}  // namespace
