/*
 * Checks the process-wide table that maps hashed action names to context gates and input handlers.
 * The tests read its contents and order, look entries up through Find and the narrower FindGate,
 * and then try to register a name twice. They share one registry and never reset it, so the last
 * test must leave the count as it found it.
 */
#include "input/input_action_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "core/text/crc_string.h"

namespace {

TEST(InputActionRegistry, HoldsTheGatesAndHandlersBeforeTheEntryRuns) {
  const CInputActionRegistry& registry = CInputActionRegistry::Get();
  ASSERT_EQ(registry.Count(), static_cast<size_t>(kInputActionCount));
  std::set<uint32_t> hashes;
  int gates = 0;
  for (const InputActionEntry& entry : registry.Entries()) {
    hashes.insert(entry.name_hash);
    gates += entry.kind == InputActionEntry::kGate;
  }
  // The set drops duplicates, so a full-sized set proves that no two names share a hash.
  EXPECT_EQ(hashes.size(), static_cast<size_t>(kInputActionCount));
  EXPECT_EQ(gates, 14);
  EXPECT_EQ(registry.Entries().front().name_hash, CrcString(0, "Action"));
  EXPECT_EQ(registry.Entries()[14].name_hash, CrcString(0, "InputActionSetInputMap"));
  EXPECT_EQ(registry.Entries().back().name_hash, CrcString(0, "InputActionReplayRadarSelect"));
}

TEST(InputActionRegistry, GatesAreFoundByNameWithoutRegardToCaseAndHandlersAreNotGates) {
  const CInputActionRegistry& registry = CInputActionRegistry::Get();
  EXPECT_NE(registry.FindGate(CrcString(0, "teamaction")), nullptr);
  // A handler's name gives null here although Find knows it, so a handler cannot be bound as a
  // gate.
  EXPECT_EQ(registry.FindGate(CrcString(0, "InputActionTeamMoveOrder")), nullptr);
  EXPECT_NE(registry.Find(CrcString(0, "InputActionTeamMoveOrder")), nullptr);
  EXPECT_EQ(registry.FindGate(CrcString(0, "NoSuchGate")), nullptr);
}

TEST(InputActionRegistry, TheFirstRegistrationOfANameIsKept) {
  CInputActionRegistry& registry = CInputActionRegistry::Get();
  const InputActionEntry* before = registry.Find(CrcString(0, "TeamAction"));
  ASSERT_NE(before, nullptr);
  const InputContextGate original = before->gate;
  InputActionEntry again;
  again.kind = InputActionEntry::kHandler;
  // Hashing ignores case, so this collides with "TeamAction", and Insert must return the existing
  // gate entry instead of the handler offered.
  again.name_hash = CrcString(0, "TEAMACTION");
  const InputActionEntry& kept = registry.Insert(again);
  EXPECT_EQ(kept.kind, InputActionEntry::kGate);
  EXPECT_EQ(kept.gate, original);
  RegisterInputActions();  // every later run of the block adds nothing
  EXPECT_EQ(registry.Count(), static_cast<size_t>(kInputActionCount));
}

}  // namespace
