/*
 * Loads control zones from level data, places their points on the nodes of waypoint paths and
 * periodically counts soldiers by side at those points. ReadChunk appends zones whose points still
 * lie at the origin; InitZones then gives them positions through BuildGraph. Census needs those
 * positions, since CountSoldier picks among points by distance. Each census starts from zeroed
 * counts, so a count describes one moment and not a running total.
 */
#include "script/npc/control_zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_graph.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/level/level_object_file.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/world_services.h"

namespace {

// A count slot: its first byte as a signed number; 0 or less is none.
int32_t ZoneCount(const uint8_t* p) {
  // Going through int8_t limits a count to 127: a first byte of 0x05 gives 5, while 0x80 becomes
  // -128 and so gives 0.
  const int32_t n = static_cast<int8_t>(p[0]);
  return n > 0 ? n : 0;
}

float ZoneDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  const float sum = dx * dx + dy * dy + dz * dz;
  return std::sqrt(sum);
}

}  // namespace

bool CControlPoint::ListsRegion(uint32_t region) const {
  return std::find(regions.begin(), regions.end(), region) != regions.end();
}

void CControlZone::BuildGraph() {
  const CWaypointPath* path = CScriptManager::Get().FindPath(pathName);
  // A zone that has its graph is left alone on a second call, while one whose path was not found
  // can be tried again later.
  if (hasGraph || path == nullptr) return;
  CNavGraph graph;
  CList<NavWaypointNode> map;
  CNavGraph::AddWaypointPath(&graph, path, map);
  hasGraph = true;
  graphNodes = 0;
  // Each node finds the first waypoint at exactly its position; the point
  // with that waypoint's index (the first point for none or index 0) takes
  // the node and its position. A node past the last point is skipped.
  for (const uint16_t node : graph.nodes) {
    ++graphNodes;
    const CNavGraphPoint* nav_point = CNavGraph::NodePoint(node);
    if (nav_point == nullptr) continue;
    const Vector3 at = nav_point->position;
    int32_t index = -1;
    for (int32_t i = 0; i < path->WaypointCount(); ++i) {
      const Vector3& w = path->waypoints[static_cast<size_t>(i)].position;
      // The search stops at the first match: if waypoints 1 and 3 share a position, a node there
      // goes to point 1.
      if (w.x == at.x && w.y == at.y && w.z == at.z) {
        index = i;
        break;
      }
    }
    const size_t slot = index > 0 ? static_cast<size_t>(index) : 0;
    // This also covers a zone without points, where even slot 0 is out of range.
    if (slot >= points.size()) continue;
    points[slot]->graphNode = node;
    points[slot]->position = at;
  }
}

void CControlZone::CountSoldier(uint32_t side, uint32_t regionId, const Vector3& position) {
  if (side >= kControlZoneSides) return;
  CControlPoint* chosen = nullptr;
  float best = 1000000.0f;
  for (const std::unique_ptr<CControlPoint>& point : points) {
    if (!point->ListsRegion(regionId)) continue;
    const float d = ZoneDistance(point->position, position);
    // The null test lets the first listing point in even when it is farther than the starting
    // 1000000. The strict comparison then keeps the earlier point on a tie.
    if (best > d || chosen == nullptr) {
      chosen = point.get();
      best = d;
    }
  }
  // Stops at 255, because one more would wrap the byte round to 0.
  if (chosen != nullptr && chosen->sideCounts[side] < 0xFF) ++chosen->sideCounts[side];
}

bool CControlZoneSet::ReadChunk(const uint8_t* payload, uint32_t length, std::string* why) {
  TraceCall("CControlZoneSet::ReadChunk");
  // Returns false itself, so that a caller can report and leave in one statement; the message is
  // built only when a string was given for it.
  auto fail = [&](const char* text, uint32_t at) {
    if (why != nullptr) {
      char line[128];
      std::snprintf(line, sizeof line, "\"STDA\": %s at byte %u of %u", text, at, length);
      *why = line;
    }
    return false;
  };
  if (payload == nullptr || length < 4) return fail("no zone count", 0);
  const int32_t zones = ZoneCount(payload);
  uint32_t at = 4;
  for (int32_t z = 0; z < zones; ++z) {
    // The unsigned subtraction cannot wrap: the offset moves on only after a check that the bytes
    // are there, so it never passes the length. One zone with one point of two regions takes 4 + 8
    // + 4 + 8 = 24 bytes.
    if (length - at < 8) return fail("a zone record runs past the end", at);
    auto zone = std::make_unique<CControlZone>(PayloadU32(payload + at, 0));
    const int32_t point_count = ZoneCount(payload + at + 4);
    at += 8;
    for (int32_t p = 0; p < point_count; ++p) {
      if (length - at < 4) {
        zoneList.push_back(std::move(zone));
        return fail("a point record runs past the end", at);
      }
      auto point = std::make_unique<CControlPoint>();
      const int32_t regions = ZoneCount(payload + at);
      at += 4;
      for (int32_t r = 0; r < regions; ++r, at += 4) {
        if (length - at < 4) {
          // The point must enter the zone before the zone moves into the list. With three regions
          // announced and 8 bytes left, the point keeps two.
          zone->points.push_back(std::move(point));
          zoneList.push_back(std::move(zone));
          return fail("a region list runs past the end", at);
        }
        point->regions.push_back(PayloadU32(payload + at, 0));
      }
      zone->points.push_back(std::move(point));
    }
    zoneList.push_back(std::move(zone));
  }
  return true;
}

CControlZone* CControlZoneSet::FindZone(uint32_t name_hash) const {
  for (const std::unique_ptr<CControlZone>& zone : zoneList)
    if (zone->pathName == name_hash) return zone.get();
  return nullptr;
}

void CControlZoneSet::InitZones() {
  TraceCall("CControlZoneSet::InitZones");
  for (const std::unique_ptr<CControlZone>& zone : zoneList) {
    zone->BuildGraph();
    size_t regions = 0;
    // A region listed by two points counts twice in this logged sum.
    for (const auto& point : zone->points) regions += point->regions.size();
    LOG_INFO("script", "control zone 0x%08X: %zu points, %zu regions, %s (%u nodes)", zone->pathName,
             zone->points.size(), regions, zone->hasGraph ? "path graph built" : "no waypoint path", zone->graphNodes);
  }
}

void CControlZoneSet::Census(float seconds) {
  if (zoneList.empty()) return;
  // The timer starts at 0, so the first call with zones takes a census at once. Overshoot is
  // dropped: 0.02 left and a step of 0.05 gives -0.03, and the next wait is still a full 1.0.
  censusTimer = censusTimer - seconds;
  if (censusTimer > 0.0f) return;
  censusTimer = 1.0f;
  CountAll();
}

void CControlZoneSet::CountAll() {
  // CountSoldier only adds, so the old counts must go before the soldiers are walked.
  for (const std::unique_ptr<CControlZone>& zone : zoneList)
    for (const std::unique_ptr<CControlPoint>& point : zone->points)
      std::fill(std::begin(point->sideCounts), std::end(point->sideCounts), uint8_t{0});
  uint32_t counted = 0;
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier == nullptr || soldier->IsIncapacitated() || !soldier->HasNavTracker()) continue;
    const Vector3 at = soldier->GetNavPosition();
    const uint32_t region = soldier->GetCurrentRegion();
    // A soldier is offered to each zone and gains at most one point in each, so overlapping zones
    // can both count him. The logged total includes soldiers whose region no point lists.
    for (const std::unique_ptr<CControlZone>& zone : zoneList) zone->CountSoldier(soldier->side, region, at);
    ++counted;
  }
  ++censuses;
  LOG_INFO("script", "control-zone census %u: %u soldiers over %zu zones", censuses, counted, zoneList.size());
}

void CControlZoneSet::Clear() {
  // The list owns its zones, so pointers obtained from FindZone are invalid after this.
  zoneList.clear();
  censusTimer = 0.0f;
  censuses = 0;
}
