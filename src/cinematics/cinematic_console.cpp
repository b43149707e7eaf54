// Debug-console entries of the cinematics.
//
//   cinematic.animations, cinematic.debugtext          the two switches
//   cinematic.enablekillcam / disablekillcam          the kill cam on or off
//   cinematic.enableopforkillcam / disableopforkillcam  kills of any side shown
//   Cinematic.List                  both directories, the events by list and
//                                   the finished-event records
//   Cinematic.Start NAME [exclusive]  starts a cinematic of the level's file
//                                   (else of "common.CIN")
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
#include "core/debug/console.h"
#include "core/text/crc_string.h"

namespace {

const char* ListName(const CCinematicManager& manager, const CList<CCinematicEvent*>& list) {
  if (&list == &manager.running) return "running";
  if (&list == &manager.queued) return "queued";
  if (&list == &manager.pending) return "pending";
  return "lingering";
}

void ListCinematics(CConsole& console, uint32_t) {
  CCinematicManager& manager = CCinematicManager::Get();
  for (bool common : {false, true}) {
    const auto& directory = manager.Directory(common);
    console.Print("%s: %zu cinematics", common ? "common.CIN" : "level file", directory.size());
    for (const CinematicDirectoryEntry& entry : directory)
      console.Print("  0x%08X block %u, %u bytes%s", entry.name_hash, entry.block_position, entry.block_size,
                    entry.cast_offset != kNoCastRecord ? ", cast" : "");
  }
  for (const CList<CCinematicEvent*>* list : {&manager.running, &manager.queued, &manager.pending, &manager.lingering})
    for (const CCinematicEvent* event : *list)
      console.Print("event %u (kind %d, 0x%08X): %s", event->id, event->type, event->name_hash,
                    ListName(manager, *list));
  for (const CFinishedEventRecord& record : manager.finished)
    console.Print("finished %u (0x%08X)%s%s", record.id, record.name_hash, record.Killed() ? ", killed" : "",
                  record.Completed() ? ", completed" : "");
}

void StartNamedCinematic(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Cinematic.Start NAME [exclusive]");
    return;
  }
  std::string option;
  const bool exclusive = console.GetArgCount() > 2 && console.GetArgString(2, option) && option == "exclusive";
  CCinematicManager& manager = CCinematicManager::Get();
  const uint32_t hash = CrcString(0, name.c_str());
  bool in_level = false;
  for (const CinematicDirectoryEntry& entry : manager.Directory(false)) in_level = in_level || entry.name_hash == hash;
  auto* request = new CCinematicRequest(nullptr, hash, exclusive, in_level, false, false, false, false, false, false,
                                        false, false, -1.0f, false, 0, false);
  const int32_t id = manager.StartCinematic(request);
  if (id < 0) {
    console.Print("no cinematic %s", name.c_str());
    return;
  }
  console.Print("cinematic %s: event %d%s", name.c_str(), id, exclusive ? ", exclusive" : "");
}

void StopCinematic(CConsole& console, uint32_t) {
  int id = -1;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, id)) {
    console.Print("usage: Cinematic.Stop ID");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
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
  const std::vector<std::string> lines = cinematic->TrackLines();
  console.Print("cinematic event %d: %zu tracks, %d active", id, lines.size(), cinematic->Active().Count());
  for (const std::string& line : lines) console.Print("  %s", line.c_str());
}

void AddAmbientGroup(CConsole& console, uint32_t) {
  std::string team;
  float settle = 0.0f, gap = 0.0f;
  if (console.GetArgCount() < 5 || !console.GetArgString(1, team) || !console.GetArgFloat(2, settle) ||
      !console.GetArgFloat(3, gap) || !std::isfinite(settle) || !std::isfinite(gap)) {
    console.Print("usage: Cinematic.Ambient TEAM SETTLE GAP NAME...");
    return;
  }
  CCinematicManager& manager = CCinematicManager::Get();
  auto* group = new CAmbientCinematicGroup();
  group->team_name_hash = CrcString(0, team.c_str());
  group->timing[0] = settle;
  group->timing[1] = gap;
  for (int i = 4; i < console.GetArgCount(); ++i) {
    std::string name;
    console.GetArgString(i, name);
    const uint32_t hash = CrcString(0, name.c_str());
    bool in_level = false;
    for (const CinematicDirectoryEntry& entry : manager.Directory(false)) in_level = in_level || entry.name_hash == hash;
    if (!in_level) {
      console.Print("Cinematic.Ambient: the level has no cinematic %s", name.c_str());
      continue;
    }
    auto* request = new CCinematicRequest(nullptr, hash, false, true, false, false, false, false, false, false, false,
                                          false, -1.0f, false, 0, false);
    auto* member = new CAmbientCinematic(request);
    group->members.PushBack(member);
    console.Print("Cinematic.Ambient: member %s (event %u, %d actors)", name.c_str(), member->id,
                  member->ActorRefs().Count());
  }
  if (group->members.IsEmpty()) {
    delete group;
    console.Print("Cinematic.Ambient: no member, no group");
    return;
  }
  group->id = manager.next_group_id++;
  manager.groups.PushBack(group);
  console.Print("Cinematic.Ambient: group %u of team %s, %d members", group->id, team.c_str(), group->members.Count());
}

}  // namespace

void RegisterCinematicConsoleEntries() {
  CCinematicManager::RegisterDebugOptions();
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Cinematic.List", "lists the cinematic files' directories and the events", console,
                            &ListCinematics);
  CConsole::RegisterCommand("Cinematic.Start", "starts a cinematic: Cinematic.Start NAME [exclusive]", console,
                            &StartNamedCinematic);
  CConsole::RegisterCommand("Cinematic.Stop", "stops a cinematic event: Cinematic.Stop ID", console, &StopCinematic);
  CConsole::RegisterCommand("Cinematic.Fade", "fades the screen: Cinematic.Fade black|clear SECONDS", console,
                            &FadeScreen);
  CConsole::RegisterCommand("Cinematic.Tracks", "lists an event's command tracks: Cinematic.Tracks ID", console,
                            &ListTracks);
  CConsole::RegisterCommand("Cinematic.Ambient", "adds an ambient group: Cinematic.Ambient TEAM SETTLE GAP NAME...",
                            console, &AddAmbientGroup);
}
