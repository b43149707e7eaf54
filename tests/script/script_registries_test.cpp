/*
 * Checks that expression classes can be found by the hash of their name and that two callback
 * names with one hash are told apart. The first name registered keeps the hash, a different second
 * name goes onto the clash list, and the report logs that list. The registries last as long as the
 * process, so clashes made here stay visible to other tests, which therefore skip names starting
 * with Clash::.
 */
#include "script/script_registries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/difficulty_trigger.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"

namespace {

bool Nothing(CScript*) { return false; }

// Two names of one hash (0x43FA325C).
constexpr const char* kKept = "Clash::M14591828";
constexpr const char* kRefused = "Clash::M40040200";

TEST(ScriptRegistriesTest, TheGamesExpressionClassesAreRegisteredByTheirNamesAfterLinking) {
  for (const char* name : {"CExpAnd", "CExpOr", "CExpNot", "CManualTrigger", "CDifficultyTrigger"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(FindExpressionFactory(CrcString(0, name)), nullptr);
    EXPECT_STREQ(ExpressionClassName(CrcString(0, name)), name);
  }
  EXPECT_EQ(FindExpressionFactory(CrcStringConst("CNoSuchTrigger")), nullptr);
  // No two of the program's own names share a hash.
  for (const std::string& clash : ScriptRegistryClashes()) EXPECT_EQ(clash.rfind("Clash::", 0), 0u) << clash;
}

TEST(ScriptRegistriesTest, ASecondNameOfOneHashIsRefusedAndReported) {
  // The rest proves nothing unless the two names really share a hash.
  ASSERT_EQ(CrcString(0, kKept), CrcString(0, kRefused));
  const uint32_t hash = RegisterScriptCallback(&Nothing, kKept);
  // The refused call returns the same hash, so its result does not reveal the refusal.
  EXPECT_EQ(RegisterScriptCallback(&Nothing, kRefused), hash);
  EXPECT_STREQ(FindScriptCallback(hash)->name, kKept);
  const auto& clashes = ScriptRegistryClashes();
  EXPECT_NE(std::find(clashes.begin(), clashes.end(), std::string(kKept) + " / " + kRefused), clashes.end());
  // The same name in another case is the same registration.
  const size_t before = clashes.size();
  RegisterScriptCallback(&Nothing, "clash::m14591828");
  EXPECT_EQ(ScriptRegistryClashes().size(), before);
  SetLogSink([](LogLevel, const char*, const std::string&) {});
  EXPECT_GE(ReportScriptRegistryClashes(), 1u);
  SetLogSink(nullptr);
}

}  // namespace
