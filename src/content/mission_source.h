#pragma once
// A level's mission source: the text the data tool compiles into the level
// object file's script records ("BEHV"), typed trigger records ("TRIG"),
// trigger boxes ("BTRG") and the names of those triggers ("TNAM"), and the
// dump of such records back to text that compiles to the same bytes.
//
//   # a comment
//   script [CSomeDescriptor] NAME ENABLE      a script record; its parameter
//     KEY = VALUE                            lines follow, up to "end"
//   end
//   testkind [CSomeDescriptor]               a record kind only the tests
//                                            register (the game refuses its
//                                            records by name)
//   trigger KIND NAME [subject S] [second S] [radius F] [duration F]
//           [timerflags N] [cover N] [initial N] [latch N]
//           [difficulty A B C] [levels F F] [expr TOKEN...]
//   box KIND NAME [word W] [target T] [centre X Y Z] [half H0 H2]
//       [yaw DEGREES | axes 9 FLOATS] [latch N]
//
// Names, subjects and targets are hashed as the game hashes them; "0x"
// and eight hex digits give a hash itself. A trigger's "expr" is a postfix
// list of trigger names and the operators "&", "|" and "!". The compiler
// refuses a name given twice, a kind without the subject it needs, a
// postfix list that is malformed or deeper than the builder's stack,
// trigger lists ("Trigger", "TriggerList" parameters in any case, "t" keys
// such as "tObjectiveState", and postfix lists) that name a trigger the
// source does not have, a script header outside the table of record kinds
// (behaviour_kinds.h) that no "testkind" line declares, and a key that the
// header's kind, when this program has it, does not read.
#include <cstdint>
#include <string>
#include <vector>

struct MissionChunk {
  uint32_t tag = 0;  // the chunk tag as the level file's reader gives it
  std::vector<uint8_t> payload;
};

inline constexpr uint32_t kMissionScriptTag = 0x42454856u;  // "BEHV"
inline constexpr uint32_t kMissionTriggerTag = 0x54524947u;  // "TRIG"
inline constexpr uint32_t kMissionBoxTag = 0x42545247u;      // "BTRG"
// The trigger and box names given as text, so that the game's log and
// listings say them; the records themselves hold only the hashes, and a
// reader that does not know the chunk skips it. Payload: a 32-bit count,
// then for each name its 32-bit hash, an 8-bit length and its bytes. It
// follows the other records and is left out when no name is given as text.
inline constexpr uint32_t kMissionTriggerNamesTag = 0x544E414Du;  // "TNAM"

// Compiles the source; false with a message naming the file and line.
bool CompileMissionSource(const std::string& text, const std::string& file_name, std::vector<MissionChunk>* chunks,
                          std::string* error);
// The records as source text (hashes written as "0x" words, the names that
// a names chunk gives as text).
std::string DumpMissionChunks(const std::vector<MissionChunk>& chunks);
// Appends the records as chunks (tag, length, payload) to a level object file.
void AppendMissionChunks(const std::vector<MissionChunk>& chunks, std::vector<uint8_t>* level_file);
