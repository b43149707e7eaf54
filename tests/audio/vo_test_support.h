#pragma once
// Shared pieces of the voice-over tests: a fixture with an empty AI manager,
// the message dispatcher running and the voice-over tables emptied before
// and after each test, and named soldiers recruited into fire teams.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "audio/vo_manager.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/messages/message_dispatcher.h"
#include "core/text/crc_string.h"
#include "rules/faction_manager.h"

class VOTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InitMessageDispatcher();
    CFactionManager::Get().Reset();
    Manager().Reset();
    Manager().flags = 0;
  }
  void TearDown() override {
    Manager().Reset();
    Manager().flags = 0;
    CMessageDispatcher::Get().Shutdown();
    AITest::TearDown();
    CFactionManager::Get().Reset();
  }

  static CVOManager& Manager() { return CVOManager::Get(); }

  // A soldier named `name` put into the team as the level's units are (the
  // team's next free slot: 4, 3, 2, 1, 0).
  CAISoldier& Recruit(const char* name, uint32_t team, uint32_t faction = 0) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->faction_hash = faction;
    soldier.InitSoldier(0, 0);
    soldier.name_hash = CrcString(0, name);
    CAIManager::Get().AddSoldierToTeam(&soldier, team, true, false, true);
    return soldier;
  }

  static bool Load(const std::string& text) { return Manager().LoadFromText(text, "VOAI.csv"); }
  // Delivers the messages posted so far.
  static void Deliver() {
    CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
    dispatcher.Update(dispatcher.Now() + 1);
  }
};
