// Debug console commands of the message list, the mute list and feedback:
// Online.Messages, Online.Open, Online.Send, Online.Mute, Online.Feedback.
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "online/online_manager.h"

namespace {

// The signed-in player's message list, started with the friend list; null
// (said on the console) when nobody is signed in.
CMessageList* Messages(CConsole& console, const char* command) {
  COnlineManager& online = COnlineManager::Get();
  if (!online.IsSignedIn()) {
    console.Print("%s: nobody is signed in", command);
    LOG_INFO("online", "%s: nobody is signed in", command);
    return nullptr;
  }
  // The wait lets a name lookup that follows see a list the service was still sending. It is
  // bounded, so the list may still be empty afterwards.
  online.GetFriendsList().WaitForList();
  return &online.messages;
}

// The friend named by argument 1 as a user record; false when none.
bool FriendUser(CConsole& console, const char* command, OnlineUser& user, std::string& name) {
  // The command itself counts as argument 0, so a count below 2 means that no name was typed.
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("%s: name a friend", command);
    return false;
  }
  // Called only for its sign-in check and its wait for the friend list; the message list it
  // returns is not needed here.
  if (Messages(console, command) == nullptr) return false;
  COnlineManager& online = COnlineManager::Get();
  const int32_t index = online.FindFriendByName(name.c_str());
  if (index < 0) {
    console.Print("%s: '%s' is not on the friend list", command, name.c_str());
    return false;
  }
  online.GetFriendUser(user, index);
  return true;
}

// Each 16-bit unit gives one character: 0x41 stays A, 0xE9 becomes a question mark, and a
// surrogate pair becomes two of them.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (uint32_t i = 0; i < CMessageList::kTextChars && text[i] != 0; ++i)
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}

void RunMessages(CConsole& console, uint32_t) {
  CMessageList* list = Messages(console, "Online.Messages");
  if (list == nullptr) return;
  // A single step without waiting, so the list shows what has arrived by now.
  list->Update();
  LOG_INFO("online", "%s has %u message(s)", COnlineManager::Get().sign_in.account.name, list->count);
  for (uint32_t i = 0; i < list->count; ++i) {
    char16_t line[96];
    // The last argument must match the size of the line buffer.
    CMessageList::FormatSummary(static_cast<int32_t>(i), list->summaries, list->count, line, 96);
    const MessageSummary& s = list->summaries[i];
    const std::string text = Narrow(line);
    LOG_INFO("online", "message %u: %s, type %u%s", i, text.c_str(), s.type,
             (s.flags & online_wire::kMessageHasVoice) != 0 ? ", with voice" : "");
    console.Print("%u: %s", i, text.c_str());
  }
}

void RunOpen(CConsole& console, uint32_t) {
  int index = 0;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, index)) {
    console.Print("Online.Open: give a message's place in the list");
    return;
  }
  CMessageList* list = Messages(console, "Online.Open");
  if (list == nullptr) return;
  // The index is passed on as typed; whether it worked is judged below from read_state alone.
  list->OpenMessage(index);
  // The reading runs in the frame step; the console waits for it here
  // (a few hundred steps at most).
  for (int step = 0; step < 400 && list->read_state >= CMessageList::kReadingDetails; ++step) {
    list->UpdateRead();
    // The library is polled only while the reading goes on, so a finished one leaves the loop
    // without a further wait.
    if (list->read_state >= CMessageList::kReadingDetails) platform::OnlineLibrary::Get().Poll(5);
  }
  if (list->read_state != CMessageList::kReady) {
    LOG_INFO("online", "message %d could not be read", index);
    console.Print("Online.Open: the message could not be read");
    return;
  }
  const std::string text = Narrow(list->text);
  const char* sender = reinterpret_cast<const char*>(list->opened.sender_name.data());
  // The precision limits the sender's name to 16 bytes, even if no terminator comes before that.
  LOG_INFO("online", "message %d from %.16s reads \"%s\" (voice %u bytes)", index, sender, text.c_str(),
           list->voice_size);
  console.Print("%s", text.c_str());
}

void RunSend(CConsole& console, uint32_t) {
  OnlineUser user;
  std::string name;
  // The friend is settled before any text is gathered, so an unknown name ends the command without
  // touching the message list's draft.
  if (!FriendUser(console, "Online.Send", user, name)) return;
  std::u16string text;
  // The text starts at argument 2, and its words are joined by single spaces. An argument that
  // cannot be read is left out.
  for (int i = 2; i < console.GetArgCount(); ++i) {
    std::string word;
    if (!console.GetArgString(i, word)) continue;
    if (!text.empty()) text += u' ';
    // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9 and not
    // 0xFFE9. Bytes are widened one at a time, so multi-byte characters are not decoded.
    for (char c : word) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  CMessageList& list = COnlineManager::Get().messages;
  list.Compose(user, CMessageList::kKindPlain, text.c_str(), 0);
  list.Send();
  // The console waits for the service's answer (bounded); the frame step
  // would take it otherwise.
  for (int step = 0; step < 400 && list.send_task != 0; ++step) {
    list.Update();
    if (list.send_task != 0) platform::OnlineLibrary::Get().Poll(5);
  }
  // A task still open after 400 steps is reported as sending, and the frame step picks up its
  // answer later. Without a task, any state other than kSent counts as refused.
  const char* outcome = list.send_state == CMessageList::kSent ? "sent" : list.send_task != 0 ? "sending" : "refused";
  LOG_INFO("online", "message to %s: %s", name.c_str(), outcome);
  console.Print("Online.Send: %s", outcome);
}

void RunMute(CConsole& console, uint32_t) {
  OnlineUser user;
  std::string name, mode;
  bool on = true;
  // The mode is checked before the friend, so a mistyped command fails without waiting for the
  // friend list. The order of the conditions matters too, because GetArgString fills mode before
  // it is compared.
  if (console.GetArgCount() < 3 || !console.GetArgString(2, mode) || (mode != "on" && mode != "off")) {
    console.Print("Online.Mute: NAME on|off");
    return;
  }
  on = mode == "on";
  // The name has to be on the friend list; other players cannot be muted from here.
  if (!FriendUser(console, "Online.Mute", user, name)) return;
  CMuteList& mutes = COnlineManager::Get().GetMuteList();
  // The list's first read may still run.
  for (int step = 0; step < 400 && mutes.request_task != 0; ++step) {
    mutes.Update();
    if (mutes.request_task != 0) platform::OnlineLibrary::Get().Poll(5);
  }
  const bool done = mutes.SetMuted(user, on);
  LOG_INFO("online", "%s %s%s; %u muted", name.c_str(), on ? "muted" : "unmuted", done ? "" : " refused", mutes.count);
  console.Print("Online.Mute: %s", done ? "done" : "refused");
}

void RunFeedback(CConsole& console, uint32_t) {
  OnlineUser user;
  std::string name;
  int kind = 0;
  // Negative kinds are refused because the value is cast to unsigned below, where -1 would become
  // 4294967295. There is no upper limit here.
  if (console.GetArgCount() < 3 || !console.GetArgInt(2, kind) || kind < 0) {
    console.Print("Online.Feedback: NAME KIND");
    return;
  }
  if (!FriendUser(console, "Online.Feedback", user, name)) return;
  COnlineManager& online = COnlineManager::Get();
  // The command does not wait for the service, so a true result is reported as sending and not as
  // sent.
  const bool sent =
      online.SendPlayerFeedback(online.user_index, user.user_id, user.user_flags, static_cast<uint32_t>(kind));
  LOG_INFO("online", "feedback of kind %d about %s %s", kind, name.c_str(), sent ? "sending" : "refused");
  console.Print("Online.Feedback: %s", sent ? "sending" : "refused");
}

// The initializer runs during static initialization and registers the commands as a side effect;
// the constant's value is not used. Everything here has internal linkage, so these registrations
// are the only way to reach the handlers. CConsole::Get must therefore work that early.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Online.Messages", "lists the signed-in player's messages", console, &RunMessages);
  CConsole::RegisterCommand("Online.Open", "opens a message and shows its text: INDEX", console, &RunOpen);
  CConsole::RegisterCommand("Online.Send", "sends a friend a message: FRIEND TEXT", console, &RunSend);
  CConsole::RegisterCommand("Online.Mute", "mutes or unmutes a player: NAME on|off", console, &RunMute);
  CConsole::RegisterCommand("Online.Feedback", "sends feedback about a player: NAME KIND", console, &RunFeedback);
  return true;
}();

}  // namespace
