/*
 * Holds a level's sound map, a flat mesh of convex cells in the x-z plane that carry an
 * environment number and are joined through shared edges, and answers where a point lies, how to
 * get from cell to cell and whether a straight line gets through. LoadLevelSoundMap fetches the
 * bytes from a mounted package or a loose file, and Load checks them and links the cells by
 * pointer. FindCell and Track give the cell pointers that FindPath and TraceSegment take. Those
 * pointers lead into cells_, so they end with the next Clear or successful Load.
 */
#include "audio/level_sound_map.h"

#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"

namespace {
using vec3::Dot;
using vec3::Sub;
Vector3 Flat(const Vector3& v) { return Vector3{v.x, 0.0f, v.z}; }
float FlatDistance2(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// A bounded little-endian reader.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Bytes(void* out, size_t n) {
    // Compared by subtraction because at_ never passes size_, whereas at_ + n could overflow. A
    // failed read moves nothing.
    if (size_ - at_ < n) return false;
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
  }
  bool I16(int16_t* v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return true;
  }
  bool F32(float* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    std::memcpy(v, &u, 4);
    return true;
  }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
}  // namespace

CLevelSoundMap& CLevelSoundMap::Get() {
  static CLevelSoundMap map;
  return map;
}

void CLevelSoundMap::Clear() {
  TraceCall("CLevelSoundMap::Clear");
  cells_.clear();
  cells_.shrink_to_fit();
  open_.clear();
  search_.clear();
  entries = 0;
  bytes = 0;
}

// Layout: the tag, a 16-bit vertex count, x and z floats per vertex, a 16-bit cell count, then per
// cell an environment byte, a 16-bit edge count and three 16-bit indices per edge (start, end,
// neighbour). A lone triangle takes 4 + 2 + 24 + 2 + 3 + 18 = 53 bytes. Everything is built in
// locals, so a refused file leaves the present map as it was.
bool CLevelSoundMap::Load(const uint8_t* data, size_t size, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  Reader in(data, size);
  char magic[4];
  if (data == nullptr || !in.Bytes(magic, 4) || std::memcmp(magic, "SMP2", 4) != 0) return fail("not an SMP2 map");
  int16_t vertex_count = 0;
  if (!in.I16(&vertex_count)) return fail("short file");
  if (vertex_count < 0) return fail("negative vertex count");
  std::vector<Vector3> vertices(static_cast<size_t>(vertex_count));
  for (Vector3& v : vertices) {
    v.y = 0.0f;
    if (!in.F32(&v.x) || !in.F32(&v.z)) return fail("short file in the vertices");
  }
  int16_t cell_count = 0;
  if (!in.I16(&cell_count)) return fail("short file");
  if (cell_count < 0) return fail("negative cell count");
  std::vector<SoundMapCell> cells(static_cast<size_t>(cell_count));
  std::vector<std::vector<int16_t>> neighbours(cells.size());
  for (size_t c = 0; c < cells.size(); ++c) {
    SoundMapCell& cell = cells[c];
    uint8_t environment = 0;
    int16_t edge_count = 0;
    if (!in.Bytes(&environment, 1) || !in.I16(&edge_count)) return fail("short file in cell " + std::to_string(c));
    if (edge_count < 0) return fail("negative edge count in cell " + std::to_string(c));
    // Checked before the resize, so the three reads per edge below cannot fail and their results
    // need no test.
    if (in.Left() < 6u * static_cast<size_t>(edge_count)) return fail("short file in cell " + std::to_string(c));
    cell.environment = static_cast<int8_t>(environment);
    cell.edge_count = edge_count;
    cell.edges.resize(static_cast<size_t>(edge_count));
    neighbours[c].resize(cell.edges.size());
    for (size_t e = 0; e < cell.edges.size(); ++e) {
      int16_t a = 0, b = 0, n = 0;
      in.I16(&a);
      in.I16(&b);
      in.I16(&n);
      if (a < 0 || a >= vertex_count || b < 0 || b >= vertex_count)
        return fail("vertex index out of range in cell " + std::to_string(c));
      // A neighbour of -1 marks an outer edge, whose link stays null.
      if (n < -1 || n >= cell_count) return fail("neighbour index out of range in cell " + std::to_string(c));
      SoundMapEdge& edge = cell.edges[e];
      edge.a = vertices[static_cast<size_t>(a)];
      edge.b = vertices[static_cast<size_t>(b)];
      // The edge turned a quarter: from (0,0) to (1,0) in x and z the normal is (0,1). Cells must
      // be wound so that this side is the inside, since ContainsPoint and TraceSegment rely on it.
      // An edge of no length gets a zero normal and so never shuts a point out.
      Vector3 normal{-(edge.b.z - edge.a.z), 0.0f, edge.b.x - edge.a.x};
      const float length = std::sqrt(normal.x * normal.x + normal.z * normal.z);
      edge.normal = length > 0.0f ? Vector3{normal.x / length, 0.0f, normal.z / length} : Vector3{0.0f, 0.0f, 0.0f};
      neighbours[c][e] = n;
    }
  }
  // Links, matching edges and centres.
  for (size_t c = 0; c < cells.size(); ++c) {
    SoundMapCell& cell = cells[c];
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (size_t e = 0; e < cell.edges.size(); ++e) {
      const int16_t n = neighbours[c][e];
      if (n >= 0) cell.edges[e].neighbour = &cells[static_cast<size_t>(n)];
      sum = Vector3{sum.x + cell.edges[e].a.x, 0.0f, sum.z + cell.edges[e].a.z};
    }
    if (!cell.edges.empty()) {
      const float k = static_cast<float>(cell.edges.size());
      cell.centre = Vector3{sum.x / k, 0.0f, sum.z / k};
    }
  }
  for (SoundMapCell& cell : cells)
    for (SoundMapEdge& edge : cell.edges) {
      if (edge.neighbour == nullptr) continue;
      // Pairs each edge with the first edge of the neighbour that leads back; match stays null
      // when the link goes one way only.
      for (SoundMapEdge& back : edge.neighbour->edges)
        if (back.neighbour == &cell) {
          edge.match = &back;
          break;
        }
    }
  // Must be a move: it keeps the vector's buffer, so the neighbour and match pointers set above
  // stay valid. A copy would leave them pointing into the local cells.
  cells_ = std::move(cells);
  open_.assign(cells_.size(), 0);
  search_.assign(cells_.size(), SearchRecord{});
  entries = static_cast<uint32_t>(cells_.size());
  bytes = static_cast<uint32_t>(size);
  return true;
}

// Gives -1 for null or a pointer outside the present cells, which lets the other methods turn down
// a foreign cell before reading it.
int CLevelSoundMap::IndexOf(const SoundMapCell* cell) const {
  if (cell == nullptr || cells_.empty() || cell < cells_.data() || cell >= cells_.data() + cells_.size()) return -1;
  return static_cast<int>(cell - cells_.data());
}

bool CLevelSoundMap::ContainsPoint(const SoundMapCell* cell, const Vector3& point) {
  if (cell == nullptr) return false;
  const Vector3 p = Flat(point);
  // Inside means on the inner side of every edge, which holds for convex cells only. A point on a
  // shared edge belongs to both cells, and a cell without edges contains every point.
  for (const SoundMapEdge& edge : cell->edges)
    if (Dot(Sub(p, edge.a), edge.normal) < 0.0f) return false;
  return true;
}

const SoundMapCell* CLevelSoundMap::FindCell(const Vector3& point) const {
  for (const SoundMapCell& cell : cells_)
    if (ContainsPoint(&cell, point)) return &cell;
  return nullptr;
}

// Tests the last known cell first, which saves the scan and keeps a point on a shared edge from
// switching cells. Null when no cell holds the point.
const SoundMapCell* CLevelSoundMap::Track(const SoundMapCell* cell, const Vector3& point) const {
  if (IndexOf(cell) >= 0 && ContainsPoint(cell, point)) return cell;
  return FindCell(point);
}

// A cheapest-first search over the cell links, followed by a walk back that collects the edges
// crossed. It works in open_ and search_, which Load sizes to the cell count, so two searches on
// one map must not overlap. Start and goal in the same cell give true with no waypoints.
bool CLevelSoundMap::FindPath(const SoundMapCell* start, const Vector3& start_position, const SoundMapCell* goal,
                              const Vector3& goal_position, std::vector<SoundMapWaypoint>* waypoints) {
  if (waypoints != nullptr) waypoints->clear();
  const int s = IndexOf(start), g = IndexOf(goal);
  if (s < 0 || g < 0) return false;
  const size_t count = cells_.size();
  for (SearchRecord& r : search_) r = SearchRecord{};
  size_t open = 0;
  // Distances run between cell centres, except that the start and goal cells are represented by
  // the actual positions.
  auto reference = [&](int index) {
    if (index == s) return Flat(start_position);
    if (index == g) return goal_position;
    return cells_[static_cast<size_t>(index)].centre;
  };
  open_[open++] = static_cast<int16_t>(s);
  // Flag 1 means on the open list, flag 2 already expanded, and 0 never reached. The predecessor
  // of -1 stays with the start, as no later cost can fall below 0.
  search_[static_cast<size_t>(s)] = SearchRecord{1, -1, 0.0f};
  // A cell may be opened again at a lower cost, so the number of pops is capped rather than
  // assumed to be one per cell.
  const uint64_t pop_limit = uint64_t{count} * count;
  for (uint64_t pops = 0; open > 0 && pops < pop_limit; ++pops) {
    const int current = open_[--open];
    SearchRecord& record = search_[static_cast<size_t>(current)];
    record.flags &= static_cast<uint8_t>(~1u);
    if (current == g) {
      if (waypoints == nullptr) return true;
      Vector3 ref = Flat(start_position);
      std::vector<SoundMapWaypoint> reversed;
      // The walk back is bounded by the cell count.
      int cell = g;
      for (size_t steps = 0; cell != s && steps < count; ++steps) {
        const int previous = search_[static_cast<size_t>(cell)].predecessor;
        if (previous < 0) return false;
        const SoundMapCell& here = cells_[static_cast<size_t>(cell)];
        const SoundMapEdge* portal = nullptr;
        // The portal is taken from the cell being entered, while the waypoint's cell is the one
        // being left.
        for (const SoundMapEdge& edge : here.edges)
          if (edge.neighbour == &cells_[static_cast<size_t>(previous)]) {
            portal = &edge;
            break;
          }
        if (portal == nullptr) return false;
        reversed.push_back(SoundMapWaypoint{&cells_[static_cast<size_t>(previous)], portal, Vector3{}});
        cell = previous;
      }
      if (cell != s) return false;
      // Ends chosen from the start side: the one nearer the reference point
      // (the second on a tie), which becomes the next reference.
      for (size_t i = reversed.size(); i-- > 0;) {
        SoundMapWaypoint w = reversed[i];
        // From (0,0) to a portal with ends (2,0) and (2,3) the squared distances are 4 and 13, so
        // the first end is taken.
        const bool take_a = FlatDistance2(w.portal->a, ref) < FlatDistance2(w.portal->b, ref);
        w.point = take_a ? w.portal->a : w.portal->b;
        ref = w.point;
        waypoints->push_back(w);
      }
      return true;
    }
    const Vector3 here = reference(current);
    for (const SoundMapEdge& edge : cells_[static_cast<size_t>(current)].edges) {
      if (edge.neighbour == nullptr) continue;
      const int next = IndexOf(edge.neighbour);
      const Vector3 there = reference(next);
      const Vector3 d = Sub(there, here);
      // Steps add up as squared lengths, which favours many short steps: two of 3 cost 18, one of
      // 5 costs 25.
      const float cost = record.cost + Dot(d, d);
      SearchRecord& n = search_[static_cast<size_t>(next)];
      // A cell already reached is taken again only at a lower cost.
      if (n.flags != 0 && !(cost < n.cost)) continue;
      n.predecessor = static_cast<int16_t>(current);
      n.cost = cost;
      n.flags &= static_cast<uint8_t>(~2u);
      // A new entry goes in front of the first cheaper one, so cheap cells gather at the end,
      // where the next pop takes them. Flag 1 keeps a cell from being listed twice, so open_ needs
      // no more room than one slot per cell.
      if ((n.flags & 1u) == 0) {
        if (open >= count) continue;
        size_t at = 0;
        while (at < open && !(search_[static_cast<size_t>(open_[at])].cost < cost)) ++at;
        for (size_t k = open; k > at; --k) open_[k] = open_[k - 1];
        open_[at] = static_cast<int16_t>(next);
        ++open;
        n.flags |= 1u;
      }
    }
    record.flags |= 2u;
  }
  return false;
}

// Walks from cell to cell along the line. False means the goal cell was reached; true means it was
// not, whether an outer edge stopped the line or it ended in another cell. The hit is written only
// for an outer edge, so the caller must set it beforehand to tell the two apart.
bool CLevelSoundMap::TraceSegment(const Vector3& from, const Vector3& to, const SoundMapCell* start,
                                  const SoundMapCell* goal, SoundMapHit* hit) const {
  if (start == nullptr) return true;
  const Vector3 p0 = Flat(from), p1 = Flat(to);
  const SoundMapCell* current = start;
  // A straight line enters a convex cell at most once, so more steps than cells means the links do
  // not fit together.
  for (size_t steps = 0; steps <= cells_.size(); ++steps) {
    if (current == goal) return false;
    const SoundMapEdge* found = nullptr;
    Vector3 crossing{0.0f, 0.0f, 0.0f};
    for (const SoundMapEdge& edge : current->edges) {
      if (edge.neighbour == nullptr && hit == nullptr) continue;
      const float d0 = Dot(Sub(p0, edge.a), edge.normal);
      const float d1 = Dot(Sub(p1, edge.a), edge.normal);
      // Takes only edges the line leaves through, with its start strictly inside and its end on or
      // past the edge. This also keeps the walk from turning back, since the start lies outside
      // the edge just entered by.
      if (!(d0 > 0.0f) || d1 > 0.0f) continue;
      const float denominator = Dot(Sub(p0, p1), edge.normal);
      if (denominator == 0.0f) continue;
      // With the start 3 inside and the end 1 beyond, t is 3 / (3 + 1) = 0.75 of the way.
      const float t = d0 / denominator;
      const Vector3 i{p0.x + t * (p1.x - p0.x), 0.0f, p0.z + t * (p1.z - p0.z)};
      const Vector3 along = Sub(edge.b, edge.a);
      // The edge's line is endless, so the crossing must also fall between its two ends.
      if (Dot(Sub(i, edge.a), along) < 0.0f || Dot(Sub(i, edge.b), along) > 0.0f) continue;
      found = &edge;
      crossing = i;
      break;
    }
    if (found == nullptr) return true;
    if (found->neighbour == nullptr) {
      if (hit != nullptr) *hit = SoundMapHit{current, found, crossing};
      return true;
    }
    current = found->neighbour;
  }
  return true;  // too many steps: blocked, no hit
}

bool LoadLevelSoundMap(CLevelSoundMap& map, const char* file_name) {
  TraceCall("LoadLevelSoundMap");
  const char* name = file_name != nullptr ? file_name : "";
  std::vector<uint8_t> bytes;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // A packaged entry is parsed in place and wins over a loose file of the same name. A missing
  // file is logged as information only, and after any failure the map keeps its earlier content.
  if (const PackageEntry* entry = FindMountedEntry(CrcString(0, name)); entry != nullptr && entry->data != nullptr) {
    data = entry->data;
    size = entry->size;
  } else {
    CFileStream stream(name, "rb");
    if (!stream.IsOpen()) {
      LOG_INFO(logcat::kAudio, "sound map %s: none", name);
      return false;
    }
    bytes.resize(stream.GetSize());
    if (!bytes.empty() && stream.Read(bytes.data(), 1, bytes.size()) != bytes.size()) {
      LOG_WARN(logcat::kAudio, "sound map %s refused: short read", name);
      return false;
    }
    data = bytes.data();
    size = bytes.size();
  }
  std::string why;
  if (!map.Load(data, size, &why)) {
    LOG_WARN(logcat::kAudio, "sound map %s refused: %s", name, why.c_str());
    return false;
  }
  LOG_INFO(logcat::kAudio, "sound map %s: %d cells", name, map.CellCount());
  return true;
}

void LoadLevelSoundMap(const char* file_name) { LoadLevelSoundMap(CLevelSoundMap::Get(), file_name); }

// Writes the layout that Load reads, without checking it. Each cell's edges must come in whole
// triples, or the surplus values shift everything behind them, and a count from 32768 to 65535
// reads back as negative and is refused.
std::vector<uint8_t> BuildSoundMapFile(const std::vector<float>& xz, const std::vector<SoundMapSourceCell>& cells) {
  std::vector<uint8_t> out = {'S', 'M', 'P', '2'};
  auto i16 = [&out](int v) {
    // Low byte first; a neighbour of -1 becomes FF FF, which the reader turns back into -1.
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto f32 = [&out](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
  };
  i16(static_cast<int>(xz.size() / 2));
  for (size_t i = 0; i + 1 < xz.size(); i += 2) {
    f32(xz[i]);
    f32(xz[i + 1]);
  }
  i16(static_cast<int>(cells.size()));
  for (const SoundMapSourceCell& cell : cells) {
    out.push_back(cell.environment);
    i16(static_cast<int>(cell.edges.size() / 3));
    for (int16_t v : cell.edges) i16(v);
  }
  return out;
}
