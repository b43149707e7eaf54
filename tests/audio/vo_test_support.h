#pragma once
// Shared pieces of the voice-over tests: a fixture with an empty AI manager,
// the message dispatcher running and the voice-over tables emptied before
// and after each test, and named soldiers recruited into fire teams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "audio/vo_manager.h"
#include "characters/soldier.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/messages/message_dispatcher.h"
#include "core/text/crc_string.h"
#include "rules/faction_manager.h"
#include "world/core.h"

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
  // team's next free slot: 4, 3, 2, 1, 0): an AI soldier on a soldier
  // character, with a core that holds it, as the level builds them.
  CAISoldier& Recruit(const char* name, uint32_t team, uint32_t faction = 0) {
    recruits_.push_back(std::make_unique<Recruited>());
    Recruited& recruit = *recruits_.back();
    CAISoldier& soldier = recruit.soldier;
    recruit.body.unit_kind = kUnitSoldier;
    soldier.SetUnit(&recruit.body);
    soldier.Init(0);
    recruit.core = std::make_unique<CCore>(static_cast<uint32_t>(recruits_.size()), &soldier);
    soldier.core = recruit.core.get();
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

 private:
  struct Recruited {
    ~Recruited() { soldier.SetUnit(nullptr); }
    CSoldier body;
    CAISoldier soldier;
    std::unique_ptr<CCore> core;
  };
  std::vector<std::unique_ptr<Recruited>> recruits_;
};
