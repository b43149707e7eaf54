/*
 * Keeps the signed-in player's message list, reads and sends single messages with their voice
 * attachment, and holds the mute list, all by polling library tasks. Update is the pump: it
 * carries a send to its end, steps UpdateRead through the read states and fetches the summaries
 * again. One text array and one voice buffer serve both the message being read and the one being
 * composed, so opening a message discards what was composed. Send builds the library message from
 * the fields Compose left and the buffer RecordVoice filled. The mute list uses one task for the
 * service and another for reading the list, and takes no change while that reading runs.
 */
#include "online/message_list.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/debug/log.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"
#include "platform/voice/voice_message_format.h"

namespace {

platform::OnlineLibrary& Library() { return platform::OnlineLibrary::Get(); }

// Zeroes the caller's handle too, so closing twice does nothing and a nonzero handle means a task
// that is still open.
void CloseTask(platform::OnlineTask& task) {
  if (task != 0) Library().CloseTask(task);
  task = 0;
}

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

}  // namespace

// Hands out the same fixed storage on each call, so voice_buffer really marks whether it is in
// use. The size starts at the full 18842 bytes; TakeRecordedLength or UpdateRead later sets it to
// what was filled.
uint8_t* CMessageList::TakeVoiceBuffer() {
  std::memset(voice_storage_, 0, sizeof(voice_storage_));
  voice_buffer = voice_storage_;
  voice_size = kVoiceBytes;
  return voice_buffer;
}

void CMessageList::FreeVoiceBuffer() {
  // A recording or playback into the buffer ends before it goes.
  if (voice_buffer != nullptr) {
    CVoiceEngine& engine = CVoiceChat::Get().engine;
    engine.StopVoiceMessage();
    // The engine gives up its pointer only if it is this buffer; one it holds from elsewhere
    // stays.
    if (engine.buffer == voice_buffer) engine.buffer = nullptr;
  }
  voice_buffer = nullptr;
  voice_size = 0;
  // Forgets a recording whose length was not taken yet. Otherwise a buffer taken next for a
  // received attachment would be measured as if it were that recording.
  recorded = 0;
}

// The earlier recording is dropped before the engine is checked, so it is gone even when this
// answers false.
bool CMessageList::RecordVoice(uint32_t longest_ms) {
  CVoiceEngine& engine = CVoiceChat::Get().engine;
  if (engine.recording != 0 || engine.playing != 0) engine.StopVoiceMessage();
  FreeVoiceBuffer();
  if (engine.created == 0) {
    LOG_INFO("online", "no voice message is recorded: voice chat runs without its engine");
    return false;
  }
  uint8_t* buffer = TakeVoiceBuffer();
  engine.recording = 0;
  engine.playing = 0;
  engine.port = CVoiceEngine::kNoPort;
  engine.longest_ms = 0;
  engine.buffer_size = 0;
  engine.buffer = nullptr;
  engine.speakers_flag = 0;
  // A user index outside the voice ports, such as the -1 that Clear leaves, falls back to the
  // engine's own port.
  const uint32_t port = user_index >= 0 && static_cast<uint32_t>(user_index) < platform::kVoicePorts
                            ? static_cast<uint32_t>(user_index)
                            : engine.user_port;
  // The length is capped at 15000 ms: a request for 20000 records for 15000, one for 5000 keeps
  // 5000.
  const int32_t code = engine.StartRecording(port, longest_ms < kVoiceMs ? longest_ms : kVoiceMs, kVoiceBytes, buffer);
  engine.ProcessStep();
  // Only a recording that started has a length to take later.
  recorded = code >= 0 ? 1 : 0;
  return code >= 0;
}

// May be called at any time: it acts once, after the engine's recording flag has dropped, and
// otherwise changes nothing. Update, Send, PlayVoice and StopVoice all call it, so whichever comes
// first after the recording settles the size.
void CMessageList::TakeRecordedLength() {
  if (recorded == 0 || voice_buffer == nullptr || CVoiceChat::Get().engine.recording != 0) return;
  // Cleared before the header is read, so an unreadable header is not tried again on the next
  // call.
  recorded = 0;
  // A null answer from the header reader is the good case. Any other answer gives a size of 0, and
  // BuildMessage then leaves the voice out.
  platform::VoiceMessageHeader header;
  // Only what was recorded goes out; nothing recorded means no voice.
  voice_size = platform::ReadVoiceMessageHeader(voice_buffer, kVoiceBytes, &header) == nullptr ? header.recorded_length : 0;
  LOG_INFO("online", "voice message recorded: %u frame(s), %u bytes", voice_size != 0 ? header.frames : 0u, voice_size);
}

void CMessageList::PlayVoice() {
  if (voice_buffer == nullptr) return;
  // Has to come before buffer_size is set, because voice_size still holds the full capacity until
  // the length of a finished recording is taken.
  TakeRecordedLength();
  CVoiceEngine& engine = CVoiceChat::Get().engine;
  engine.buffer_size = voice_size;
  engine.port = user_index >= 0 && static_cast<uint32_t>(user_index) < platform::kVoicePorts
                    ? static_cast<uint32_t>(user_index)
                    : engine.user_port;
  engine.longest_ms = kVoiceMs;
  engine.buffer = voice_buffer;
  const uint32_t speakers = engine.PortHasCommunicator(engine.port) ? 0u : 1u;
  engine.StartPlayback(speakers);
  if (engine.Exists()) engine.ProcessStep();
}

// The length is asked for last because TakeRecordedLength does nothing while the engine's
// recording flag is set. If the flag is still up at that point, a later Update takes the length.
void CMessageList::StopVoice() {
  CVoiceEngine& engine = CVoiceChat::Get().engine;
  engine.StopVoiceMessage();
  if (engine.Exists()) engine.ProcessStep();
  TakeRecordedLength();
}

bool CMessageList::TakeSummaries() {
  // Read into a local array first, so a refused read leaves the previous list and count as they
  // were.
  MessageSummary read[kCapacity];
  uint32_t read_count = 0;
  const int32_t code = Library().ReadSummaries(read, kCapacity, read_count);
  if (code < 0) return false;
  // The cap at 125 keeps the copy below inside both arrays, whatever count the library reports.
  count = read_count > kCapacity ? kCapacity : read_count;
  for (uint32_t i = 0; i < count; ++i) summaries[i] = read[i];
  return true;
}

void CMessageList::Start(int32_t user) {
  user_index = user;
  started = 1;
  TakeSummaries();
  // Messages already waiting at the start are not announced by this flag; Update sets it again
  // when its query reports new ones.
  flags = static_cast<uint8_t>(flags & ~kFlagNewMessage);
  LOG_DEBUG("online", "message list started: %u message(s)", count);
}

void CMessageList::Update() {
  COnlineManager& online = COnlineManager::Get();
  if (!online.IsSignedIn()) {
    // Both states end as failed below, so a screen that polls them gets an answer instead of
    // waiting on a read or send that is no longer pumped.
    ClearComposed();
    read_state = kReadFailed;
    send_state = kSendFailed;
    return;
  }
  CVoiceEngine& voice = CVoiceChat::Get().engine;
  // The engine is stepped before the length is taken, so a recording that ends in this step is
  // measured in the same Update.
  if (voice.recording != 0 || voice.playing != 0) voice.ProcessStep();
  TakeRecordedLength();
  if (send_task != 0) {
    progress = Library().TaskProgress(send_task);
    const int32_t answer = Library().ContinueTask(send_task);
    // 0 means the task is still working and is continued on the next Update. Any other answer ends
    // it, and kTaskFinished alone counts as sent.
    if (answer != 0) {
      send_state = answer == platform::kTaskFinished ? kSent : kSendFailed;
      LOG_INFO("online", "message %s", send_state == kSent ? "sent" : "not sent: the service refused it");
      CloseTask(send_task);
      // The message outlives the task that sends it, so it is destroyed after the task is closed;
      // CloseTasks keeps the same order.
      Library().DestroyMessage(composed);
      composed = 0;
      // Text and voice are dropped after a refusal too, so another try has to compose and record
      // again.
      ClearComposed();
    }
  }
  UpdateRead();
  uint8_t state = 0;
  uint32_t query_value = 0;
  const bool is_new = Library().NewMessageQuery(state, query_value) >= 0 && state != 0;
  const uint32_t before = count;
  // TakeSummaries stands first in the condition, so the summaries are read on every Update. The
  // other two tests matter when that read is refused: they still let the flags be brought up to
  // date.
  if (TakeSummaries() || is_new || (flags & kFlagRefresh) != 0) {
    // The refresh request is spent and the new-message bit follows this pass's query: flags of 3
    // become 1 with a new message and 0 without one.
    flags = static_cast<uint8_t>((flags & ~(kFlagNewMessage | kFlagRefresh)) | (is_new ? kFlagNewMessage : 0));
    if (is_new) LOG_INFO("online", "new message(s): %u in the list (was %u)", count, before);
  }
}

void CMessageList::OpenMessage(int32_t index) {
  // This also abandons a send under way, since CloseTasks closes its task and destroys its
  // message.
  CloseTasks();
  flags |= kFlagRefresh;
  text[0] = 0;
  FreeVoiceBuffer();
  // Starts out as ready, so an empty list, a type outside 1 to 3 or a message without details
  // stays there with an empty text and no voice.
  read_state = kReady;
  if (count == 0) return;
  if (index < 0 || static_cast<uint32_t>(index) >= count) {
    read_state = kReadFailed;
    return;
  }
  // A copy, because Update rewrites the summaries while this message is still being read, and
  // UpdateRead needs its flags later.
  opened = summaries[index];
  // Every type carries its text in the details (a plain message too).
  if (opened.type >= 1 && opened.type <= 3 && opened.details_size != 0)
    read_state = Library().MessageDetails(opened.message_id, details_task) == 0 ? kReadingDetails : kReadFailed;
}

// Takes at most one step per call and returns while the awaited task answers 0, so read_state
// alone says where to go on. The details task is waited for twice, first for the details and then
// for the properties; a voice that must be downloaded adds a task of its own.
void CMessageList::UpdateRead() {
  platform::OnlineLibrary& library = Library();
  // A failed read closes its task (it is not continued again).
  const auto fail = [&] {
    read_state = kReadFailed;
    CloseTask(details_task);
  };
  switch (read_state) {
    case kReadingDetails: {
      const int32_t answer = library.ContinueTask(details_task);
      if (answer == 0) return;
      if (answer < 0) return fail();
      details_answer = library.DetailsResult(details_task);
      // -1 means there are no properties to wait for, and the message is ready with the empty text
      // OpenMessage left. Anything lower is a failure; 0 or more goes on with the same task kept
      // open.
      if (details_answer < -1) return fail();
      read_state = details_answer != -1 ? kReadingProperties : kReady;
      if (read_state == kReady) CloseTask(details_task);
      return;
    }
    case kReadingProperties: {
      const int32_t answer = library.ContinueTask(details_task);
      if (answer == 0) return;
      if (answer < 0) return fail();
      uint32_t size = 0;
      std::memset(text, 0, sizeof(text));
      // A text that cannot be read does not fail the message: it opens with an empty text and the
      // voice is still tried.
      if (library.ReadProperty(details_task, online_wire::kPropertyText, sizeof(text), text, size) != 0)
        text[0] = 0;
      // A sender's text may come unterminated.
      text[kTextChars - 1] = 0;
      FreeVoiceBuffer();
      read_state = kReady;
      if ((opened.flags & online_wire::kMessageHasVoice) != 0) {
        uint8_t* buffer = TakeVoiceBuffer();
        const int32_t code =
            library.ReadProperty(details_task, online_wire::kPropertyVoice, kVoiceBytes, buffer, size);
        // The size is judged before the answer code, so an attachment larger than the 18842-byte
        // buffer fails without a download being started.
        if (size > kVoiceBytes) {
          read_state = kReadFailed;
        } else if (code == platform::kOnlineMustDownload) {
          // The download is started from the details task, which therefore stays open meanwhile.
          // The kDownloading case closes the attachment task first and the details task after it.
          if (library.DownloadAttachment(details_task, buffer, kVoiceBytes, attachment_task) == 0) {
            read_state = kDownloading;
            return;
          }
          read_state = kReadFailed;
        } else if (code < 0) {
          read_state = kReadFailed;
        } else {
          voice_size = size;
        }
        // No partly filled voice is left to be played; the text already read stays.
        if (read_state == kReadFailed) FreeVoiceBuffer();
      }
      CloseTask(details_task);
      return;
    }
    case kDownloading: {
      progress = library.TaskProgress(attachment_task);
      const int32_t answer = library.ContinueTask(attachment_task);
      if (answer == 0) return;
      // A failed task's negative answer takes the place of the byte count, so the test below
      // catches it together with an empty download.
      const int32_t taken = answer < 0 ? answer : library.DownloadResult(attachment_task);
      if (taken <= 0) {
        read_state = kReadFailed;
        FreeVoiceBuffer();
      } else {
        read_state = kReady;
        voice_size = static_cast<uint32_t>(taken);
      }
      CloseTask(attachment_task);
      CloseTask(details_task);
      return;
    }
    default: return;
  }
}

// Leaves the voice buffer alone, so a recording may be made before or after this call. A null text
// gives an empty one.
void CMessageList::Compose(const OnlineUser& to, uint32_t message_kind, const char16_t* composed_text,
                           uint32_t composed_value) {
  recipient = to;
  kind = message_kind;
  value = composed_value;
  // Zeroing the whole array supplies the terminator: the loop below writes no further than index
  // 254, so text[255] stays 0.
  std::memset(text, 0, sizeof(text));
  // At most 255 characters, then the terminator.
  for (uint32_t i = 0; composed_text != nullptr && i + 1 < kTextChars && composed_text[i] != 0; ++i)
    text[i] = composed_text[i];
}

// Only fills in the message; nothing goes out until Send is called. Attach mode 2 gives an
// invitation, while 0 and 1 both give a plain message.
void COnlineManager::PrepareMessage(const OnlineUser& to, uint32_t attach_mode, const char16_t* composed_text,
                                    uint32_t composed_value) {
  // Only the invitation has an attach mode of its own; any other message is
  // a plain one (a kind of 0 would never be sent).
  const uint32_t message_kind = attach_mode == 2 ? CMessageList::kKindInvite : CMessageList::kKindPlain;
  messages.Compose(to, message_kind, composed_text, composed_value);
  uint32_t length = 0;
  while (length < CMessageList::kTextChars && messages.text[length] != 0) ++length;
  LOG_INFO("online", "message to %016llX prepared: %s, %u character(s), value %u",
           static_cast<unsigned long long>(to.user_id), attach_mode == 2 ? "game invitation" : "plain message", length,
           composed_value);
}

void CMessageList::Send() {
  // A recording that has just ended must get its real size before BuildMessage decides whether
  // there is a voice to attach.
  TakeRecordedLength();
  // Resets both states as well, so it has to run before the send functions below set send_state.
  CloseTasks();
  // A kind outside 1 to 3, such as the initial 0, sends nothing and leaves send_state idle.
  switch (kind) {
    case kKindFriendRequest: SendFriendRequest(); break;
    case kKindInvite: SendGameInvite(); break;
    case kKindPlain: SendPlainMessage(); break;
    default: break;
  }
}

bool CMessageList::BuildMessage(uint8_t type, uint32_t extra, uint32_t message_flags, const uint8_t* session_id) {
  platform::OnlineLibrary& library = Library();
  const bool voice = voice_buffer != nullptr && voice_size != 0;
  // When SendMessage refuses, the message stays in `composed` without a send task, and CloseTasks
  // passes over it. It is let go here, before the next one is created.
  if (composed != 0) library.DestroyMessage(composed);
  composed = 0;
  // The property count matches the AddProperty calls below: text and value make 2, a voice adds 3
  // and `extra` stands for the session id. An invitation with a voice gives 3 + 2 + 1 = 6.
  if (library.CreateMessage(type, (voice ? 3u : 0u) + 2u + extra, message_flags, composed) != 0) return false;
  uint32_t length = 0;
  while (length + 1 < kTextChars && text[length] != 0) ++length;
  const uint16_t voice_count = 1;
  const uint32_t voice_ms = kVoiceMs;
  // Sizes are in bytes and the terminator goes along: "Hello" takes (5 + 1) * 2 = 12. The chain
  // stops at the first property refused.
  bool ok = library.AddProperty(composed, online_wire::kPropertyText, (length + 1) * 2, text) == 0 &&
            library.AddProperty(composed, online_wire::kPropertyValue, 4, &value) == 0;
  // Only the recorded length of the voice goes out.
  if (ok && voice)
    ok = library.AddProperty(composed, online_wire::kPropertyVoice, voice_size, voice_buffer) == 0 &&
         library.AddProperty(composed, online_wire::kPropertyVoiceCount, 2, &voice_count) == 0 &&
         library.AddProperty(composed, online_wire::kPropertyVoiceLength, 4, &voice_ms) == 0;
  if (ok && session_id != nullptr)
    ok = library.AddProperty(composed, online_wire::kPropertySession, 8, session_id) == 0;
  if (!ok) {
    library.DestroyMessage(composed);
    composed = 0;
  }
  return ok;
}

void CMessageList::SendPlainMessage() {
  const bool voice = voice_buffer != nullptr && voice_size != 0;
  // A send that does not start fails at once (the screens wait for 1 or 2).
  send_state = kSendFailed;
  // The flags come to 4 + 8 = 12 with a voice and 8 without.
  if (!BuildMessage(online_wire::kMessagePlain, 0, (voice ? 4u : 0u) + 8u, nullptr)) return;
  // Idle here means under way: Update turns it into sent or failed when the task ends.
  if (Library().SendMessage(composed, recipient.user_id, recipient.user_flags, send_task) == 0) send_state = kSendIdle;
}

// Passes no message flags, yet BuildMessage still attaches a recorded voice if there is one.
void CMessageList::SendFriendRequest() {
  send_state = kSendFailed;
  if (!BuildMessage(online_wire::kMessageFriendRequest, 0, 0, nullptr)) return;
  if (Library().SendMessage(composed, recipient.user_id, recipient.user_flags, send_task) == 0) send_state = kSendIdle;
}

void CMessageList::SendGameInvite() {
  send_state = kSendFailed;
  const uint8_t* session_id = COnlineManager::Get().hosted.session_id;
  // The 1 counts the session id, the one property the other two kinds do not carry.
  if (!BuildMessage(online_wire::kMessageInvite, 1, 12, session_id)) return;
  if (Library().SendMessage(composed, recipient.user_id, recipient.user_flags, send_task) == 0) send_state = kSendIdle;
}

// Text, voice and summaries are left alone, which is why Send can call this just before it builds
// the message.
void CMessageList::CloseTasks() {
  send_state = kSendIdle;
  read_state = kReadIdle;
  progress = 0;
  if (send_task != 0) {
    CloseTask(send_task);
    Library().DestroyMessage(composed);
    composed = 0;
  }
  CloseTask(details_task);
  CloseTask(attachment_task);
}

// Recipient, kind and value keep their contents; only the text and the voice go.
void CMessageList::ClearComposed() {
  flags |= kFlagRefresh;
  std::memset(text, 0, sizeof(text));
  FreeVoiceBuffer();
}

void CMessageList::Clear() {
  CloseTasks();
  ClearComposed();
  count = 0;
  started = 0;
  user_index = -1;
}

// The index returned fits OpenMessage, but it holds only until the summaries are read again, which
// Update does on each pass.
int32_t CMessageList::FindVoiceMessageFrom(int32_t friend_index) const {
  COnlineManager& online = COnlineManager::Get();
  if ((online.sign_in.account.user_flags & platform::kUserFlagVoiceBanned) != 0) return -1;
  if (friend_index < 0 || static_cast<uint32_t>(friend_index) >= online.friend_list.count) return -1;
  const FriendRecord& record = online.friend_list.At(friend_index);
  for (uint32_t i = 0; i < count; ++i)
    if (SameOnlineUser(summaries[i].sender_id, summaries[i].sender_flags, record.user_id, record.user_flags) &&
        (summaries[i].flags & online_wire::kMessageHasVoice) != 0)
      return static_cast<int32_t>(i);
  return -1;
}

uint32_t CMessageList::FormatSummary(int32_t index, const MessageSummary* list, uint32_t list_count, char16_t* out,
                                     uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = 0;
  if (list == nullptr || index < 0 || static_cast<uint32_t>(index) >= list_count) return 0;
  const MessageSummary& summary = list[index];
  // One byte more than the name field: a sender's name may fill all 16 bytes, and the zeroed 17th
  // then ends it.
  char name[17] = {};
  std::memcpy(name, summary.sender_name.data(), 16);
  // A time before 1970 becomes 0, since the unsigned subtraction would wrap to a huge number. One
  // second is 10,000,000 ticks.
  const int64_t seconds = summary.sent_time >= kUnixEpochTicks
                              ? static_cast<int64_t>((summary.sent_time - kUnixEpochTicks) / 10000000ull)
                              : 0;
  // The offset is added by hand because gmtime_r converts without any time zone: with -300
  // minutes, 19:07:09 UTC is printed as 14:07:09.
  const time_t local = static_cast<time_t>(seconds + int64_t{time_zone_minutes} * 60);
  tm parts{};
  gmtime_r(&local, &parts);
  char line[128];
  std::snprintf(line, sizeof(line), "Message ID %u from %s on %d-%d-%d (M-D-Y) at %02d:%02d:%02d", summary.message_id,
                name, parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                parts.tm_sec);
  uint32_t i = 0;
  // The step through unsigned char avoids sign extension: a name byte of 0xE9 becomes 0x00E9 and
  // not 0xFFE9. A capacity of 1 leaves room for the terminator alone.
  for (; i + 1 < capacity && line[i] != 0; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(line[i]));
  out[i] = 0;
  return summary.message_id;
}

// ---- the mute list ----

void CMuteList::TakeEntries() {
  const std::vector<online_wire::MuteEntry>& read = Library().Mutes();
  count = 0;
  for (const online_wire::MuteEntry& entry : read) {
    // A longer list from the service is cut to its first 250 entries.
    if (count == kCapacity) break;
    entries[count++] = MuteEntry{entry.user_id, entry.user_flags};
  }
}

// May be called again: the old request is settled and both tasks are closed before new ones are
// opened.
void CMuteList::Start(int32_t user) {
  FinishRequest();
  CloseTask(service_task);
  if (!COnlineManager::Get().IsSignedIn()) return;
  if (Library().StartMuteService(service_task) != 0) {
    FinishRequest();
    CloseTask(service_task);
    return;
  }
  user_index = user;
  // If the list cannot be read, the service task stays open with an empty list, and SetMuted can
  // still make changes.
  if (Library().ReadMutes(request_task) != 0) CloseTask(request_task);
}

void CMuteList::Update() {
  if (service_task == 0) return;
  // The service task is continued on every pass, also when no list is being read. Its failure ends
  // the request too.
  if (Library().ContinueTask(service_task) < 0) {
    FinishRequest();
    CloseTask(service_task);
    return;
  }
  if (request_task == 0) return;
  const int32_t answer = Library().ContinueTask(request_task);
  if (answer < 0) {
    FinishRequest();
  } else if (answer > 0) {
    TakeEntries();
    LOG_DEBUG("online", "mute list read: %u muted", count);
    CloseTask(request_task);
  }
}

void CMuteList::FinishRequest() {
  if (request_task != 0) {
    const int32_t answer = Library().WaitTask(request_task, [](int32_t a) { return a != 0; });
    if (answer == platform::kTaskFinished) TakeEntries();
    CloseTask(request_task);
  }
  count = 0;
}

void CMuteList::Close() {
  FinishRequest();
  CloseTask(service_task);
}

int32_t CMuteList::FindTalkerByUser(const OnlineUser& user) const {
  for (uint32_t i = 0; i < count && i < kCapacity; ++i)
    if (SameOnlineUser(entries[i].user_id, entries[i].user_flags, user.user_id, user.user_flags))
      return static_cast<int32_t>(i);
  return -1;
}

bool CMuteList::SetMuted(const OnlineUser& user, bool mute) {
  // A list read still running would overwrite the entries when it ends, so no change is accepted
  // until then.
  if (request_task != 0 || service_task == 0) return false;
  platform::OnlineLibrary& library = Library();
  if (library.ChangeMute(user.user_id, user.user_flags, mute) != 0) {
    FinishRequest();
    return false;
  }
  // The change has no task of its own. This blocks on the service task until it reports that
  // nothing more is to be done.
  const int32_t answer =
      library.WaitTask(service_task, [](int32_t a) { return a == platform::kTaskNothingMore; });
  if (answer != platform::kTaskNothingMore) {
    LOG_WARN("online", "mute change refused (0x%08X)", static_cast<uint32_t>(answer));
    FinishRequest();
    // With the handle at 0, the manager's GetMuteList starts the service again on its next call.
    CloseTask(service_task);
    return false;
  }
  // The voice chat and the local list follow only after the service has taken the change, so a
  // refusal leaves the talkers as they were.
  CVoiceChat::Get().MuteTalkersOf(user, mute);
  const int32_t found = FindTalkerByUser(user);
  if (mute && found == -1) {
    if (count >= kCapacity) {
      // A full list gives up its first 25 entries in one move: entries 25 to 249 slide to 0 to
      // 224, and the new one goes in at 225.
      std::memmove(entries, entries + kDropped, sizeof(MuteEntry) * (kCapacity - kDropped));
      count = kCapacity - kDropped;
    }
    entries[count++] = MuteEntry{user.user_id, user.user_flags};
  } else if (!mute && found != -1) {
    // Closes the gap and keeps the order: with 10 entries and `found` at 3, the 10 - 3 - 1 = 6
    // behind it move down by one.
    std::memmove(entries + found, entries + found + 1, sizeof(MuteEntry) * (count - static_cast<uint32_t>(found) - 1));
    --count;
  }
  return true;
}
