#pragma once
// Waypoint paths: named graphs of points joined by links that lay out set
// routes (the road graph of the vehicles is copied from "RoadData"). The
// level start hands each path record of the level file to LoadWaypointPath,
// which files the path with the script manager.
//
// Path record (little-endian, 32-bit fields): name hash, waypoint count n,
// link count m, n waypoints of 64 bytes (direction at bytes 0-11, position
// at bytes 48-59), then m links {from, to} (0-based waypoint indexes).
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

inline constexpr uint32_t kWaypointRecordBytes = 64;
inline constexpr uint32_t kWaypointPathHeaderBytes = 12;

struct CWaypoint {
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  // CrcString of "waypoint%d" with the 1-based index.
  uint32_t name_hash = 0;
};

// The colour of the debug lines when none is given.
inline constexpr uint32_t kWaypointDrawColour = 0xFF00FF00u;
// Both ends of every debug line are drawn at this height.
inline constexpr float kWaypointDrawHeight = 0.5f;

struct CWaypointPath {
  uint32_t name_hash = 0;
  uint8_t flag = 0;
  std::vector<CWaypoint> waypoints;
  // For each waypoint, the indexes it links to, in file order.
  std::vector<std::vector<int32_t>> links;

  int WaypointCount() const { return static_cast<int>(waypoints.size()); }
  // The number of links of the waypoint; 0 for an index outside the path.
  int GetLinkCount(int index) const;
  // The k-th link of the waypoint, or -1 (also for an index outside the
  // path).
  int GetLink(int index, int k) const;
  // Appends a link; a link from or to a waypoint outside the path is left
  // out.
  void AddLink(int index, int to);
  // One debug line per link, from the waypoint to the one it links to, in
  // the colour given (kWaypointDrawColour for none); answers the lines
  // drawn.
  int Draw(const uint32_t* colour) const;
};

// The points of a run that a script object fills and draws.
struct CWaypointTrace {
  std::vector<CWaypoint> points;

  void Add(const CWaypoint& point) { points.push_back(point); }
  // Frees every point.
  void Clear() { points.clear(); }
  // One debug line between each pair of consecutive points, in the colour
  // given (kWaypointDrawColour for none); answers the lines drawn.
  int Draw(const uint32_t* colour) const;
};

// Reads a path record. False, with the reason in `why`, when the counts do
// not fit the record; the path is then left empty.
bool ReadWaypointPath(const uint8_t* record, uint32_t length, CWaypointPath* out, std::string* why);
// Reads the record and files the path with the script manager; a record that
// does not read is logged with its name and nothing is filed.
bool LoadWaypointPath(const uint8_t* record, uint32_t length);
