// The navigation files of a level.
//
//   nav_cells check SOURCE         reads a navigation source (navigation.txt)
//                                  and lists what it breaks
//   nav_cells build SOURCE OUT     writes its "level.cell" to OUT
//   nav_cells dump FILE            prints a compiled "level.cell": its
//                                  records, then the world the game loads
//                                  from it (twin links and grid buckets)
//
// make_data builds the sample level's navigation the same way.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_dump.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"

namespace {

// Replaces whatever the vector held. Binary mode matters because the same helper loads compiled
// cell files, whose bytes must arrive untranslated. An empty file counts as success with zero
// bytes, so rejecting it is left to the parsers.
bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Returns 2 so that main can return the call directly; failures and findings exit with 1 instead.
int Usage() {
  std::fprintf(stderr, "usage: nav_cells check SOURCE | build SOURCE OUT | dump FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  std::vector<uint8_t> input;
  // The input is loaded before the command is looked at, so an unknown command with an unreadable
  // path exits with 1 here and not with the usage text.
  if (!ReadAll(argv[2], &input)) {
    std::fprintf(stderr, "nav_cells: cannot read %s\n", argv[2]);
    return 1;
  }
  if (command == "check" && argc == 3) {
    NavSource source;
    std::string error;
    if (!ParseNavSource(std::string(input.begin(), input.end()), argv[2], &source, &error)) {
      std::fprintf(stderr, "nav_cells: %s\n", error.c_str());
      return 1;
    }
    std::vector<std::string> findings;
    CheckNavSource(source, &findings);
    for (const std::string& finding : findings) std::printf("%s: %s\n", argv[2], finding.c_str());
    std::printf("%zu regions, %d cells, %zu outlines, %zu findings\n", source.cells.regions.size(),
                source.cells.CellCount(), source.outlines.size(), findings.size());
    // A source that parses but has findings still exits with 1, so a calling script can stop on
    // it.
    return findings.empty() ? 0 : 1;
  }
  if (command == "build" && argc == 4) {
    std::vector<uint8_t> cells;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    if (!CompileNavSource(std::string(input.begin(), input.end()), argv[2], &cells, &outlines, &error)) {
      std::fprintf(stderr, "nav_cells: %s\n", error.c_str());
      return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(cells.data()), static_cast<std::streamsize>(cells.size()));
    // A failed open leaves the stream in a fail state and turns the write into a no-op, so this
    // one test covers both cases.
    if (!out) {
      std::fprintf(stderr, "nav_cells: cannot write %s\n", argv[3]);
      return 1;
    }
    std::printf("%s: %zu bytes (the %zu outlines go into the level package)\n", argv[3], cells.size(),
                outlines.size());
    return 0;
  }
  if (command == "dump" && argc == 3) {
    NavCellFile file;
    std::string why;
    if (!ReadCellFile(input.data(), input.size(), &file, &why)) {
      std::fprintf(stderr, "nav_cells: %s refused: %s\n", argv[2], why.c_str());
      return 1;
    }
    std::fputs(DumpCellFile(file).c_str(), stdout);
    std::vector<std::string> findings;
    // Findings do not stop the dump. With two of them, two lines are printed, the world still
    // follows, and the exit status is 1.
    CheckCellFile(file, &findings, true);
    for (const std::string& finding : findings) std::printf("finding: %s\n", finding.c_str());
    SetLogLevel(LogLevel::Warning);
    CNavWorld* world = CNavWorld::Get();
    // The world parses the raw input again and does not take the records read above, so the second
    // half of the dump shows the game's own loading path.
    if (world->LoadCellFileFromMemory(input.data(), input.size()) != CNavWorld::kLoaded) return 1;
    CNavWorld::BuildLevelData(world);
    std::fputs(DumpNavWorld(world).c_str(), stdout);
    // Must come after the dump, which still reads the loaded world.
    CNavWorld::Reset(world);
    return findings.empty() ? 0 : 1;
  }
  return Usage();
}
