/*
 * Turns a sample package's text list of boxes into the triangle file stored among its loading
 * files. AddSampleOccluders reads the list line by line and gathers {x0, y0, z0, x1, y1, z1}
 * boxes, either given outright or measured from the folder's collision solids.
 * BuildOccluderMeshFile then turns the whole list into bytes. Nothing reaches the writer until the
 * last line has parsed, so a bad line adds no partial file.
 */
#include "content/sample_occluders.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "content/package_writer.h"
#include "foundation/level/package_format.h"
#include "content/sample_geometry.h"
#include "content/level_collision_source.h"

namespace fs = std::filesystem;

namespace {

// Shifts give the low byte first whatever the host's byte order: 12 becomes 0C 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}

}  // namespace

std::vector<uint8_t> BuildOccluderMeshFile(const std::vector<std::vector<float>>& boxes) {
  // Corner i of a box: bit 0 picks x, bit 1 y, bit 2 z from the high corner.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  std::vector<uint8_t> out = {'O', 'C', 'C', '1'};
  // The count is of triangles, two for each of six faces, so two boxes give 24.
  PutU32(out, static_cast<uint32_t>(boxes.size() * 12));
  for (const std::vector<float>& b : boxes) {
    auto corner = [&](int i) {
      PutF32(out, b[(i & 1) ? 3 : 0]);
      PutF32(out, b[(i & 2) ? 4 : 1]);
      PutF32(out, b[(i & 4) ? 5 : 2]);
    };
    for (const auto& f : kFaces) {
      // The two triangles split the face along its diagonal f[0] to f[2] and keep the row's
      // winding, so the order within a row matters.
      for (int v : {f[0], f[1], f[2]}) corner(v);
      for (int v : {f[0], f[2], f[3]}) corner(v);
    }
  }
  return out;
}

bool AddSampleOccluders(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path file = folder / "occluders.txt";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return true;
  std::ifstream in(file);
  std::vector<std::vector<float>> boxes;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    // The extraction is tested first, so verb[0] is read only when the line holds a word.
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "solids") {
      // The bounds of the collision object's solids, each a box of the
      // world's axes.
      std::string object;
      if (!(words >> object)) {
        *error = file.string() + ": line " + std::to_string(number) + ": 'solids' takes OBJECT";
        return false;
      }
      LevelCollisionSource collision;
      if (!ReadSampleCollision(folder, &collision, error)) return false;
      size_t found = 0;
      for (const LevelCollisionSolid& solid : collision.solids) {
        const std::vector<std::string>& names = collision.objectNames[solid.mesh];
        if (solid.object >= names.size() || names[solid.object] != object) continue;
        // Starting from the first corner keeps the bounds tight; starting from zeros would stretch
        // the box to the origin.
        std::vector<float> box = {solid.corners[0][0], solid.corners[0][1], solid.corners[0][2],
                                  solid.corners[0][0], solid.corners[0][1], solid.corners[0][2]};
        for (const auto& corner : solid.corners) {
          for (int k = 0; k < 3; ++k) {
            box[static_cast<size_t>(k)] = std::min(box[static_cast<size_t>(k)], corner[k]);
            box[static_cast<size_t>(3 + k)] = std::max(box[static_cast<size_t>(3 + k)], corner[k]);
          }
        }
        boxes.push_back(box);
        ++found;
      }
      if (found == 0) {
        *error = file.string() + ": line " + std::to_string(number) + ": the collision has no solids of '" +
                 object + "'";
        return false;
      }
      continue;
    }
    std::vector<float> box(6);
    bool ok = verb == "box";
    for (float& v : box) ok = ok && static_cast<bool>(words >> v);
    if (!ok) {
      *error = file.string() + ": line " + std::to_string(number) +
               ": a line is 'box X0 Y0 Z0 X1 Y1 Z1' or 'solids OBJECT'";
      return false;
    }
    boxes.push_back(box);
  }
  // A list of comment lines alone still gives a file, its 8-byte head with a count of 0.
  writer.AddLoadingFile("level.occ", BuildOccluderMeshFile(boxes));
  return true;
}
