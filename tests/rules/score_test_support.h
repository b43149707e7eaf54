#pragma once
// Shared pieces of the score keeper's tests: a keeper reset around each test
// with the game clock at a chosen time, units with a faction, a kind and a
// commanding player, and roster players.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "rules/score_keeper.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"

inline constexpr uint32_t kScoreAllies = CrcStringConst("Allies");
inline constexpr uint32_t kScoreAxis = CrcStringConst("Axis");

class ScoreKeeperTestBase : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  void Clear() {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.Reset();
    keeper.StartLevel();
    for (int32_t& weight : keeper.stat_weights) weight = 0;
    for (CFactionScore& record : keeper.factions) record.faction = 0;
    CScriptManager::Get().endedFlag = 0;
    for (CPlayerRecord* record : CPlayerManager::Get().records) delete record;
    CPlayerManager::Get().records.clear();
    CClock::GetGameClock().Init(0);
    units_.clear();
  }
  static void SetClock(float seconds) { CClock::GetGameClock().Init(static_cast<uint32_t>(seconds * 1000.0f)); }
  // A unit of the faction and kind, commanded by the player (-1: nobody).
  CCore* Unit(uint32_t faction, int32_t player, uint32_t kind = 2) {
    units_.push_back(std::make_unique<CCore>(0x1000u + static_cast<uint32_t>(units_.size()), nullptr));
    CCore* core = units_.back().get();
    core->faction = faction;
    core->player_id = player;
    core->control_kind = kind;
    return core;
  }
  static CPlayerRecord* Player(int32_t id, uint32_t faction) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = id;
    record->faction = faction;
    CPlayerManager::Get().records.push_back(record);
    return record;
  }
  // A hit logged at a time.
  void Hit(CCore* attacker, CCore* victim, float time, int32_t weapon = kWeaponBullet, bool kill = true) {
    SetClock(time);
    if (kill)
      CScoreKeeper::Get().RecordKill(attacker, victim, weapon);
    else
      CScoreKeeper::Get().RecordIncapacitation(attacker, victim, weapon);
  }

  std::vector<std::unique_ptr<CCore>> units_;
};
