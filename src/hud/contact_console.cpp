// The debug console's view of the contact tracker: "HUD.Contacts" prints
// every record (its unit, kind, latest observer, the times since each
// observer slot saw it and its status label's shown state) and the
// position marks.
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "core/serial/serializable.h"
#include "hud/contact_tracker.h"
#include "world/core.h"

namespace {

// Walks the tracker's linked list of records, then its array of marks up to mark_count, and
// changes neither.
void Contacts(CConsole& console, uint32_t) {
  CContactTracker& tracker = CContactTracker::Get();
  console.Print("HUD.Contacts: %u record(s), %u mark(s)", tracker.contacts, tracker.mark_count);
  for (const CContactRecord* record = tracker.head; record != nullptr; record = record->next) {
    const CCore* unit = record->Unit();
    std::string times;
    // Slot 0 is passed over; the status label likewise accepts its own team's slot only when it is
    // above 0.
    for (int slot = 1; slot < CContactRecord::kSlots; ++slot) {
      const float t = record->observations[slot].time_since_seen;
      // A slot that never saw the unit adds nothing. Slots 1 and 3 at 0.5 and 12 seconds give "
      // 1:0.50 3:12.00"; the leading space joins the text to the line printed below.
      if (t >= CContactRecord::kNeverSeen) continue;
      char part[32];
      std::snprintf(part, sizeof part, " %d:%.2f", slot, static_cast<double>(t));
      times += part;
    }
    console.Print("contact %08X kind %u latest %d%s%s, label state %d drawn %u", unit != nullptr ? unit->entity_id : 0u,
                  record->kind, record->GetLatestObserver(), record->going_down != 0 ? " going down" : "",
                  times.c_str(), record->label.displayed_state, record->label.frames_drawn);
  }
  for (uint32_t i = 0; i < tracker.mark_count; ++i) {
    const ContactMark& mark = tracker.marks[i];
    // A mark holds an id and not a pointer, so the unit is looked up at each print. If none is
    // found the id prints as 00000000, but the position is still shown.
    const CCore* unit = dynamic_cast<const CCore*>(CSerializable::FindById(mark.unit_id));
    console.Print("mark %08X at (%.2f, %.2f, %.2f)", unit != nullptr ? unit->entity_id : 0u,
                  static_cast<double>(mark.position.x), static_cast<double>(mark.position.y),
                  static_cast<double>(mark.position.z));
  }
}

// The initialiser runs the lambda during static initialisation, which registers the command
// without a call from elsewhere.
const bool g_contact_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Contacts", "prints the contact tracker's records and marks", console, &Contacts);
  return true;
}();

}  // namespace
