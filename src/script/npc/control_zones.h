#pragma once
// Control zones: named areas laid along waypoint paths of the mission
// script, whose points each cover a set of navigation regions. The level
// file lists them in "STDA" chunks (several chunks append to one list); once
// a second the set counts, for every point, the living soldiers of each of
// the 32 sides that stand in its regions. The group manager owns the set;
// a live group keeps the zone its order names.
//
// "STDA" payload, little-endian: zone count; per zone its path name hash and
// a point count; per point a region count and that many region ids (u32).
// Every count takes four bytes of which only the first is read, as a signed
// 8-bit number: 0 or less (a byte of 0x80 or more) means none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/math_types.h"

// The sides a census counts; a side of 32 or more is no side.
inline constexpr uint32_t kControlZoneSides = 32;

struct CControlPoint {
  // Soldiers of each side at the last census (saturating at 255).
  uint8_t sideCounts[kControlZoneSides] = {};
  std::vector<uint32_t> regions;
  // From the graph node that stands on the point's waypoint (left at the
  // origin when none does).
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint16_t graphNode = 0;

  bool ListsRegion(uint32_t region) const;
};

class CControlZone {
 public:
  explicit CControlZone(uint32_t path_name) : pathName(path_name) {}

  // Builds the zone's graph from the waypoint path of its name (a zone
  // whose path does not exist keeps none) and gives every point the node
  // that stands on its waypoint and that node's position. The graph lives
  // in the level's navigation pools, so the zone keeps what it gave (the
  // node indexes and positions, and the node count) and lets the graph go.
  void BuildGraph();
  // Counts one soldier: the nearest of the points that list the region
  // (the earlier on a tie) gains one for the side. A side of 32 or more, or
  // a region no point lists, counts nowhere.
  void CountSoldier(uint32_t side, uint32_t regionId, const Vector3& position);

  uint32_t pathName = 0;
  std::vector<std::unique_ptr<CControlPoint>> points;
  // Whether the graph was built, and how many nodes it had.
  bool hasGraph = false;
  uint32_t graphNodes = 0;
};

class CControlZoneSet {
 public:
  // Appends the zones of one "STDA" payload. Every read is bounded by the
  // payload: a record that runs past its end is cut there and false comes
  // back with the reason in `why`; what was read before stays.
  bool ReadChunk(const uint8_t* payload, uint32_t length, std::string* why);
  // The first zone of that name hash, or null.
  CControlZone* FindZone(uint32_t name_hash) const;
  // Level initialisation, once the waypoint paths exist: every zone's graph
  // and point positions.
  void InitZones();
  // The frame step: nothing without zones; otherwise the timer runs down
  // by the step and, at 0 or below, is set to 1.0 and a census runs.
  void Census(float seconds);
  // Empties the list and sets the timer to 0 (level teardown and start, so
  // no level sees another's zones).
  void Clear();

  float censusTimer = 0.0f;
  std::vector<std::unique_ptr<CControlZone>> zoneList;
  // Censuses run this level (the console and the log number them).
  uint32_t censuses = 0;

 private:
  void CountAll();
};
