#pragma once
// A fixture for the HUD's tests over units without a level: the "Allies"
// faction with Alpha and Bravo as its fire teams (squad interface on), the
// local player of that faction, and soldiers on spawned cores of their own,
// known to the spawn manager and the core registry, in AI teams when asked.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_test_support.h"
#include "ai/core_registry.h"
#include "ai/threat_list.h"
#include "hud/contact_tracker.h"
#include "input/order_cursors.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

class HUDUnitsTest : public AITest {
 protected:
  static constexpr uint32_t kAllies = CrcStringConst("Allies");
  static constexpr uint32_t kAlpha = CrcStringConst("Alpha");
  static constexpr uint32_t kBravo = CrcStringConst("Bravo");

  void SetUp() override {
    AITest::SetUp();
    CCoreRegistry::Reset();
    CFactionManager::Get().Reset();
    CPlayerManager::Get().Reset();
    const uint32_t teams[kFireTeams] = {kAlpha, kBravo, 0, 0, 0};
    CFactionManager::Get().CreateFaction(kAllies, CList<uint32_t>{}, 0xFF00FF00u, teams, 0, 0, 0, true);
    player_ = new CPlayerRecord(CPlayerRecord::Blank{});
    player_->player_id = 0;
    player_->faction = kAllies;
    CPlayerManager::Get().records.push_back(player_);
    CPlayerManager::Get().current_faction = kAllies;
    CContactTracker::Get().Clear();
  }
  void TearDown() override {
    CContactTracker::Get().Clear();
    // The table of live cores held only this test's cores.
    CCoreRegistry::Reset();
    for (auto& core : cores_) {
      CSpawnManager::Get().RemoveCore(core.get());
      core->ForgetLiveIndex();
    }
    cores_.clear();
    CPlayerManager::Get().Reset();
    CFactionManager::Get().Reset();
    // A change of controlled unit parks the command cursor; the level
    // teardown a test has not run would put it back, so a level entered by
    // a later test starts with the cursor off.
    CCommandCursor::Get().ResetLevelState();
    AITest::TearDown();
  }
  // A soldier on a spawned core of its own, in the team when one is named
  // (the first soldier of a team leads it).
  CCore* Unit(uint32_t id, const Vector3& at, uint32_t team = 0) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(at);
    soldier.GetUnit()->faction_hash = kAllies;
    if (team != 0) {
      soldier.InitSoldier(0, 0);
      CAIManager::Get().AddSoldierToTeam(&soldier, team, true, false, true);
    }
    cores_.push_back(std::make_unique<CCore>(id, &soldier));
    CCore* core = cores_.back().get();
    soldier.core = core;
    core->spawn_state = CCore::kSpawned;
    core->control_kind = kCoreControlSoldier;
    CSpawnManager::Get().AddCore(core);
    core->SetLiveTableIndex(CCoreRegistry::Add(core));
    return core;
  }
  // The same, commanded by the local player.
  CCore* OwnUnit(uint32_t id, const Vector3& at, uint32_t team) {
    CCore* core = Unit(id, at, team);
    core->player_id = player_->player_id;
    player_->unit_ids.push_back(id);
    return core;
  }
  static CAISoldier* Soldier(CCore* core) { return static_cast<CAISoldier*>(core->GetAIActor()); }
  // The observer's threat list holds the target as a current sighting (or
  // as a lost one).
  static void Sees(CCore* observer, CCore* target, bool lost = false) {
    CAIThreatEntry entry;
    entry.Init(observer, target);
    if (lost) entry.flags |= kThreatLost;
    observer->GetAIActor()->threat_list.Add(entry);
  }

  CPlayerRecord* player_ = nullptr;
  std::vector<std::unique_ptr<CCore>> cores_;
};
