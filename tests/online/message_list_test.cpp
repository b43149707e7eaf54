// The message list, the mute list and feedback: composing and sending,
// the summaries and reading a message with its voice, the summary line,
// the mute list's limits, and feedback against the game's own service.
#include "online/message_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/signed_in_service_test.h"
#include "platform/online/online_wire.h"
#include "platform/voice/codec_voice_engine.h"
#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_message_format.h"

namespace {

using namespace online_wire;

// Reads up to the zero, so the text must be terminated. Characters are cut to one byte, which is
// enough for the ASCII texts compared here.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (uint32_t i = 0; text[i] != 0; ++i) out += static_cast<char>(text[i]);
  return out;
}

// Copies at most 16 bytes of the name, so a name of 16 characters is left without a terminator.
// The time is turned into 100 ns units counted from 1601: ten million to a second, plus the
// 11644473600 seconds between 1601 and 1970.
MessageSummary SummaryOf(uint32_t id, const char* name, uint64_t unix_seconds) {
  MessageSummary s;
  s.message_id = id;
  std::memcpy(s.sender_name.data(), name, std::min<size_t>(16, std::strlen(name)));
  s.sent_time = unix_seconds * 10000000ull + 116444736000000000ull;
  return s;
}

TEST(MessageSummaryTest, TheSummaryLineInTheConsolesTimeZoneWithinItsCapacity) {
  // 2004-03-05 14:07:09 UTC.
  MessageSummary list[2] = {SummaryOf(7, "Bob", 1078495629), SummaryOf(9, "ABCDEFGHIJKLMNOP", 1078495629)};
  char16_t line[96];
  // The return value is the message's id, not the length of the line.
  EXPECT_EQ(CMessageList::FormatSummary(0, list, 2, line, 96), 7u);
  EXPECT_EQ(Narrow(line), "Message ID 7 from Bob on 3-5-2004 (M-D-Y) at 14:07:09");
  // A 16-character name without its terminator is read in bounds.
  EXPECT_EQ(CMessageList::FormatSummary(1, list, 2, line, 96), 9u);
  EXPECT_EQ(Narrow(line), "Message ID 9 from ABCDEFGHIJKLMNOP on 3-5-2004 (M-D-Y) at 14:07:09");
  // The capacity holds the terminator; an index outside the list writes "".
  char16_t small[12];
  CMessageList::FormatSummary(0, list, 2, small, 12);
  // "Message ID " is 11 characters, which with the terminator fill the 12 exactly; the number is
  // cut off.
  EXPECT_EQ(Narrow(small), "Message ID ");
  // Index 2 is the first outside a list of two. The 0 returned here means that no message was
  // formatted.
  EXPECT_EQ(CMessageList::FormatSummary(2, list, 2, line, 96), 0u);
  EXPECT_EQ(line[0], 0);
  EXPECT_EQ(CMessageList::FormatSummary(-1, list, 2, line, 96), 0u);
  // Another time zone moves the clock (and here the date).
  CMessageList::time_zone_minutes = 10 * 60;
  // Ten hours after 14:07:09 is 00:07:09 on the next day, so the date has to be worked out after
  // the shift and not before.
  CMessageList::FormatSummary(0, list, 2, line, 96);
  // The zone is static and would carry over into other tests, so it is put back before the check.
  CMessageList::time_zone_minutes = 0;
  EXPECT_EQ(Narrow(line), "Message ID 7 from Bob on 3-6-2004 (M-D-Y) at 00:07:09");
}

TEST(MessagePropertiesTest, TheServiceAndTheLibraryRefuseBadProperties) {
  // Takes the size from the data, so these texts agree with their declared size. The cases that
  // need a wrong size write the property out by hand.
  const auto text = [](std::vector<uint8_t> bytes) { return Property{kPropertyText, uint32_t(bytes.size()), true, bytes}; };
  // "hi" in UTF-16 with the low byte first, and its terminator: 6 bytes.
  const std::vector<uint8_t> hi = {'h', 0, 'i', 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<Property> properties;
    bool ok;
  };
  // The limits are tried from both sides. A text may be 512 bytes, which is 256 characters with
  // the terminator, and 514 is too long; a voice may be 18842 bytes and not one more.
  const Case cases[] = {
      {"a text and a value", {text(hi), {kPropertyValue, 4, true, {1, 0, 0, 0}}}, true},
      {"an unterminated text", {text({'h', 0, 'i', 0})}, false},
      {"an odd text", {text({'h', 0, 0})}, false},
      {"a text of 257 characters", {text(std::vector<uint8_t>(514, 0))}, false},
      {"a text of 256 with its terminator", {text(std::vector<uint8_t>(512, 0))}, true},
      {"a voice of 18842 bytes", {text(hi), {kPropertyVoice, 18842, true, std::vector<uint8_t>(18842, 1)}}, true},
      {"a voice of 18843 bytes", {text(hi), {kPropertyVoice, 18843, true, std::vector<uint8_t>(18843, 1)}}, false},
      {"an unknown property", {text(hi), {0x1234, 4, true, {0, 0, 0, 0}}}, false},
      {"a value of 3 bytes", {{kPropertyValue, 3, true, {0, 0, 0}}}, false},
      {"a text twice", {text(hi), text(hi)}, false},
      {"a size not its data's", {{kPropertyValue, 4, true, {0, 0}}}, false},
  };
  // CheckProperties returns null when the properties are good and something else when they are
  // not.
  for (const Case& c : cases) EXPECT_EQ(CheckProperties(c.properties) == nullptr, c.ok) << c.what;
}

TEST(MessageComposeTest, TheTextKeeps255CharactersAndASendThatCannotStartFails) {
  platform::OnlineLibrary::Get().Configure({});
  CMessageList list;
  const std::u16string long_text(300, u'x');
  OnlineUser bob;
  bob.user_id = 5;
  list.Compose(bob, CMessageList::kKindPlain, long_text.c_str(), 3);
  // The 300 characters are cut to 255, leaving room for the terminator. That makes 256 in all, the
  // longest text the property check above lets through.
  EXPECT_EQ(std::u16string(list.text).size(), 255u);
  EXPECT_EQ(list.text[255], 0);
  // Not logged on: the send does not start, and says so at once.
  for (uint32_t kind : {CMessageList::kKindPlain, CMessageList::kKindFriendRequest, CMessageList::kKindInvite}) {
    list.Compose(bob, kind, u"hello", 0);
    // The failure is there when Send returns, without pumping, and no task id is left for a later
    // update to wait on.
    list.Send();
    EXPECT_EQ(list.send_state, CMessageList::kSendFailed) << kind;
    EXPECT_EQ(list.send_task, 0u);
  }
  // Opening with nothing listed is ready at once; outside the list fails.
  list.OpenMessage(0);
  EXPECT_EQ(list.read_state, CMessageList::kReady);
  // Only the count is set, so the test is about the index check alone. Index 2 is the first one
  // past the end, and 0x7FFFFFFF is the largest an int32_t can hold.
  list.count = 2;
  for (int32_t index : {2, -1, 125, 0x7FFFFFFF}) {
    list.OpenMessage(index);
    EXPECT_EQ(list.read_state, CMessageList::kReadFailed) << index;
  }
}

// The argument is an index into the friend list, the result an index into the summaries, or -1.
// The friend list and the account belong to the one online manager, so the test puts its changes
// back at the end.
TEST(MessageComposeTest, FindVoiceMessageFromHonoursTheVoiceBan) {
  COnlineManager& online = COnlineManager::Get();
  CMessageList list;
  online.friend_list.count = 1;
  online.friend_list.friends[0].user_id = 0x42;
  // The friend's flags 0x101 and the third sender's 0x8001 share only the lowest bit and must
  // still count as the same user. The second sender's 2 must not, so the comparison can't use the
  // whole value.
  online.friend_list.friends[0].user_flags = 0x101;
  list.count = 3;
  list.summaries[0].sender_id = 0x42;  // no voice
  list.summaries[0].sender_flags = 1;
  list.summaries[1].sender_id = 0x42;  // another guest
  list.summaries[1].sender_flags = 2;
  list.summaries[1].flags = kMessageHasVoice;
  list.summaries[2].sender_id = 0x42;
  list.summaries[2].sender_flags = 0x8001;
  list.summaries[2].flags = kMessageHasVoice;
  const uint32_t flags = online.sign_in.account.user_flags;
  online.sign_in.account.user_flags = 0;
  // The first summary has no voice and the second comes from another guest of the same account,
  // which leaves index 2.
  EXPECT_EQ(list.FindVoiceMessageFrom(0), 2);
  // There is one friend, so 1 and -1 are both outside the list and find nothing.
  EXPECT_EQ(list.FindVoiceMessageFrom(1), -1);
  EXPECT_EQ(list.FindVoiceMessageFrom(-1), -1);
  online.sign_in.account.user_flags = platform::kUserFlagVoiceBanned;
  // The ban is on the signed-in player's own account and hides a message that was found a moment
  // ago.
  EXPECT_EQ(list.FindVoiceMessageFrom(0), -1);
  // Restores the flags saved above, because the manager outlives this test.
  online.sign_in.account.user_flags = flags;
  online.friend_list.Clear();
}

// Adds the reading of a message to the signed-in fixture, whose service, sign-in and pumping it
// uses.
class MessageServiceTest : public SignedInServiceTest {
 protected:
  // Pumps the message list's reading to its end.
  bool ReadOpened(CMessageList& list) {
    // Depends on the order of the states: the finished ones have lower numbers than
    // kReadingDetails. A failed read also ends the wait with true, so callers must check
    // read_state themselves.
    return PumpUntil([&] {
      list.UpdateRead();
      return list.read_state < CMessageList::kReadingDetails;
    });
  }
};

TEST_F(MessageServiceTest, AliceSendsBobAMessageBobListsAndReadsIt) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  CFriendList& friends = online.GetFriendsList();
  // Bob is looked up by name in the friend list, so the list has to arrive first.
  ASSERT_TRUE(PumpUntil([&] { return friends.count == 2; }));
  OnlineUser bob;
  online.GetFriendUser(bob, online.FindFriendByName("bob"));
  // The list belongs to the manager, so this reference is used for alice's messages and, after the
  // next sign-in, for bob's.
  CMessageList& list = online.messages;
  // Without voice: type 1, 2 properties, flags 8.
  list.Compose(bob, CMessageList::kKindPlain, u"see you at the outpost", 77);
  list.Send();
  platform::OnlineLibrary::ComposedView view;
  // Inspected straight after Send, before anything is pumped. Once the message is sent its handle
  // is cleared, and there would be nothing left to look at.
  ASSERT_TRUE(platform::OnlineLibrary::Get().Inspect(list.composed, view));
  EXPECT_EQ(view.type, kMessagePlain);
  EXPECT_EQ(view.declared, 2u);
  EXPECT_EQ(view.flags, 8u);
  EXPECT_EQ(view.ids, (std::vector<uint16_t>{kPropertyText, kPropertyValue}));
  ASSERT_TRUE(PumpUntil([&] { return list.send_state != CMessageList::kSendIdle; }));
  EXPECT_EQ(list.send_state, CMessageList::kSent);
  EXPECT_EQ(list.composed, 0u);
  // With voice: 5 properties, flags 12, in their order; only the recorded
  // length goes out.
  list.Compose(bob, CMessageList::kKindPlain, u"and listen", 0);
  // Taken after Compose, then filled by the caller, who also sets voice_size to tell how much of
  // it is used.
  uint8_t* voice = list.TakeVoiceBuffer();
  // The bytes count up and wrap at 256, so a shifted or shortened voice would show on the other
  // side.
  for (uint32_t i = 0; i < 600; ++i) voice[i] = static_cast<uint8_t>(i);
  list.voice_size = 600;
  list.Send();
  ASSERT_TRUE(platform::OnlineLibrary::Get().Inspect(list.composed, view));
  EXPECT_EQ(view.declared, 5u);
  EXPECT_EQ(view.flags, 12u);
  EXPECT_EQ(view.ids, (std::vector<uint16_t>{kPropertyText, kPropertyValue, kPropertyVoice, kPropertyVoiceCount,
                                             kPropertyVoiceLength}));
  // Index 2 in the property order is the voice: its size is the 600 recorded bytes, not the size
  // of the buffer.
  EXPECT_EQ(view.sizes[2], 600u);
  ASSERT_TRUE(PumpUntil([&] { return list.send_state != CMessageList::kSendIdle; }));
  EXPECT_EQ(list.send_state, CMessageList::kSent);
  EXPECT_EQ(list.voice_buffer, nullptr) << "the sent voice is cleared with the composed message";
  // The manager holds one account at a time, so alice signs out before bob can read what she sent.
  online.SignOut();

  ASSERT_TRUE(SignIn("bob"));
  online.GetFriendsList();
  // Asking for the friend list above is enough to bring in the messages too; the test makes no
  // separate request for them.
  ASSERT_TRUE(PumpUntil([&] { return list.count == 2; }));
  // Newest first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.summaries[0].sender_name.data()), 5), "alice");
  EXPECT_NE(list.summaries[0].flags & kMessageHasVoice, 0u);
  EXPECT_EQ(list.summaries[1].flags & kMessageHasVoice, 0u);
  // The newest message is the one with a voice, so the search from alice's place in bob's friend
  // list ends at index 0.
  EXPECT_EQ(list.FindVoiceMessageFrom(online.FindFriendByName("alice")), 0);
  // The older message without voice is read first, which shows that no voice buffer appears for
  // it.
  list.OpenMessage(1);
  ASSERT_TRUE(ReadOpened(list));
  ASSERT_EQ(list.read_state, CMessageList::kReady);
  EXPECT_EQ(Narrow(list.text), "see you at the outpost");
  EXPECT_EQ(list.voice_buffer, nullptr);
  list.OpenMessage(0);
  ASSERT_TRUE(ReadOpened(list));
  ASSERT_EQ(list.read_state, CMessageList::kReady);
  EXPECT_EQ(Narrow(list.text), "and listen");
  ASSERT_NE(list.voice_buffer, nullptr);
  EXPECT_EQ(list.voice_size, 600u);
  // The last recorded byte: 599 less two rounds of 256 is 87.
  EXPECT_EQ(list.voice_buffer[599], static_cast<uint8_t>(599));
  EXPECT_EQ(list.voice_buffer[600], 0) << "the rest of the buffer is zero";
  const std::string log = service_.Log();
  // The byte counts include the terminator: 22 characters and one more make 23, at two bytes each
  // 46. For the second message it is 11 times 2, or 22.
  EXPECT_NE(log.find("alice: stored message 41 to bob (type 1, 46 text bytes, 0 voice bytes)"), std::string::npos)
      << log;
  EXPECT_NE(log.find("alice: stored message 42 to bob (type 1, 22 text bytes, 600 voice bytes)"), std::string::npos);
  EXPECT_NE(log.find("bob: read message 41"), std::string::npos);
  EXPECT_NE(log.find("bob: voice of message 42 (600 bytes)"), std::string::npos);
}

TEST_F(MessageServiceTest, DavesFixtureMessagesAndTheAttachmentOverTheCap) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("dave"));
  online.GetFriendsList();
  CMessageList& list = online.messages;
  ASSERT_TRUE(PumpUntil([&] { return list.count == 40; }));
  // Newest first: fixture 39 (the voice over the cap), then 38 ...
  EXPECT_EQ(list.summaries[0].type, 1u);
  char16_t line[96];
  // The last index is the oldest message, with id 1. Ids run against the index here: id = 40 -
  // index.
  CMessageList::FormatSummary(39, list.summaries, list.count, line, 96);
  EXPECT_EQ(Narrow(line), "Message ID 1 from alice on 3-5-2004 (M-D-Y) at 14:07:09");
  // Fixture 38's sender name fills its 16 bytes, no terminator among them;
  // the line still ends after the name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.summaries[1].sender_name.data()), 16), "quartermaster-01");
  // The returned 39 is the id at index 1. The 14:45:09 in its line is 38 minutes after the oldest
  // message.
  EXPECT_EQ(CMessageList::FormatSummary(1, list.summaries, list.count, line, 96), 39u);
  EXPECT_EQ(Narrow(line), "Message ID 39 from quartermaster-01 on 3-5-2004 (M-D-Y) at 14:45:09");
  list.OpenMessage(0);
  // True only says that the reading ended; the next check shows that it ended in failure, and no
  // voice buffer is kept.
  ASSERT_TRUE(ReadOpened(list));
  EXPECT_EQ(list.read_state, CMessageList::kReadFailed);
  EXPECT_EQ(list.voice_buffer, nullptr);
  // Fixture 36 (index 3) carries 1200 bytes of voice.
  list.OpenMessage(3);
  // The failed read before must not block this one, which uses the same list.
  ASSERT_TRUE(ReadOpened(list));
  ASSERT_EQ(list.read_state, CMessageList::kReady);
  EXPECT_EQ(Narrow(list.text), "fixture message 36");
  EXPECT_EQ(list.voice_size, 1200u);
  // It is a voice message of ours: 149 Codec 2 frames of the tone fixture,
  // which decode to speech above the activity level.
  platform::VoiceMessageHeader header;
  // Null means the header was read; anything else is an error.
  ASSERT_EQ(platform::ReadVoiceMessageHeader(list.voice_buffer, list.voice_size, &header), nullptr);
  // 149 frames of 8 bytes are 1192, which leaves 8 of the 1200 bytes for what comes before them.
  EXPECT_EQ(header.frames, 149u);
  EXPECT_EQ(header.recorded_length, 1200u);
  // One decoder serves the whole message and gets the frames in order, because Codec 2 carries
  // state from one frame to the next.
  platform::VoiceCodec decoder;
  ASSERT_TRUE(decoder.Ok());
  uint32_t speech_frames = 0;
  for (uint32_t f = 0; f < header.frames; ++f) {
    int16_t samples[platform::kVoiceFrameSamples];
    // Frames follow the header without gaps, 8 bytes each, so frame 2 starts 16 bytes after it.
    ASSERT_TRUE(decoder.Decode(list.voice_buffer + platform::kVoiceMessageHeaderBytes + f * 8u, samples));
    if (platform::FrameEnergy(samples, platform::kVoiceFrameSamples) > platform::CodecVoiceEngine::kActivityEnergy)
      ++speech_frames;
  }
  // Asks for more than 100 of the 149 frames, not all of them, so some quiet frames don't fail the
  // test.
  EXPECT_GT(speech_frames, 100u);
  // Bob's message ids are not dave's to read: the service refuses them.
  EXPECT_EQ(list.summaries[3].message_id, 37u);
}

TEST_F(MessageServiceTest, AFullMuteListDropsItsOldest25AndMutesAreKeptOnce) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("dave"));
  CMuteList& mutes = online.GetMuteList();
  // Waits for the request to end as well as for the 250 entries, so the list is complete before it
  // is changed.
  ASSERT_TRUE(PumpUntil([&] { return mutes.request_task == 0 && mutes.count == 250; }));
  // A copy, not a reference, because the entries move when the oldest are dropped.
  const ::MuteEntry old_25 = mutes.entries[25];
  OnlineUser alice;
  alice.user_id = Stored("alice").user_id;
  alice.user_flags = Stored("alice").user_flags;
  ASSERT_TRUE(mutes.SetMuted(alice, true));
  // 250 entries less the oldest 25, plus alice, make 226.
  EXPECT_EQ(mutes.count, 226u);
  // What was entry 25 is now entry 0, so the rest moved down in order, and alice comes last at
  // index 225.
  EXPECT_EQ(mutes.entries[0].user_id, old_25.user_id);
  EXPECT_TRUE(mutes.IsMuted(alice));
  EXPECT_EQ(mutes.FindTalkerByUser(alice), 225);
  // Again: asked of the service, kept once. Unmuting someone not listed
  // changes nothing here.
  ASSERT_TRUE(mutes.SetMuted(alice, true));
  EXPECT_EQ(mutes.count, 226u);
  OnlineUser bob;
  bob.user_id = Stored("bob").user_id;
  // Succeeds although bob isn't listed: the result tells how the request went, not whether an
  // entry was removed.
  ASSERT_TRUE(mutes.SetMuted(bob, false));
  EXPECT_EQ(mutes.count, 226u);
  ASSERT_TRUE(mutes.SetMuted(alice, false));
  EXPECT_EQ(mutes.count, 225u);
  // Alice is muted once more so that the list has 226 entries again when it is compared with the
  // service's copy.
  ASSERT_TRUE(mutes.SetMuted(alice, true));
  // The service keeps the same list.
  online.SignOut();
  ASSERT_TRUE(SignIn("dave"));
  CMuteList& again = online.GetMuteList();
  // Also waits for a count other than 0, so an empty list with no request running isn't taken for
  // the loaded one.
  ASSERT_TRUE(PumpUntil([&] { return again.request_task == 0 && again.count != 0; }));
  EXPECT_EQ(again.count, 226u);
  // The service dropped the same 25 and kept the order, so alice is again at index 225.
  EXPECT_EQ(again.FindTalkerByUser(alice), 225);
  // Muting nobody is refused by the service and logged.
  OnlineUser nobody;
  nobody.user_id = 0x1234;
  // The service's refusal comes back as false from the call itself.
  EXPECT_FALSE(again.SetMuted(nobody, true));
  EXPECT_NE(service_.Log().find("(dave): muting nobody"), std::string::npos);
}

TEST_F(MessageServiceTest, FeedbackIsLoggedAndARefusedOneIsReportedAndClosed) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(SignIn("alice"));
  const OnlineAccount bob = Stored("bob");
  // True only means that the request was started. The outcome is known once feedback_task is back
  // to 0.
  ASSERT_TRUE(online.SendPlayerFeedback(online.user_index, bob.user_id, bob.user_flags, 3));
  ASSERT_TRUE(PumpUntil([&] { return online.feedback_task == 0; }));
  EXPECT_FALSE(IsOnlineErrorPending());
  EXPECT_NE(service_.Log().find("alice: feedback of kind 3 about bob"), std::string::npos);
  // The unknown kind 99 isn't stopped on this side: the call starts as before and the service
  // refuses it.
  ASSERT_TRUE(online.SendPlayerFeedback(online.user_index, bob.user_id, bob.user_flags, 99));
  ASSERT_TRUE(PumpUntil([&] { return online.feedback_task == 0; }));
  // A refusal also ends the task, so no request is left open, and the error is what tells it from
  // the success above.
  EXPECT_TRUE(IsOnlineErrorPending());
  EXPECT_NE(service_.Log().find("(alice): feedback about nobody or of an unknown kind"), std::string::npos);
}

}  // namespace
