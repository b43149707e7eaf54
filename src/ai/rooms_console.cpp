// The debug console's view of the level's rooms: "AI.Rooms" prints each
// room's regions, walls, doorways and windows and the entry places of each
// doorway and window.
#include "ai/ai_rooms.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "core/debug/console.h"

namespace {

void PrintRooms(CConsole& console, uint32_t) {
  const CAIRoomManager& manager = CAIRoomManager::Get();
  console.Print("AI.Rooms: %d rooms", manager.RoomCount());
  int index = 0;
  for (const auto& room : manager.Rooms()) {
    console.Print("  room %d: %zu regions, %zu walls, %zu doorways, %zu windows", index, room->regions.size(),
                  room->walls.size(), room->doorways.size(), room->windows.size());
    // The entry sets hold the doorways first and the windows after them, so the index alone tells
    // which is which: with 2 doorways and 1 window, sets 0 and 1 print as doorways and set 2 as a
    // window.
    for (size_t k = 0; k < room->entry_sets.size(); ++k) {
      const CAIRoomEntrySet& set = room->entry_sets[k];
      // The room beyond is looked up for doorways alone; a window's line never carries the "to
      // another room" note.
      const CAIRoom* beyond = k < room->doorways.size() ? manager.FindRoomBeyond(set.cell) : nullptr;
      console.Print("    %s cell %u%s: %zu places", k < room->doorways.size() ? "doorway" : "window",
                    set.cell != nullptr ? set.cell->Id() : 0u, beyond != nullptr ? " (to another room)" : "",
                    set.positions.size());
      for (const Vector3& at : set.positions)
        console.Print("      (%.2f, %.2f, %.2f)", static_cast<double>(at.x), static_cast<double>(at.y),
                      static_cast<double>(at.z));
    }
    ++index;
  }
}

// The lambda runs while the program's static objects are initialised, which registers the command
// without any call from elsewhere; the bool exists just to give that initialiser a place.
const bool g_rooms_registered = [] {
  CConsole::RegisterCommand("AI.Rooms", "prints the level's rooms, doorways, windows and entry places: AI.Rooms",
                            CConsole::Get(), &PrintRooms);
  return true;
}();

}  // namespace
