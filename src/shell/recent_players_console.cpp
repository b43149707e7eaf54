// The debug console command "Shell.RecentPlayers": lists the recent
// players, most recent first; "add NAME USERID [FLAGS]" puts a player at
// the top as a finished online game would (a test aid: the user id is the
// online service's, in decimal or 0x hex).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "shell/friend_screens.h"
#include "shell/shell_services.h"

namespace {

// Reads the whole text as one number no greater than max. On failure out keeps its old value.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
  // strtoull accepts a minus sign and wraps the result, so "-1" would otherwise pass as the
  // largest value.
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix decide: "16" and "0x10" both give 16, while a leading 0 means octal.
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // errno catches overflow, and *end catches trailing characters, as in "12x".
  if (errno != 0 || end == nullptr || *end != 0 || value > max) return false;
  out = value;
  return true;
}

void RecentPlayers(CConsole& console, uint32_t) {
  CRecentPlayers* recent = CRecentPlayers::Get();
  if (recent == nullptr) recent = CRecentPlayers::Create();
  std::string verb;
  if (console.GetArgCount() >= 2 && console.GetArgString(1, verb) && verb == "add") {
    std::string name, id_text, flags_text = "0";
    uint64_t user_id = 0, user_flags = 0;
    // The argument count includes the command itself, so NAME and USERID need at least 4. Flags
    // are read only when a fifth is present and otherwise stay "0".
    if (console.GetArgCount() < 4 || !console.GetArgString(2, name) || !console.GetArgString(3, id_text) ||
        (console.GetArgCount() >= 5 && !console.GetArgString(4, flags_text)) || name.empty() ||
        name.size() > 15 || !ParseUnsigned(id_text, UINT64_MAX, user_id) ||
        !ParseUnsigned(flags_text, UINT32_MAX, user_flags)) {
      console.Print("Shell.RecentPlayers: add NAME (1 to 15 characters) USERID [FLAGS]");
      return;
    }
    RecentPlayerRecord record;
    record.user_id = user_id;
    record.user_flags = static_cast<uint32_t>(user_flags);
    std::memcpy(record.name, name.data(), name.size());
    AddRecentPlayer(*recent, record);
  }
  console.Print("Shell.RecentPlayers: %u player(s)", recent->count);
  // The loop is held to kEntries as well as to the stored count.
  for (uint32_t i = 0; i < recent->count && i < static_cast<uint32_t>(CRecentPlayers::kEntries); ++i) {
    const RecentPlayerRecord record = ReadRecentPlayer(*recent, static_cast<int32_t>(i));
    // The extra zeroed byte ends the text even if record.name is full and has no terminator.
    char name[sizeof record.name + 1] = {};
    std::memcpy(name, record.name, sizeof record.name);
    console.Print("Shell.RecentPlayers: %u: %s", i, name);
  }
}

const bool g_recent_players_console_registered = [] {
  CConsole::RegisterCommand("Shell.RecentPlayers", "the recent players; add NAME USERID [FLAGS] puts one at the top",
                            CConsole::Get(), &RecentPlayers);
  return true;
}();

}  // namespace
