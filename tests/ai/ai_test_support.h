#pragma once
// Shared pieces of the AI tests: a fixture that gives each test an empty
// action table and AI manager and tears both down again, soldiers standing
// on their own units, and a probe action class that counts its calls.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "core/math/math_types.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

// A soldier on its own unit, initialised (active) on side 0.
struct TestSoldier {
  TestSoldier() {
    soldier.SetUnit(&unit);
    soldier.Init(0);
  }
  CGameObject unit;
  CAISoldier soldier;
};

// An action class of the kind given, not registered, that counts what the
// life cycle asks of it. `finish_on_update` ends it on its next update.
template <int Kind>
class TProbeAction final : public TAIAction<TProbeAction<Kind>, CAIActionRequest, Kind> {
  using Base = TAIAction<TProbeAction<Kind>, CAIActionRequest, Kind>;

 public:
  static constexpr const char* kClassName = "TestProbeAction";

  bool Start() override {
    ++starts;
    return start_answer && CAIAction::Start();
  }
  bool Update(float dt) override {
    ++updates;
    if (!CAIAction::Update(dt)) return false;
    if (finish_on_update) this->Finish(kFinishNormal);
    return true;
  }
  bool Finish(int interrupted) override {
    ++finishes;
    last_finish = interrupted;
    return CAIAction::Finish(interrupted);
  }
  void Suspend() override {
    ++suspends;
    CAIAction::Suspend();
  }
  void Resume() override {
    ++resumes;
    CAIAction::Resume();
  }
  void OnView(const VornCamera* view) override {
    ++views;
    last_view = view;
  }
  void OnChildFinished(CAIAction*, int interrupted) override {
    ++children_finished;
    last_child_finish = interrupted;
  }

  int starts = 0;
  int updates = 0;
  int finishes = 0;
  int suspends = 0;
  int resumes = 0;
  int children_finished = 0;
  int last_finish = -1;
  int last_child_finish = -1;
  int views = 0;
  const VornCamera* last_view = nullptr;
  bool start_answer = true;
  bool finish_on_update = false;
};
using ProbeAction = TProbeAction<97>;

class AITest : public ::testing::Test {
 protected:
  void SetUp() override {
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
  }
  void TearDown() override {
    if (squad_ != nullptr) squad_->team_handles.Clear();
    members_.clear();
    soldiers_.clear();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    squad_.reset();
  }

  CAIActionManager& Table() { return CAIActionManager::Get(); }
  CAISoldier& NewSoldier() {
    soldiers_.push_back(std::make_unique<TestSoldier>());
    return soldiers_.back()->soldier;
  }
  // A fire team `name` with its buddy teams in the "Allies" squad, a member
  // in each slot (joined in the order given) standing at its point; slot 4
  // leads.
  CAITeam* TeamAt(const std::vector<std::pair<int32_t, Vector3>>& members,
                  uint32_t name = CrcStringConst("Alpha")) {
    squad_ = std::make_unique<CAISquad>(CrcStringConst("Allies"));
    CAITeam* team =
        CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), squad_.get());
    AddMembersAt(team, members);
    return team;
  }
  // New soldiers joined to the team in the slots given (slot 4 leads),
  // each standing at its point.
  void AddMembersAt(CAITeam* team, const std::vector<std::pair<int32_t, Vector3>>& members) {
    for (const auto& [slot, at] : members) {
      CAISoldier& soldier = NewSoldier();
      soldier.fire_team_slot = slot;
      soldier.GetUnit()->SetPosition(at);
      team->AddMember(&soldier, slot == 4);
      members_.push_back(&soldier);
    }
  }
  // The same with slot s standing at (s, 0, 0).
  CAITeam* TeamInSlots(uint32_t name, std::initializer_list<int32_t> slots) {
    std::vector<std::pair<int32_t, Vector3>> members;
    for (int32_t slot : slots) members.emplace_back(slot, Vector3{static_cast<float>(slot), 0.0f, 0.0f});
    return TeamAt(members, name);
  }
  // The team member in the slot, or null.
  CAISoldier* Member(int32_t slot) {
    for (CAISoldier* soldier : members_)
      if (soldier->fire_team_slot == slot) return soldier;
    return nullptr;
  }
  // Queues a probe action for the actor; `local` makes it a local one.
  template <class Probe = ProbeAction>
  Probe* QueueProbe(CAIActor& owner, CAIActionHandle* handle = nullptr, bool local = false) {
    CAIActionRequest request(&owner);
    request.local = local;
    const CAIActionHandle h = Probe::Queue(request);
    if (handle != nullptr) *handle = h;
    return static_cast<Probe*>(Table().Find(h));
  }

  std::vector<std::unique_ptr<TestSoldier>> soldiers_;
  std::unique_ptr<CAISquad> squad_;
  std::vector<CAISoldier*> members_;
};

// The first `bits` bits of `source` in a stream that ends exactly there; a
// reader starts at `*start`.
inline std::unique_ptr<CBitBuffer> TruncatedStream(CBitBuffer& source, uint32_t bits, uint32_t* start) {
  const uint32_t pad = (8u - bits % 8u) % 8u;
  auto out = std::make_unique<CBitBuffer>((pad + bits) / 8u);
  for (uint32_t i = 0; i < pad; ++i) out->WriteBits(0, 1);
  EXPECT_TRUE(source.SetPosition(0));
  for (uint32_t i = 0; i < bits; ++i) out->WriteBits(source.ReadBits(1), 1);
  *start = pad;
  return out;
}
