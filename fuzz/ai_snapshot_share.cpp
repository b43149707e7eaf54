// Reads untrusted bytes as the AI's share of a snapshot, in the order the
// snapshot holds it: the AI manager's pass 1 (the team table and the action
// table's slots), its pass 3, the teams' and the soldier's reference passes,
// the manager's pass 5, then the teams' and the soldier's value passes. The
// scene is the same on every run: ids on from a fresh start, the soldier's
// unit (id 2) and the soldier (id 3), no team. A read that is accepted is
// played for a few AI frames; a refused one leaves the scene's objects as
// they were. Everything is freed again afterwards, so leaks show.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/near_shot_list.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

namespace {

std::vector<CAITeam*> LiveTeams() {
  std::vector<CAITeam*> teams;
  const CTeamTable& table = CAIManager::Get().team_table;
  for (int index = 0; index < CTeamTable::kSlots; ++index)
    if (CAITeam* team = table.TeamAt(index)) teams.push_back(team);
  return teams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIManager& ai = CAIManager::Get();
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    soldier.Init(0);

    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), size, false);
    bool read = ai.Serialize(stream, 1) && ai.Serialize(stream, 3);
    for (CAITeam* team : LiveTeams()) read = read && team->SerializeActor(stream, 3);
    read = read && soldier.SerializeActor(stream, 3) && ai.Serialize(stream, 5);
    for (CAITeam* team : LiveTeams()) read = read && team->SerializeActor(stream, 5);
    read = read && soldier.SerializeActor(stream, 5);
    TakeAILoadFault();
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    // The scene's own objects are there as they were; what the read made
    // are the teams of the table.
    if (CSerializable::FirstObject() != &unit || CSerializable::NextObject(&unit) != &soldier ||
        CNearShotList::Get().Count() != 1) {
      __builtin_trap();
    }
    if (read) {
      for (int frame = 0; frame < 3; ++frame) {
        table.Step();
        for (CAITeam* team : LiveTeams()) {
          team->ClearStrengthChange();
          team->Update(0.033f);
          team->ApplyStrengthChange();
        }
        soldier.Update(0.033f);
        (void)ai.ComputeChecksum();
      }
    }
    // The soldier and the teams let go of what they hold before they go.
    for (int list = 0; list < CAIActor::kListCount; ++list) soldier.List(list).Clear();
    for (CAITeam* team : LiveTeams()) {
      team->members.Clear();
      team->leader = nullptr;
      for (int list = 0; list < CAIActor::kListCount; ++list) team->List(list).Clear();
    }
    ai.TeardownLevel();
    soldier.team_handle = 0;
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return 0;
}
