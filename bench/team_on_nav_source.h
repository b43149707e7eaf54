#pragma once
// A fire team of soldiers on their own units, outside any level, on a
// navigation world compiled from its source text: the AI tuning at its
// defaults, an empty physics level, a fresh action table, the team in a
// squad of its own. Everything goes again at the end.
#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "placed_ai_soldier.h"

class TeamOnNavSource {
 public:
  struct Member {
    Vector3 at;
    int32_t slot;
  };
  // The first member leads.
  TeamOnNavSource(const char* nav_source, const std::vector<Member>& members) {
    SetLogLevel(LogLevel::Off);
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    CPhysicsManager::Get().ShutdownLevel();
    CPhysicsManager::Get().InitLevel();
    CNavWorld::Reset(CNavWorld::Get());
    std::vector<uint8_t> bytes;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    CompileNavSource(nav_source, "bench", &bytes, &outlines, &error);
    CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size());
    CNavWorld::BuildLevelData(CNavWorld::Get());
    CAIActionManager::Get().ResetForLevel();
    squad_ = std::make_unique<CAISquad>(CrcString(0, "Allies"));
    const uint32_t name = CrcString(0, "Alpha");
    team_ = CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), squad_.get());
    for (const Member& member : members) {
      placed_.push_back(std::make_unique<PlacedAISoldier>());
      PlacedAISoldier& p = *placed_.back();
      p.unit.SetPosition(member.at);
      p.soldier.fire_team_slot = member.slot;
      team_->AddMember(&p.soldier, placed_.size() == 1);
    }
  }
  ~TeamOnNavSource() {
    squad_->team_handles.Clear();
    CAIManager::Get().TeardownLevel();
    placed_.clear();
    squad_.reset();
    CAIActionManager::Get().Teardown();
    CAIActionManager::Get().ResetForLevel();
    CNavWorld::Reset(CNavWorld::Get());
    CPhysicsManager::Get().ShutdownLevel();
  }
  TeamOnNavSource(const TeamOnNavSource&) = delete;
  TeamOnNavSource& operator=(const TeamOnNavSource&) = delete;
  CAITeam* Team() const { return team_; }

 private:
  std::unique_ptr<CAISquad> squad_;
  CAITeam* team_ = nullptr;
  std::vector<std::unique_ptr<PlacedAISoldier>> placed_;
};
