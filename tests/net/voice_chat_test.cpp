// Voice chat of consoles of one session on an in-process fabric, each with
// its own headless voice library, on a manual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/voice_busy.h"
#include "fabric_consoles.h"
#include "net/voice_datagrams.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"
#include "online/voice_packet.h"
#include "platform/clock/clock.h"
#include "platform/voice/headless_voice.h"
#include "ui/ui_manager.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

uint32_t Word(const NetAddress4& a) {
  return (uint32_t{a.bytes[0]} << 24) | (uint32_t{a.bytes[1]} << 16) | (uint32_t{a.bytes[2]} << 8) | a.bytes[3];
}

// Three connected consoles, each chat bound to its own headless library. Tests make voice at one
// of three levels: frames put into the chat's callback (LocalFrame), packets handed to
// DeliverPacket, or a device that talks while Run steps the clock. The clock, the UI manager and
// the online manager are shared by the whole process, so what a test changes there has to be put
// back.
class VoiceChatTest : public ::testing::Test {
 protected:
  static constexpr int kConsoles = 3;
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    CUIManager::Get().option_bits = 0;
    StartConnectedConsoles(fabric_, addresses_, kConsoles, consoles_);
    for (int i = 0; i < kConsoles; ++i) {
      CVoiceChat& chat = Chat(i);
      // The library is set before Start, so the engine that Start creates is the one the tests
      // read through Engine() and Device(i).
      chat.library = &libraries_[i];
      chat.Stop();
      ASSERT_TRUE(chat.Start(true)) << i;
      chat.SyncTalkers();
      // Three consoles less the console itself: a chat holds no talker for its own player.
      ASSERT_EQ(chat.engine.talker_count, 2u);
    }
  }
  // The chats point into libraries_, which is declared after consoles_ and so would be destroyed
  // before it. Stopping the chats and resetting the consoles here ends that use while the
  // libraries still exist.
  void TearDown() override {
    for (int i = 0; i < kConsoles; ++i) Chat(i).Stop();
    for (auto& console : consoles_) console.reset();
    platform::SetClock(previous_clock_);
    CUIManager::Get().option_bits = 0;
  }
  CVoiceChat& Chat(int i) { return consoles_[i]->session.voice_chat; }
  CNetSession& Session(int i) { return consoles_[i]->session; }
  platform::HeadlessVoiceDevice& Device(int i) { return libraries_[i].Device(); }
  // The id comes from the address alone, so a player has the same talker id on each console.
  platform::VoiceTalkerId TalkerOf(int i) { return TalkerIdOfAddress(Word(addresses_[i])); }
  // Queues one local frame on console `i` as its engine would.
  void LocalFrame(int i, uint8_t fill) {
    uint8_t cell[10];
    std::memset(cell, fill, sizeof cell);
    // Enters through the engine's notification with the engine's own port and one 10-byte frame,
    // so queueing and sending run without a device or a clock step.
    Chat(i).notify.OnLocalVoiceData(Chat(i).engine.user_port, 10, cell);
  }
  // The lengths of the voice datagrams waiting for console `i`.
  std::vector<int> Waiting(int i) {
    // Reading takes the datagrams off the socket, so a second call gives only what came since.
    // Updating console `i` first would consume them too, so tests that look at lengths update the
    // sender only.
    std::vector<int> lengths;
    VoiceDatagram datagram;
    while (Session(i).ReceiveVoiceDatagram(&datagram)) lengths.push_back(datagram.length);
    return lengths;
  }
  // Runs `frames` 20 ms steps of every console.
  void Run(int frames) {
    for (int f = 0; f < frames; ++f) {
      // All consoles share the step and are updated in index order. What console 0 sends can reach
      // console 1 within the same step, while console 1's voice waits for the next step to reach
      // console 0.
      clock_.AdvanceMs(20);
      for (int i = 0; i < kConsoles; ++i) Chat(i).Update();
    }
  }

  platform::ManualClock clock_{5000};
  platform::IClock* previous_clock_ = nullptr;
  platform::LoopbackFabric fabric_;
  NetAddress4 addresses_[kConsoles] = {MakeAddress(10, 0, 0, 1), MakeAddress(10, 0, 0, 2), MakeAddress(10, 0, 0, 3)};
  std::unique_ptr<FabricConsole> consoles_[kConsoles];
  platform::HeadlessVoiceLibrary libraries_[kConsoles];
};

// A packet is 3 header bytes, the third being the frame count, and 10 bytes a frame: 3 + 5 * 10 =
// 53 and 3 + 2 * 10 = 23.
TEST_F(VoiceChatTest, FiveFramesGoAtOnceAs53BytesAndTwoAfter20MsAs23) {
  // Starts the 20 ms at the present time, so the four frames below wait because the packet is not
  // full and the timer has not run out.
  Chat(0).send_timer.Restart();
  for (int f = 0; f < 4; ++f) LocalFrame(0, static_cast<uint8_t>(f + 1));
  EXPECT_TRUE(Waiting(1).empty());
  // The fifth frame fills the packet, which leaves from inside the callback, with no Update and no
  // clock movement.
  LocalFrame(0, 5);
  EXPECT_EQ(Waiting(1), (std::vector<int>{53}));
  EXPECT_EQ(Waiting(2), (std::vector<int>{53}));
  EXPECT_EQ(Chat(0).notify.queued, 0u);

  LocalFrame(0, 6);
  LocalFrame(0, 7);
  // The clock has stood at 5000 until here. At 5019 Update holds the two frames back; at 5020,
  // exactly 20 ms, it sends them.
  clock_.AdvanceMs(19);
  Chat(0).Update();
  EXPECT_TRUE(Waiting(1).empty()) << "the send timer has not expired";
  clock_.AdvanceMs(1);
  Chat(0).Update();
  EXPECT_EQ(Waiting(1), (std::vector<int>{23}));
}

TEST_F(VoiceChatTest, AReceivedPacketGivesTheEngineItsFramesUnderTheSendersTalker) {
  uint8_t cells[3][10] = {};
  uint8_t packet[33];
  // Three frames make 3 + 3 * 10 = 33 bytes, which just fills the buffer.
  ASSERT_EQ(BuildVoicePacket(cells, 3, packet, sizeof packet), 33u);
  ASSERT_TRUE(Chat(1).DeliverPacket(packet, sizeof packet, Word(addresses_[0])));
  platform::VoiceTalkerStats stats;
  ASSERT_TRUE(libraries_[1].Engine()->TalkerStats(TalkerOf(0), &stats));
  EXPECT_EQ(stats.frames_submitted, 3u);
  // Console 2 is a talker here as well; its zero shows that the frames were credited by sender
  // address and not to every talker.
  ASSERT_TRUE(libraries_[1].Engine()->TalkerStats(TalkerOf(2), &stats));
  EXPECT_EQ(stats.frames_submitted, 0u);
}

TEST_F(VoiceChatTest, UntrustedPacketsAreDroppedByCase) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t from;
  };
  const uint32_t alice = Word(addresses_[0]);
  // A valid packet of two frames, 3 + 2 * 10 = 23 bytes, from which most cases differ by one byte.
  std::vector<uint8_t> good(23, 0);
  good[2] = 2;
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  // With a count of 3 the frames would need 33 bytes, but only 23 are there. The last two cases
  // carry the valid packet, so only the sender's address can get them refused.
  const Case cases[] = {
      {"byte 0 not 0", with(0, 1), alice},
      {"byte 1 not 0", with(1, 1), alice},
      {"no frames", with(2, 0), alice},
      {"six frames", std::vector<uint8_t>{0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, alice},
      {"frames past the length", with(2, 3), alice},
      {"two bytes", std::vector<uint8_t>{0, 0}, alice},
      {"from an address of no slot", good, Word(MakeAddress(10, 0, 0, 9))},
      {"from the console's own slot", good, Word(addresses_[1])},
  };
  for (const Case& c : cases) {
    // Read anew for each case, so that every refusal must add exactly one to the counter.
    const uint64_t dropped = Chat(1).packets_dropped;
    EXPECT_FALSE(Chat(1).DeliverPacket(c.bytes.data(), c.bytes.size(), c.from)) << c.name;
    EXPECT_EQ(Chat(1).packets_dropped, dropped + 1) << c.name;
  }
  // A player not (or no longer) in the talker table.
  ASSERT_EQ(Chat(1).engine.RemoveTalker(TalkerOf(0)), 0);
  // Alice still has her slot, so a slot alone is not enough: the sender must also be in the talker
  // table, which SyncTalkers fills again below.
  EXPECT_FALSE(Chat(1).DeliverPacket(good.data(), good.size(), alice));
  platform::VoiceTalkerStats stats;
  EXPECT_FALSE(libraries_[1].Engine()->TalkerStats(TalkerOf(0), &stats));
  // Trailing bytes after the frames are ignored.
  Chat(1).SyncTalkers();
  std::vector<uint8_t> longer = good;
  // The count of 2 covers the first 23 bytes; the other 17 are the padding.
  longer.resize(40, 0xEE);
  EXPECT_TRUE(Chat(1).DeliverPacket(longer.data(), longer.size(), alice));
}

TEST_F(VoiceChatTest, OneTalksTheOthersDecodeItAndSeeTheTalkingFlag) {
  Device(0).SetCommunicator(0, true);
  Run(2);
  EXPECT_EQ(Chat(0).communicator_present, 1u);
  EXPECT_TRUE(Chat(0).HasCommunicator());
  // The talk outlasts the 30 steps that follow, so the flag is read in mid-talk. The 40 steps at
  // the end bring the total to 70, past the talk's 50.
  Device(0).Talk(0, 50);
  Run(30);
  for (int listener : {1, 2}) {
    // Used slot 0 is the host, console 0.
    EXPECT_TRUE(Session(listener).IsPlayerTalking(0)) << listener;
    EXPECT_FALSE(Session(listener).IsPlayerTalking(2)) << listener;
    platform::VoiceTalkerStats stats;
    ASSERT_TRUE(libraries_[listener].Engine()->TalkerStats(TalkerOf(0), &stats));
    EXPECT_GT(stats.frames_decoded, 20u) << listener;
    // No headset on the listener: played on the speakers.
    EXPECT_GT(Device(listener).Output(platform::kVoiceSpeakersOutput).frames, 20u) << listener;
  }
  EXPECT_FALSE(Session(0).IsPlayerTalking(0)) << "the local slot";
  Run(40);
  EXPECT_FALSE(Session(1).IsPlayerTalking(0)) << "quiet after the talk";
}

TEST_F(VoiceChatTest, AMutedPlayerIsNeitherSentToNorPlayed) {
  Device(0).SetCommunicator(0, true);
  Device(1).SetCommunicator(0, true);
  Run(1);
  // Console 1 mutes console 0 (its used slot 0).
  Session(1).MutePlayer(0);
  EXPECT_TRUE(Session(1).IsSlotVoiceMuted(0));
  EXPECT_FALSE(Session(1).IsSlotVoiceMuted(1)) << "its own slot";
  // Console 1 talks: console 0 does not get its voice, console 2 does.
  Device(1).Talk(0, 20);
  Run(25);
  platform::VoiceTalkerStats stats;
  ASSERT_TRUE(libraries_[0].Engine()->TalkerStats(TalkerOf(1), &stats));
  EXPECT_EQ(stats.frames_submitted, 0u);
  ASSERT_TRUE(libraries_[2].Engine()->TalkerStats(TalkerOf(1), &stats));
  EXPECT_GT(stats.frames_submitted, 15u);
  // Console 0's voice comes to console 1, which drops it unread: nothing
  // is decoded or played.
  Device(0).Talk(0, 20);
  Run(25);
  ASSERT_TRUE(libraries_[1].Engine()->TalkerStats(TalkerOf(0), &stats));
  EXPECT_EQ(stats.frames_submitted, 0u);
  // A packet holds at most five frames, so 20 frames need at least 4 packets. Muted packets have
  // their own counter and do not count as received.
  EXPECT_GT(Chat(1).packets_muted, 3u);
  EXPECT_EQ(Chat(1).packets_received, 0u);
  EXPECT_EQ(Device(1).Output(0).frames + Device(1).Output(4).frames, 0u);
  // Lifts through the chat what MutePlayer set through the session, so both act on the same mute.
  Chat(1).SetTalkerMuted(0, false);
  Device(0).Talk(0, 20);
  Run(25);
  EXPECT_GT(Device(1).Output(0).frames, 15u) << "unmuted, on console 1's headset";
}

// A signed-in player's mute list holds users: a player muted there, in this
// session or before it, is neither sent to nor heard, though no talker was
// muted; an unknown user (id 0) is never taken for a muted one.
TEST_F(VoiceChatTest, APlayerOnTheSignedInMuteListIsNeitherSentToNorHeard) {
  COnlineManager& online = COnlineManager::Get();
  // The online manager outlives the test, so its state and list count are saved here and put back
  // at the end.
  const uint32_t state = online.sign_in.state;
  const uint32_t count = online.mute_list.count;
  online.sign_in.state = COnlineSignIn::kSignedIn;
  // The list as the sign-in read it from the service.
  online.mute_list.count = 1;
  online.mute_list.entries[0] = {0x0009000000000A11ull, 0x1u};
  NetPlayerSlot* alice = Session(1).slots.GetNthUsed(0);
  ASSERT_NE(alice, nullptr);
  ASSERT_FALSE(alice->IsLocal());
  EXPECT_FALSE(Session(1).IsSlotVoiceMuted(0)) << "no user in the slot";
  const uint64_t id = 0x0009000000000A11ull;
  // All three consoles share the one mute list, but only console 1's slot table gets the user id.
  // That is why console 1 alone mutes Alice and console 2 still hears everything.
  std::memcpy(alice->user_id, &id, sizeof id);
  // Only the low two bits count in the match: 0x5 & 3 is 1, the same as the entry's 0x1.
  alice->user_flags = 0x5u;  // the same low two bits
  EXPECT_TRUE(Session(1).IsSlotVoiceMuted(0));
  EXPECT_FALSE(Session(1).IsSlotVoiceMuted(2)) << "another player";
  Device(0).SetCommunicator(0, true);
  Device(1).SetCommunicator(0, true);
  Run(1);
  Device(0).Talk(0, 20);
  Device(1).Talk(0, 20);
  Run(25);
  platform::VoiceTalkerStats stats;
  ASSERT_TRUE(libraries_[1].Engine()->TalkerStats(TalkerOf(0), &stats));
  EXPECT_EQ(stats.frames_submitted, 0u) << "console 0's voice is dropped on arrival";
  EXPECT_GT(Chat(1).packets_muted, 3u);
  ASSERT_TRUE(libraries_[0].Engine()->TalkerStats(TalkerOf(1), &stats));
  EXPECT_EQ(stats.frames_submitted, 0u) << "console 1 sends console 0 nothing";
  ASSERT_TRUE(libraries_[2].Engine()->TalkerStats(TalkerOf(1), &stats));
  EXPECT_GT(stats.frames_submitted, 15u) << "console 2 hears console 1";
  std::memset(alice->user_id, 0, sizeof alice->user_id);
  online.mute_list.count = count;
  online.sign_in.state = state;
}

TEST_F(VoiceChatTest, RoutingFollowsTheHeadsetAndTheOption) {
  // Console 1 hears console 0; which output plays it.
  struct Case {
    const char* name;
    bool headset;
    bool through_speakers;
    uint32_t output;
  };
  // The headset plays only when it is present and the option is off; the other cases go to the
  // speakers.
  const Case cases[] = {
      {"a headset, the option off", true, false, 0},
      {"a headset, the option on", true, true, platform::kVoiceSpeakersOutput},
      {"no headset", false, false, platform::kVoiceSpeakersOutput},
  };
  Device(0).SetCommunicator(0, true);
  for (const Case& c : cases) {
    Device(1).SetCommunicator(0, c.headset);
    Run(1);
    // Comes after the step that notices the headset, because a headset change sets the routing by
    // itself and would override an earlier call.
    Chat(1).ApplyOutputRouting(c.through_speakers);
    // The outputs count on from case to case, so each case is judged by the difference.
    const uint64_t before[2] = {Device(1).Output(0).frames, Device(1).Output(4).frames};
    Device(0).Talk(0, 10);
    Run(15);
    const uint64_t headset = Device(1).Output(0).frames - before[0];
    const uint64_t speakers = Device(1).Output(4).frames - before[1];
    EXPECT_GT(c.output == 0 ? headset : speakers, 5u) << c.name;
    EXPECT_EQ(c.output == 0 ? speakers : headset, 0u) << c.name;
  }
}

TEST_F(VoiceChatTest, ReinsertingAHeadsetTurnsTheSpeakersOptionOff) {
  CUIManager& ui = CUIManager::Get();
  ui.option_bits = CUIManager::kOptionVoiceThroughSpeakers;
  Chat(1).ApplyOutputRouting(true);
  Device(1).SetCommunicator(0, true);
  Run(1);
  EXPECT_NE(ui.option_bits & CUIManager::kOptionVoiceThroughSpeakers, 0) << "the first insertion keeps it";
  Device(1).SetCommunicator(0, false);
  Run(1);
  // Removing the headset is enough to move the voice to the speakers.
  EXPECT_EQ(Chat(1).engine.speakers, 1u);
  Device(1).SetCommunicator(0, true);
  Run(1);
  EXPECT_EQ(ui.option_bits & CUIManager::kOptionVoiceThroughSpeakers, 0);
  EXPECT_EQ(Chat(1).engine.speakers, 0u);
  EXPECT_NE(Session(1).slots.GetLocalSlot()->voice_flags & kVoiceOn, 0) << "the others learn it";
}

TEST_F(VoiceChatTest, TheTalkerTableKeepsOneRecordRefusesANinthAndFillsAGapWithTheLast) {
  CVoiceEngine& engine = Chat(0).engine;
  EXPECT_EQ(engine.AddTalker(TalkerOf(1)), 0) << "already there";
  EXPECT_EQ(engine.talker_count, 2u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(engine.AddTalker(TalkerIdOfAddress(0x0B000001u + i)), 0);
  EXPECT_EQ(engine.talker_count, 8u);
  EXPECT_EQ(engine.AddTalker(TalkerIdOfAddress(0x0C000001u)), platform::kVoiceFail) << "a ninth";
  const platform::VoiceTalkerId first = engine.talkers[0].id;
  const platform::VoiceTalkerId last = engine.talkers[7].id;
  EXPECT_EQ(engine.RemoveTalker(first), 0);
  // The last record moves into the gap, so removal changes the order: an index or pointer into the
  // table must not be kept across it.
  EXPECT_TRUE(engine.talkers[0].id == last);
  EXPECT_EQ(engine.RemoveTalker(first), platform::kVoiceFail);
  EXPECT_EQ(engine.SetTalkerMuted(first, true), platform::kVoiceFail);
  EXPECT_FALSE(engine.IsTalkerMuted(first));
}

TEST_F(VoiceChatTest, AVoiceBannedPlayerSendsNothingAndKeepsItsQueue) {
  COnlineManager& online = COnlineManager::Get();
  const uint32_t state = online.sign_in.state;
  const uint32_t flags = online.sign_in.account.user_flags;
  online.sign_in.state = COnlineSignIn::kSignedIn;
  online.sign_in.account.user_flags = platform::kUserFlagVoiceBanned;
  // Set directly, since the ban would refuse frames offered through LocalFrame.
  Chat(0).notify.queued = 2;
  LocalFrame(0, 1);
  EXPECT_EQ(Chat(0).notify.queued, 2u) << "no new frame is taken";
  // Well past the 20 ms send timer, so it is the ban that keeps the two frames from going.
  clock_.AdvanceMs(40);
  Chat(0).Update();
  EXPECT_EQ(Chat(0).notify.queued, 2u);
  EXPECT_TRUE(Waiting(1).empty());
  EXPECT_FALSE(Chat(0).CanRecordVoiceMessage());
  online.sign_in.state = state;
  online.sign_in.account.user_flags = flags;
}

TEST_F(VoiceChatTest, AFailedEngineOrSettingStartsNothing) {
  CVoiceChat& chat = Chat(0);
  chat.Stop();
  libraries_[0].RefuseCreate(static_cast<int32_t>(0x8007000Eu));
  EXPECT_FALSE(chat.Start(true));
  EXPECT_EQ(chat.started, 0u);
  EXPECT_EQ(chat.engine.created, 0u);
  EXPECT_TRUE(IsOnlineErrorPending()) << "the library's code is recorded";
  // The pending error is shared state and would otherwise still be there after this test.
  ClearOnlineError();
  libraries_[0].RefuseCreate(0);
  EXPECT_TRUE(chat.Start(true));
  // Without the network started nothing starts.
  chat.Stop();
  CNetSession idle(nullptr);
  EXPECT_FALSE(idle.voice_chat.Start(true));
}

TEST_F(VoiceChatTest, TalkersFollowTheSessionsSlots) {
  // DropPlayer wants a player id, so the id is looked up from used slot 1. The talker goes only
  // when SyncTalkers next compares the table with the slots.
  Session(0).DropPlayer(Session(0).slots.GetNthUsed(1)->player_id);
  Chat(0).SyncTalkers();
  EXPECT_EQ(Chat(0).engine.talker_count, 1u);
  EXPECT_NE(Chat(0).engine.FindTalker(TalkerOf(2)), nullptr);
  EXPECT_EQ(Chat(0).engine.FindTalker(TalkerOf(1)), nullptr);
}

}  // namespace
