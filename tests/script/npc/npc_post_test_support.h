#pragma once
// Shared pieces of the post and movement behaviour tests: a level with an
// action table, waypoint paths and named points, and a unit the behaviours
// drive.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "script/npc/script_fire_requests.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"

class NPCPostTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
    ResetScriptFireRecord();
  }
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    ResetScriptFireRecord();
    UnitScriptTest::TearDown();
  }

  static void AddPath(const char* name, std::initializer_list<Vector3> points) {
    CWaypointPath path;
    path.name_hash = CrcString(0, name);
    for (const Vector3& point : points) {
      CWaypoint waypoint;
      waypoint.position = point;
      waypoint.direction = Vector3{1.0f, 0.0f, 0.0f};
      path.waypoints.push_back(waypoint);
      path.links.emplace_back();
    }
    CScriptManager::Get().AddPath(std::move(path));
  }
  static void AddPoint(const char* name, const Vector3& at) {
    Matrix44 matrix{};
    matrix.m[0] = 1.0f;
    matrix.m[12] = at.x;
    matrix.m[13] = at.y;
    matrix.m[14] = at.z;
    CScriptManager::Get().AddNamedPoint(matrix, CrcString(0, name));
  }
  // A soldier unit with an NPC script at the point.
  CCore* AddSoldier(const char* name, const Vector3& at) {
    CCore* core = AddUnit(name, "CNPCScript");
    units_.back()->SetPosition(at);
    return core;
  }
  // The unit's actions finished and taken off its lists, as when they end
  // on their own and the actor's update lets them go.
  static void Idle(CCore* core) {
    CAIActor* actor = core->GetAIActor();
    actor->CancelActions(false, nullptr, false, 0, 0);
    for (int list = 0; list < CAIActor::kListCount; ++list)
      while (actor->List(list).Head() != nullptr) actor->PopAction(list);
  }
  // Steps the script manager for the seconds in steps of a tenth.
  static void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.1f) Step(0.1f);
  }
};

// A behaviour read from parameter lines, as the record loader reads it.
template <class Behaviour>
Behaviour* ReadBehaviour(const char* name, std::initializer_list<std::pair<const char*, const char*>> params) {
  Behaviour* behaviour = NewBehaviour<Behaviour>(name);
  for (const auto& [key, value] : params) static_cast<CScript*>(behaviour)->ReadParam(key, value);
  return behaviour;
}
