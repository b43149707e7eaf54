/*
 * Seeds, clears, saves and restores the generators' states by number; nothing here draws a random
 * value.
 */
#include "core/time/game_random.h"

CGameRandom& CGameRandom::Get() {
  static CGameRandom instance;
  return instance;
}

void CGameRandom::ClearGenerators() {
  for (CRandom& generator : generators_) generator.SetState(0);
}

void CGameRandom::SeedAll() {
  for (CRandom& generator : generators_) generator.SetState(seed_);
}

uint32_t CGameRandom::GetChecksum() const {
  uint32_t checksum = 0;
  for (int number = 1; number <= kLogicGeneratorCount; ++number) {
    // Equal states cancel in pairs, so the checksum is 0 right after SeedAll, whatever the seed.
    checksum ^= Generator(number).GetState();
  }
  return checksum;
}

CGameRandom::SnapshotWords CGameRandom::GetSnapshotWords() const {
  SnapshotWords words{};
  words[0] = seed_;
  for (int number = 1; number <= kLogicGeneratorCount; ++number) {
    // The seed takes word 0, so a generator's number is also its word index.
    words[number] = Generator(number).GetState();
  }
  return words;
}

void CGameRandom::SetSnapshotWords(const SnapshotWords& words) {
  seed_ = words[0];
  for (int number = 1; number <= kLogicGeneratorCount; ++number) {
    Generator(number).SetState(words[number]);
  }
}

CGameRandom::RecordingWords CGameRandom::GetRecordingWords() const {
  RecordingWords words{};
  // Word 0 holds generator 5, word 1 generator 1; SetRecordingWords must walk the same table.
  for (int i = 0; i < kGeneratorCount; ++i) words[i] = Generator(kRecordingOrder[i]).GetState();
  return words;
}

void CGameRandom::SetRecordingWords(const RecordingWords& words) {
  for (int i = 0; i < kGeneratorCount; ++i) Generator(kRecordingOrder[i]).SetState(words[i]);
}
