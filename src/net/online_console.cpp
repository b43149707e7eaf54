// Debug console commands of the online service: the sign-in, presence and
// the friend list with its requests and game invitations.
#include <cstring>
#include <iterator>
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "online/online_error.h"
#include "online/online_manager.h"

namespace {


// The friend state in words.
std::string DescribeState(uint32_t state) {
  // A state can hold several bits at once, so the result is a list of words, joined by single
  // spaces in the order of the calls below: kFriendOnline with kFriendJoinable gives "online
  // joinable".
  std::string text;
  const auto add = [&](uint32_t bit, const char* word) {
    if ((state & bit) == 0) return;
    if (!text.empty()) text += ' ';
    text += word;
  };
  add(kFriendOnline, "online");
  add(kFriendPlaying, "playing");
  add(kFriendVoice, "voice");
  add(kFriendJoinable, "joinable");
  add(kFriendInviteSent, "invited");
  add(kFriendInviteReceived, "invites-you");
  add(kFriendInviteAccepted, "accepted");
  add(kFriendInviteDeclined, "declined");
  add(kFriendRequestSent, "request-sent");
  add(kFriendRequestReceived, "request-received");
  // "offline" means that none of the bits tested above is set, so a state holding only other bits
  // reads the same way. A friend whose one set bit is a received request reads "request-received",
  // without "offline".
  return text.empty() ? "offline" : text;
}

// The friend named by argument 1, or -1 (said on the console).
int32_t FriendArgument(CConsole& console, const char* command) {
  std::string name;
  // The count includes the command itself, so argument 1 needs a count of at least 2.
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("%s: name a friend", command);
    return -1;
  }
  COnlineManager& online = COnlineManager::Get();
  if (!online.IsSignedIn()) {
    console.Print("%s: nobody is signed in", command);
    return -1;
  }
  // The wait comes before the lookup, so that a name is not turned down merely because the list is
  // still on its way.
  online.GetFriendsList().WaitForList();
  const int32_t index = online.FindFriendByName(name.c_str());
  // The reason for a failure is printed here, as in the two checks above, so callers only test for
  // a negative index and return without a message of their own.
  if (index < 0) console.Print("%s: '%s' is not on the friend list", command, name.c_str());
  return index;
}

// The text table's words for `key`, "%1" standing for `argument`, as the
// log shows them (characters beyond ASCII as '?'); the key when the table
// has no such text.
std::string OnlineWords(const char* key, const char* argument = "") {
  const char16_t* format = GetLocalizedTextByName(key);
  if (format == nullptr) return key;
  // The zero fill supplies the terminator: the loop stops after 31 characters, so the last element
  // stays 0 and a longer argument is cut. The cast to unsigned char keeps a byte such as 0xE9 at
  // 0x00E9; a signed char would widen to 0xFFE9.
  char16_t wide[32] = {};
  for (size_t i = 0; i + 1 < std::size(wide) && argument[i] != 0; ++i) wide[i] = static_cast<unsigned char>(argument[i]);
  const char16_t* arguments[] = {wide};
  char16_t text[160];
  FormatWideString(text, static_cast<int32_t>(std::size(text)), format, arguments, 1);
  std::string out;
  // Works on UTF-16 units, so a character stored as a surrogate pair becomes two '?'. The loop
  // relies on FormatWideString to terminate `text`, which is not initialised above.
  for (const char16_t* c = text; *c != 0; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out;
}

void RunStatus(CConsole& console, uint32_t) {
  COnlineManager& online = COnlineManager::Get();
  const COnlineSignIn& sign_in = online.sign_in;
  // The words stand at the index of their state value, so their order must follow that of the
  // states. The mask keeps the index inside the four entries.
  const char* states[] = {"signed out", "automatic logon running", "logon running", "signed in"};
  console.Print("online: %s%s%s, presence 0x%x", states[sign_in.state & 3], online.IsSignedIn() ? " as " : "",
                online.IsSignedIn() ? sign_in.account.name : "", online.PresenceFlags());
  LOG_INFO("online", "status: %s, presence 0x%x, %u friend(s)", states[sign_in.state & 3],
           online.PresenceFlags(), online.GetFriendCount());
  // The code is read once and serves both the words and the log line, which therefore speak of the
  // same error.
  if (IsOnlineErrorPending()) {
    const uint32_t code = PendingOnlineError();
    const std::string words = OnlineWords(OnlineErrorTextKey(code));
    console.Print("online: %s", words.c_str());
    LOG_INFO("online", "status: error %08X pending: %s", code, words.c_str());
  }
}

// Starts a logon and does not wait for it: "started" says only that SignInAccount took the
// account. Commands that need the finished sign-in wait for it themselves, as MatchSignedIn does.
void RunSignIn(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("Online.SignIn: name a stored account");
    return;
  }
  COnlineManager& online = COnlineManager::Get();
  // The stored accounts are read anew, and the returned count bounds the walk over `stored`, so an
  // account added or removed since the last look is taken into account.
  const uint32_t count = online.RefreshStoredAccounts(true);
  for (uint32_t i = 0; i < count; ++i) {
    const OnlineAccount& account = online.stored[i];
    // The comparison respects case and stops at the size of the name field, so a stored name that
    // fills the field without a terminator is not read past its end.
    if (std::strncmp(account.name, name.c_str(), sizeof(account.name)) != 0) continue;
    if ((account.options & platform::kAccountOptionPasscode) != 0) {
      // The passcode is the console's own gate: four buttons, 1 to 8.
      std::string passcode;
      // The length is tested before any digit is looked at. A missing or short passcode leaves
      // `good` false, and the loop below then never indexes the string.
      bool good = console.GetArgCount() >= 3 && console.GetArgString(2, passcode) && passcode.size() == 4;
      // The account holds the buttons as numbers, not characters: a typed "1234" matches the
      // stored bytes 1, 2, 3, 4, since '1' - '0' is 1.
      for (size_t b = 0; good && b < 4; ++b) good = passcode[b] - '0' == account.passcode[b];
      if (!good) {
        const std::string words = OnlineWords("menu.online.signin.passcode");
        LOG_INFO("online", "%s asks for its passcode: not signed in (%s)", account.name, words.c_str());
        console.Print("Online.SignIn: %s", words.c_str());
        return;
      }
    }
    const bool started = online.SignInAccount(account);
    // On success the text names the account; on a refusal it comes from the recorded online error.
    const std::string words = started ? OnlineWords("menu.online.signin.started", account.name)
                                      : OnlineWords(OnlineErrorTextKey(PendingOnlineError()));
    console.Print("Online.SignIn: %s", words.c_str());
    LOG_INFO("online", "Online.SignIn: %s", words.c_str());
    // The first account of that name settles the command, whatever the logon's outcome, so the "no
    // stored account" lines below are reached only when no name matched.
    return;
  }
  LOG_INFO("online", "no stored account '%s'", name.c_str());
  console.Print("Online.SignIn: no stored account '%s'", name.c_str());
}

// SignOut is called in whatever state the manager is in and gives no result here, so the same line
// is printed when nobody was signed in.
void RunSignOut(CConsole& console, uint32_t) {
  COnlineManager::Get().SignOut();
  console.Print("online: %s", OnlineWords("menu.online.signin.signed_out").c_str());
}

void RunFriends(CConsole& console, uint32_t) {
  COnlineManager& online = COnlineManager::Get();
  if (!online.IsSignedIn()) {
    console.Print("Online.Friends: nobody is signed in");
    LOG_INFO("online", "friends: nobody is signed in");
    return;
  }
  CFriendList& list = online.GetFriendsList();
  // Both the count in the log and the loop read the list directly, so the wait has to come first.
  list.WaitForList();
  LOG_INFO("online", "%s has %u friend(s)", online.sign_in.account.name, list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    const FriendRecord& f = list.friends[i];
    const std::string state = DescribeState(f.state);
    LOG_INFO("online", "friend %u: %s (state 0x%08x: %s)", i, f.name, f.state, state.c_str());
    console.Print("%s: %s", f.name, state.c_str());
  }
}

void RunInvite(CConsole& console, uint32_t) {
  const int32_t index = FriendArgument(console, "Online.Invite");
  if (index < 0) return;
  // "refused" covers an index that no longer maps to a listed friend as well as a request that
  // could not be sent. InviteFriendToGame also removes the friend from the session's kicked
  // records, so a kicked friend can come back.
  const bool sent = COnlineManager::Get().InviteFriendToGame(index);
  console.Print("Online.Invite: %s", sent ? "sent" : "refused");
}

void RunAnswer(CConsole& console, uint32_t) {
  const int32_t index = FriendArgument(console, "Online.Answer");
  if (index < 0) return;
  std::string answer;
  // A missing answer is caught by the test of the three words: an empty string matches none of
  // them and brings up the usage line.
  console.GetArgString(2, answer);
  if (answer != "accept" && answer != "decline" && answer != "block") {
    console.Print("Online.Answer: accept, decline or block");
    return;
  }
  COnlineManager& online = COnlineManager::Get();
  const uint32_t state = online.GetFriendsList().At(index).state;
  bool done = false;
  // A friend request goes before a game invitation. When both are waiting, "accept" settles the
  // request, and the invitation needs the command a second time.
  if ((state & kFriendRequestReceived) != 0) {
    // "block" travels as the flag of the decline call: true for "block", false for a plain
    // "decline".
    done = answer == "accept" ? online.AcceptFriendRequest(index) : online.DeclineFriendRequest(index, answer == "block");
  } else if ((state & kFriendInviteReceived) != 0 && answer != "block") {
    // An invitation knows only 1 for accept and 0 for decline. "block" is kept out by the
    // condition above and ends in "nothing to answer".
    done = online.AnswerGameInvite(index, answer == "accept" ? 1u : 0u);
  } else {
    console.Print("Online.Answer: nothing to answer");
    return;
  }
  console.Print("Online.Answer: %s", done ? "answered" : "refused");
}

void RunJoinFriend(CConsole& console, uint32_t) {
  const int32_t index = FriendArgument(console, "Online.JoinFriend");
  if (index < 0) return;
  COnlineManager& online = COnlineManager::Get();
  // Taken as a copy, not a reference: JoinFriendSession keeps checking the network link while it
  // waits for the service and still reads the record's name afterwards, so the record must not
  // depend on the list staying as it is.
  const FriendRecord record = online.GetFriendsList().At(index);
  // The call returns only after the service has answered the search for the session. True means
  // that the join was requested; it goes on over later frames. A waiting launch invitation takes
  // precedence over the record's own session.
  const bool joined = online.JoinFriendSession(record);
  console.Print("Online.JoinFriend: %s", joined ? "joining" : "no session to join");
}

// The variable exists for its initialiser, which registers the commands during static
// initialisation. CConsole::Get() must therefore work before main, in whatever order the source
// files are initialised.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Online.Status", "the online sign-in and presence", console, &RunStatus);
  CConsole::RegisterCommand("Online.SignIn", "signs a stored account in: ACCOUNT [PASSCODE]", console, &RunSignIn);
  CConsole::RegisterCommand("Online.SignOut", "signs the player out of the online service", console, &RunSignOut);
  CConsole::RegisterCommand("Online.Friends", "lists the friend list and each friend's state", console, &RunFriends);
  CConsole::RegisterCommand("Online.Invite", "invites a friend to this game: FRIEND", console, &RunInvite);
  CConsole::RegisterCommand("Online.Answer", "answers a friend's request or invitation: FRIEND accept|decline|block",
                            console, &RunAnswer);
  CConsole::RegisterCommand("Online.JoinFriend", "joins a friend's session: FRIEND", console, &RunJoinFriend);
  return true;
}();

}  // namespace
