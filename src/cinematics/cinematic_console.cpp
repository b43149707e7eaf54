// Debug-console entries of the cinematics.
//
//   cinematic.animations, cinematic.debugtext          the two switches
//   cinematic.enablekillcam / disablekillcam          the kill cam on or off
//   cinematic.enableopforkillcam / disableopforkillcam  kills of any side shown
//   Cinematic.List                  both directories, the events by list and
//                                   the finished-event records
//   Cinematic.Start NAME [exclusive]  starts a cinematic of the level's file
//                                   (else of "common.CIN")
//   Cinematic.Timed NAME MIN MAX REPEAT MODE  plays the takes of a cinematic of
//                                   the level's file with pauses of MIN to MAX
//                                   seconds, REPEAT times (-1: until stopped),
//                                   choosing by MODE (0 to 5)
//   Cinematic.Stop ID               stops the event of that id
//   Cinematic.Fade black|clear SECONDS  fades the screen to or from black
//   Cinematic.Tracks ID             each command track of the event: key,
//                                   kind, state, actor and waiters
//   Cinematic.Ambient TEAM SETTLE GAP NAME...  an ambient group of the fire
//                                   team TEAM with the level's cinematics
//                                   NAME... as its members, as the level's
//                                   ongoing-dialogue scripts make one
#include <cmath>
#include <string>
#include <vector>

#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/dialogue_groups.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"

namespace {

// The list is told by its address, not its contents, so the reference must be to one of the
// manager's own lists. A copy, or a list not named here, would come out as "lingering".
const char* ListName(const CCinematicManager& manager, const CList<CCinematicEvent*>& list) {
  if (&list == &manager.running) return "running";
  if (&list == &manager.queued) return "queued";
  if (&list == &manager.pending) return "pending";
  return "lingering";
}

// Prints three sections in turn: the level file's directory and then that of common.CIN, the live
// events list by list, and the records of finished events. It changes nothing in the manager, and
// the handler's second parameter is unused, as in the other commands here.
void ListCinematics(CConsole& console, uint32_t) {
  CCinematicManager& manager = CCinematicManager::Get();
  for (bool common : {false, true}) {
    const auto& directory = manager.Directory(common);
    console.Print("%s: %zu cinematics", common ? "common.CIN" : "level file", directory.size());
    for (const CinematicDirectoryEntry& entry : directory)
      console.Print("  0x%08X block %u, %u bytes%s", entry.name_hash, entry.block_position, entry.block_size,
                    entry.cast_offset != kNoCastRecord ? ", cast" : "");
  }
  // The lists are walked through pointers to the manager's own members, because ListName
  // recognises a list by address. A further event list would have to be added both here and there.
  for (const CList<CCinematicEvent*>* list : {&manager.running, &manager.queued, &manager.pending, &manager.lingering})
    for (const CCinematicEvent* event : *list)
      console.Print("event %u (kind %d, 0x%08X): %s", event->id, event->type, event->name_hash,
                    ListName(manager, *list));
  for (const CFinishedEventRecord& record : manager.finished)
    console.Print("finished %u (0x%08X)%s%s", record.id, record.name_hash, record.Killed() ? ", killed" : "",
                  record.Completed() ? ", completed" : "");
}

// Whether the level's file holds the cinematic (else "common.CIN" is asked).
void StartNamedCinematic(CConsole& console, uint32_t) {
  std::string name;
  // Index 1 is the first word after the command, so a count below 2 means that no name was typed.
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Cinematic.Start NAME [exclusive]");
    return;
  }
  std::string option;
  // The option must be spelled exactly "exclusive". With another word, or none, the cinematic
  // still starts, but not exclusively, and the closing message then lacks ", exclusive".
  const bool exclusive = console.GetArgCount() > 2 && console.GetArgString(2, option) && option == "exclusive";
  CCinematicManager& manager = CCinematicManager::Get();
  const uint32_t hash = CrcString(0, name.c_str());
  // Looked up before the request is built, since the request carries the answer as its in_level
  // argument. The name itself goes no further than its hash, so a misspelt one shows up as a
  // negative id from StartCinematic.
  const bool in_level = CinematicInLevelFile(manager, hash);
  auto* request = new CCinematicRequest(nullptr, hash, exclusive, in_level, false, false, false, false, false, false,
                                        false, false, -1.0f, false, 0, false);
  const int32_t id = manager.StartCinematic(request);
  if (id < 0) {
    console.Print("no cinematic %s", name.c_str());
    return;
  }
  console.Print("cinematic %s: event %d%s", name.c_str(), id, exclusive ? ", exclusive" : "");
}

// Checks its arguments in full before anything is built, then makes the same request as
// StartNamedCinematic with exclusive fixed to false. The pauses, the repeat count and the mode are
// not part of the request but go to the manager beside it.
void StartTimedCinematic(CConsole& console, uint32_t) {
  std::string name;
  float minimum = 0.0f, maximum = 0.0f;
  int repeat = 0, mode = 0;
  // The finite checks are needed beside the range checks, because a NaN compares false with
  // everything and would pass both "minimum < 0" and "maximum < minimum". With MIN 2, a MAX of 2
  // is accepted and a MAX of 1 gets the usage line. A failed parse ends the chain before its value
  // is compared.
  if (console.GetArgCount() < 6 || !console.GetArgString(1, name) || !console.GetArgFloat(2, minimum) ||
      !console.GetArgFloat(3, maximum) || !console.GetArgInt(4, repeat) || !console.GetArgInt(5, mode) ||
      !std::isfinite(minimum) || !std::isfinite(maximum) || minimum < 0.0f || maximum < minimum || repeat < -1 ||
      mode < 0 || mode > 5) {
    console.Print("usage: Cinematic.Timed NAME MIN MAX REPEAT MODE (0 <= MIN <= MAX, REPEAT -1 or more, MODE 0 to 5)");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  const uint32_t hash = CrcString(0, name.c_str());
  const bool in_level = CinematicInLevelFile(manager, hash);
  auto* request = new CCinematicRequest(nullptr, hash, false, in_level, false, false, false, false, false, false,
                                        false, false, -1.0f, false, 0, false);
  // A negative id is the one sign that nothing was started. This function does not touch the
  // request again after handing it over, whichever way the call ends.
  const int32_t id = manager.StartTimedCinematic(request, minimum, maximum, repeat, mode);
  if (id < 0) {
    console.Print("no cinematic %s", name.c_str());
    return;
  }
  console.Print("timed cinematic %s: event %d, mode %d, repeat %d", name.c_str(), id, mode, repeat);
}

void StopCinematic(CConsole& console, uint32_t) {
  int id = -1;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, id)) {
    console.Print("usage: Cinematic.Stop ID");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  // The event is looked up first so that a mistyped or already ended id gets a message of its own
  // instead of the "stopped" line.
  if (manager.FindEvent(id) == nullptr) {
    console.Print("no cinematic event %d", id);
    return;
  }
  manager.StopEvent(id);
  console.Print("cinematic event %d stopped", id);
}

void FadeScreen(CConsole& console, uint32_t) {
  std::string direction;
  float seconds = 0.0f;
  // The direction is checked here against both words, so the plain else further down can only mean
  // "clear". A third direction would need a change in both places. The finite check keeps a NaN or
  // an infinity from reaching the manager as a duration.
  if (console.GetArgCount() < 3 || !console.GetArgString(1, direction) || !console.GetArgFloat(2, seconds) ||
      !std::isfinite(seconds) || (direction != "black" && direction != "clear")) {
    console.Print("usage: Cinematic.Fade black|clear SECONDS");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  if (direction == "black") {
    manager.FadeToBlack(seconds);
  } else {
    manager.FadeFromBlack(seconds);
  }
  console.Print("cinematic fade %s over %.2f s", direction.c_str(), static_cast<double>(seconds));
}

// Works on an event that AsCinematic can turn into a CCinematic. An unknown id and an event of
// another kind end in the same message, because both leave the pointer null.
void ListTracks(CConsole& console, uint32_t) {
  int id = -1;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, id)) {
    console.Print("usage: Cinematic.Tracks ID");
    return;
  }
  CCinematicEvent* event = CCinematicManager::Get().FindEvent(id);
  CCinematic* cinematic = event != nullptr ? event->AsCinematic() : nullptr;
  if (cinematic == nullptr) {
    console.Print("no in-engine cinematic event %d", id);
    return;
  }
  // The lines are gathered before anything is printed, as the heading needs their number. That
  // number covers the tracks TrackLines reports, while the active count is asked of the cinematic
  // separately.
  const std::vector<std::string> lines = cinematic->TrackLines();
  console.Print("cinematic event %d: %zu tracks, %d active", id, lines.size(), cinematic->Active().Count());
  for (const std::string& line : lines) console.Print("  %s", line.c_str());
}

// Turns the names into hashes, drops those the level file lacks, and has AddDialogueGroup build
// the group from the rest. Unlike the start commands it does not fall back on common.CIN.
void AddAmbientGroup(CConsole& console, uint32_t) {
  std::string team;
  float settle = 0.0f, gap = 0.0f;
  // Five arguments are the least: the command itself, TEAM, SETTLE, GAP and one NAME. The names
  // therefore begin at index 4, and a count of 6 gives two of them, at 4 and 5.
  if (console.GetArgCount() < 5 || !console.GetArgString(1, team) || !console.GetArgFloat(2, settle) ||
      !console.GetArgFloat(3, gap) || !std::isfinite(settle) || !std::isfinite(gap)) {
    console.Print("usage: Cinematic.Ambient TEAM SETTLE GAP NAME...");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  std::vector<uint32_t> clips;
  std::vector<std::string> names;
  for (int i = 4; i < console.GetArgCount(); ++i) {
    std::string name;
    console.GetArgString(i, name);
    const uint32_t hash = CrcString(0, name.c_str());
    // An unknown name is reported and skipped, and the remaining ones still count. If none is
    // left, the empty list goes on to AddDialogueGroup, and a result of 0 members is reported
    // below.
    if (!CinematicInLevelFile(manager, hash)) {
      console.Print("Cinematic.Ambient: the level has no cinematic %s", name.c_str());
      continue;
    }
    // Both vectors grow together, so an index means the same cinematic in each. The printout at
    // the end relies on it.
    clips.push_back(hash);
    names.push_back(name);
  }
  // The id is only read here. The counter moves on once the group has members, so an attempt that
  // yields none uses up no id.
  const uint32_t id = manager.next_group_id;
  const int32_t members = AddDialogueGroup(manager, id, CrcString(0, team.c_str()), settle, gap, clips, nullptr);
  if (members == 0) {
    console.Print("Cinematic.Ambient: no member, no group");
    return;
  }
  ++manager.next_group_id;
  for (const CAmbientCinematicGroup* group : manager.groups) {
    if (group->id != id) continue;
    // Names are paired with members by position, which holds as long as the group keeps its
    // members in the order of clips. The cast inside the loop is unchecked and likewise counts on
    // the members being ambient cinematics.
    size_t index = 0;
    for (const CCinematicEvent* member : group->members)
      console.Print("Cinematic.Ambient: member %s (event %u, %d actors)", names[index++].c_str(), member->id,
                    static_cast<const CAmbientCinematic*>(member)->ActorRefs().Count());
  }
  console.Print("Cinematic.Ambient: group %u of team %s, %d members", id, team.c_str(), members);
}

}  // namespace

// Must run before the commands can be typed, as the handlers are local to this file and reachable
// only through the pointers registered here. The switches come from the manager's own
// registration. The usage is written both in the help text here and in the handler's message, so a
// change of arguments touches both.
void RegisterCinematicConsoleEntries() {
  CCinematicManager::RegisterDebugOptions();
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Cinematic.List", "lists the cinematic files' directories and the events", console,
                            &ListCinematics);
  CConsole::RegisterCommand("Cinematic.Start", "starts a cinematic: Cinematic.Start NAME [exclusive]", console,
                            &StartNamedCinematic);
  CConsole::RegisterCommand("Cinematic.Timed",
                            "plays a cinematic's takes with pauses: Cinematic.Timed NAME MIN MAX REPEAT MODE", console,
                            &StartTimedCinematic);
  CConsole::RegisterCommand("Cinematic.Stop", "stops a cinematic event: Cinematic.Stop ID", console, &StopCinematic);
  CConsole::RegisterCommand("Cinematic.Fade", "fades the screen: Cinematic.Fade black|clear SECONDS", console,
                            &FadeScreen);
  CConsole::RegisterCommand("Cinematic.Tracks", "lists an event's command tracks: Cinematic.Tracks ID", console,
                            &ListTracks);
  CConsole::RegisterCommand("Cinematic.Ambient", "adds an ambient group: Cinematic.Ambient TEAM SETTLE GAP NAME...",
                            console, &AddAmbientGroup);
}
