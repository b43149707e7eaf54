/*
 * Decodes waypoint path records into graphs of points and links, files them with the script
 * manager and draws them as debug lines. LoadWaypointPath relies on ReadWaypointPath, which checks
 * the counts against the record's length before it allocates or reads past the header. Links enter
 * through AddLink, whose range check is what lets Draw index the waypoints directly. The waypoints
 * and links vectors must stay the same size.
 */
#include "script/waypoint_path.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/debug/debug_overlay.h"
#include "script/script_manager.h"

namespace {

uint32_t Word(const uint8_t* p) {
  // Built byte by byte, so the record needs no alignment and the host's byte order does not
  // matter.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float Float(const uint8_t* p) {
  const uint32_t bits = Word(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Vector3 Vec(const uint8_t* p) { return Vector3{Float(p), Float(p + 4), Float(p + 8)}; }

void DrawLine(const Vector3& from, const Vector3& to, const uint32_t* colour) {
  DebugDrawSegment(DebugVec3{from.x, kWaypointDrawHeight, from.z}, DebugVec3{to.x, kWaypointDrawHeight, to.z},
                   colour != nullptr ? *colour : kWaypointDrawColour, false);
}

}  // namespace

int CWaypointPath::GetLinkCount(int index) const {
  // The bound comes from the waypoints but the access goes to links, hence the need for equal
  // sizes.
  return index >= 0 && index < WaypointCount() ? static_cast<int>(links[static_cast<size_t>(index)].size()) : 0;
}

int CWaypointPath::GetLink(int index, int k) const {
  if (k < 0 || k >= GetLinkCount(index)) return -1;
  return links[static_cast<size_t>(index)][static_cast<size_t>(k)];
}

void CWaypointPath::AddLink(int index, int to) {
  const int count = WaypointCount();
  if (index >= 0 && index < count && to >= 0 && to < count) links[static_cast<size_t>(index)].push_back(to);
}

int CWaypointPath::Draw(const uint32_t* colour) const {
  int drawn = 0;
  for (int i = 0; i < WaypointCount(); ++i) {
    for (int k = 0; k < GetLinkCount(i); ++k) {
      // The link's target is used as an index unchecked, so links may hold only values AddLink
      // would accept. Two waypoints linked both ways get two lines.
      DrawLine(waypoints[static_cast<size_t>(i)].position, waypoints[static_cast<size_t>(GetLink(i, k))].position,
               colour);
      ++drawn;
    }
  }
  return drawn;
}

int CWaypointTrace::Draw(const uint32_t* colour) const {
  int drawn = 0;
  // Starting at 1 leaves nothing to draw for an empty or single-point trace; 4 points give 3
  // lines.
  for (size_t i = 1; i < points.size(); ++i, ++drawn) DrawLine(points[i - 1].position, points[i].position, colour);
  return drawn;
}

bool ReadWaypointPath(const uint8_t* record, uint32_t length, CWaypointPath* out, std::string* why) {
  *out = CWaypointPath{};
  if (record == nullptr || length < kWaypointPathHeaderBytes) {
    *why = "shorter than its header";
    return false;
  }
  const uint32_t name = Word(record);
  const int32_t count = static_cast<int32_t>(Word(record + 4));
  const int32_t link_count = static_cast<int32_t>(Word(record + 8));
  const uint64_t left = length - kWaypointPathHeaderBytes;
  // The products are taken in 64 bits so that large counts cannot wrap past the test. With 2
  // waypoints and 3 links, 128 + 24 = 152 bytes must follow the header; spare bytes at the end are
  // accepted.
  if (count < 0 || link_count < 0 || uint64_t(count) * kWaypointRecordBytes + uint64_t(link_count) * 8 > left) {
    char text[96];
    std::snprintf(text, sizeof text, "%d waypoints and %d links do not fit in %u bytes", count, link_count, length);
    *why = text;
    return false;
  }
  out->name_hash = name;
  // Both vectors are sized before any link is read, because AddLink checks against the waypoint
  // count and appends to an existing entry of links.
  out->waypoints.resize(static_cast<size_t>(count));
  out->links.resize(static_cast<size_t>(count));
  const uint8_t* p = record + kWaypointPathHeaderBytes;
  for (int32_t i = 0; i < count; ++i, p += kWaypointRecordBytes) {
    CWaypoint& waypoint = out->waypoints[static_cast<size_t>(i)];
    waypoint.direction = Vec(p);
    waypoint.position = Vec(p + 48);
    char label[24];
    // Names count from 1 while links count from 0, so a link to index 0 leads to "waypoint1".
    std::snprintf(label, sizeof label, "waypoint%d", i + 1);
    waypoint.name_hash = CrcString(0, label);
  }
  // Each waypoint's links keep the file order of the pairs; a link from or
  // to a waypoint outside the path is left out.
  for (int32_t k = 0; k < link_count; ++k)
    out->AddLink(static_cast<int32_t>(Word(p + 8 * k)), static_cast<int32_t>(Word(p + 8 * k + 4)));
  return true;
}

bool LoadWaypointPath(const uint8_t* record, uint32_t length) {
  CWaypointPath path;
  std::string why;
  if (!ReadWaypointPath(record, length, &path, &why)) {
    LOG_ERROR("script", "waypoint path record 0x%08X refused: %s", length >= 4 ? Word(record) : 0u, why.c_str());
    return false;
  }
  CScriptManager::Get().AddPath(std::move(path));
  return true;
}
