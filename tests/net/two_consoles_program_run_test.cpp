// Two (or three) game programs on this machine play "range" as consoles of one
// session over UDP: one hosts at 127.A.B.11, the other joins from
// 127.A.B.12 (A.B from this test's process id, so runs side by side never
// meet). The host's pad script gives Alpha the fire order; it is applied at
// the same turn on both consoles, two turns after it was sent, the soldiers
// fire on both, and every turn both confirmed carries the same world
// checksum. A console that waits for the other spends main-loop frames, so
// each runs more frames than the turns it needs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_runs.h"
#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "net/control_packets.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "online/online_manager.h"
#include "online/online_service_fixture.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/online/account_store.h"
#include "platform/online/online_library.h"
#include "platform/online/voice_relay_wire.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

// Runs host and joiner side by side until both end; `extra` options go to
// both.
void RunTwoConsoles(const std::string& host_script, const std::string& join_script, int frames, ConsoleRun* host,
                    ConsoleRun* joiner, const std::string& extra = "", Finding finding = Finding::kByAddress) {
  const bool search = finding == Finding::kBySearch;
  const std::string host_address = Address(search ? 1 : 11);
  const std::string join_address = Address(search ? 2 : 12);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", host_script, frames, "--net-address " + host_address + " --net-host " + extra},
      {"join", join_script, frames,
       "--net-address " + join_address + " --net-join " + (search ? "search" : host_address) + " " + extra},
  });
  *host = runs[0];
  *joiner = runs[1];
}

// Both consoles confirmed more than `turns` turns from the first on, each
// with the same world checksum on both.
void ExpectEqualChecksumsFromTheFirstTurn(const ConsoleRun& host, const ConsoleRun& joiner, uint32_t turns) {
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(host.log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(joiner.log);
  uint32_t last_common = 0;
  while (host_sums.count(last_common + 1) != 0 && join_sums.count(last_common + 1) != 0) ++last_common;
  EXPECT_GT(last_common, turns);
  for (uint32_t turn = 1; turn <= last_common; ++turn)
    EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
}

// The turn at which the fire order's block was applied, or -1.
long FireOrderAppliedTurn(const std::string& log) {
  std::smatch match;
  const std::regex applied(R"(turn (\d+): block of \d+ records applied \(first: fire order\))");
  return std::regex_search(log, match, applied) ? std::stol(match[1].str()) : -1;
}

TEST(TwoConsolesProgramRun, TheHostsFireOrderActsAtTheSameTurnOnBothAndTheChecksumsStayEqual) {
  // The sample script presses X late for its picture; here the order comes
  // early, so that many turns follow it.
  const std::string fire = SampleScriptWithMoves("fire.txt", {{"850 0 down X", "300"}, {"852 0 up X", "302"}});
  ASSERT_FALSE(fire.empty());
  ConsoleRun host;
  ConsoleRun joiner;
  RunTwoConsoles(fire, "1 0 insert\n", 1300, &host, &joiner);
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_NE(run->log.find("network: UDP at 127."), std::string::npos);
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;
  }

  // The order: appended on the host, sent at a turn boundary, due two turns
  // later, applied at that turn on both consoles; the soldiers fire on both.
  ExpectStepsInOrder(host.log, {"order fire: kind 2 appended", "records sent at turn"});
  // The first block sent after the order was appended (the level start's
  // choice of the unit to control went in an earlier block).
  std::smatch sent;
  const std::regex sent_line(R"(block of \d+ records sent at turn (\d+), due at turn (\d+))");
  const size_t appended = host.log.find("order fire: kind 2 appended");
  ASSERT_NE(appended, std::string::npos);
  const std::string after_order = host.log.substr(appended);
  ASSERT_TRUE(std::regex_search(after_order, sent, sent_line));
  const long sent_turn = std::stol(sent[1].str());
  const long due_turn = std::stol(sent[2].str());
  EXPECT_EQ(due_turn, sent_turn + 2);
  EXPECT_EQ(FireOrderAppliedTurn(host.log), due_turn) << host.log;
  EXPECT_EQ(FireOrderAppliedTurn(joiner.log), due_turn) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner}) {
    ExpectStepsInOrder(run->log, {
                                     "records applied (first: fire order)",
                                     "handled by CAIManager::OnFireOrder",
                                     "fire order: queued CAITeamAutoFireAction",
                                     "queued CAITeamFireAction",
                                     "soldier fire: unit",
                                     " shot 1 at ",
                                 });
  }
  // The joiner's own pad gave no order: the one it applied came over the
  // network.
  EXPECT_EQ(CountInLog(joiner.log, "order fire: kind 2 appended"), 0u);

  // Both confirmed every turn from the first on, well past the shots, each
  // with the same world checksum.
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(host.log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(joiner.log);
  uint32_t last_common = 0;
  while (host_sums.count(last_common + 1) != 0 && join_sums.count(last_common + 1) != 0) ++last_common;
  EXPECT_GT(last_common, static_cast<uint32_t>(due_turn) + 10) << "the turns both confirmed end before the shots";
  for (uint32_t turn = 1; turn <= last_common; ++turn)
    EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
  // No turn confirmed by one console alone (before the other ended) differs.
  for (const auto& [turn, sum] : host_sums) {
    if (join_sums.count(turn) != 0) {
      EXPECT_EQ(sum, join_sums.at(turn)) << "turn " << turn;
    }
  }
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "world checksums differ"), 0u);
}

// The host's debug console sends the soldier fire order a target cursor
// sends (a record of kind 19 naming Alpha's soldier by his network id, with
// the fire cone from Alpha's line toward the yard): both consoles apply it
// at the same turn, the smart fire on both decides its cover, line of sight
// and variant alike and hands him his fire, and every turn both confirmed
// carries the same world checksum.
TEST(TwoConsolesProgramRun, TheHostsSmartFireOrderDecidesAlikeOnBothAndTheChecksumsStayEqual) {
  const std::string host_address = Address(41);
  const std::string join_address = Address(42);
  const std::string order = " --console '150:Net.Send 19 9 -5.0 1.5 -10.0 0.3625 0.0 0.932 0.0 0.0 0.0 1.0'";
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n", 700, "--net-address " + host_address + " --net-host" + order},
      {"join", "1 0 insert\n", 700, "--net-address " + join_address + " --net-join " + host_address},
  });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  // The decision line each console logged for the order, the same on both.
  std::string decisions[2];
  for (int i = 0; i < 2; ++i) {
    const ConsoleRun& run = runs[static_cast<size_t>(i)];
    ExpectStepsInOrder(run.log, {
                                    "join: in session as player",
                                    "handled by CAIManager::OnSoldierFire",
                                    "soldier fire: answer 3 (fire queued)",
                                    "smart fire: soldier",
                                });
    std::smatch decided;
    ASSERT_TRUE(std::regex_search(run.log, decided, std::regex(R"(smart fire: soldier \d+ fires at [^\n]*)")))
        << run.log;
    decisions[i] = decided[0].str();
  }
  EXPECT_EQ(decisions[0], decisions[1]);
  EXPECT_EQ(CountInLog(host.log, "smart fire: soldier"), CountInLog(joiner.log, "smart fire: soldier"));
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 20);
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "world checksums differ"), 0u);
}

// Each console stores its recording of the session from the debug console
// while the turns go on; each recording then replays alone, in a program of
// its own without a session: its header's slot table passes the check, the
// host's fire order is applied again from the recorded blocks, and the
// replay meets every synchronisation value its console wrote up to the save.
// The host gives the fire order, both consoles save their recording, and
// each recording replays alone to the same per-frame sync values; `host_extra`
// and `join_extra` go to the live runs only.
void ExpectEachRecordingReplaysAlone(int first_address, const std::string& host_extra, const std::string& join_extra,
                                     std::vector<ConsoleRun>* live_runs) {
  const std::string fire = SampleScriptWithMoves("fire.txt", {{"850 0 down X", "300"}, {"852 0 up X", "302"}});
  ASSERT_FALSE(fire.empty());
  const RunFolder home;
  const std::string save = " --console '1000:Net.SaveRecording session'";
  const std::string host_address = Address(first_address);
  const std::string join_address = Address(first_address + 1);
  const std::vector<ConsoleRun> runs = RunConsolesIn(
      home.path(), {
                       {"host", fire, 1100, "--net-address " + host_address + " --net-host" + save + host_extra},
                       {"join", "1 0 insert\n", 1100,
                        "--net-address " + join_address + " --net-join " + host_address + save + join_extra},
                   });
  *live_runs = runs;
  for (const ConsoleRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_NE(run.log.find("join: in session as player"), std::string::npos) << run.log;
    // The level's roster is built from the session's table.
    EXPECT_NE(run.log.find("roster: 2 player(s)"), std::string::npos);
    ASSERT_NE(run.log.find("Net.SaveRecording: the recording is stored as \"session\""), std::string::npos)
        << run.log;
  }
  ExpectEqualChecksumsFromTheFirstTurn(runs[0], runs[1], 20);

  for (const char* name : {"host", "join"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = home.path() / name;
    const ConsoleRun live = ReadRun(folder);
    std::system(("(" + ConsoleCommand(folder, "1 0 insert\n", 1100, "", "Default.session.replay", "replay") + ")").c_str());
    const ConsoleRun replay = ReadRun(folder, "replay");
    ASSERT_EQ(replay.status, 0) << replay.log;
    EXPECT_NE(replay.log.find("slot table of 2 players, host slot 0"), std::string::npos) << replay.log;
    EXPECT_EQ(CountInLog(replay.log, "network: UDP at"), 0u);
    EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
    // The fire order the host gave live is applied at the same turn again.
    const long live_turn = FireOrderAppliedTurn(live.log);
    ASSERT_GT(live_turn, 0);
    EXPECT_EQ(FireOrderAppliedTurn(replay.log), live_turn);
    // Every value written before the save is met again, in order.
    ExpectRecordedSyncValuesMet(live.log, replay.log);
  }
}

TEST(TwoConsolesProgramRun, EachConsolesRecordingReplaysAloneToTheSameSyncValues) {
  std::vector<ConsoleRun> runs;
  ExpectEachRecordingReplaysAlone(11, "", "", &runs);
}

// Voice chat runs through the live match (the host talks, the joiner decodes
// it) while the joiner's snapshot goes to the host over the transfer
// channel: neither is part of the turns, so the checksums stay equal and
// each recording, replayed without voice or transfer, meets the same sync
// values.
TEST(TwoConsolesProgramRun, WithVoiceChatAndATransferRunningEachRecordingStillReplaysToTheSameSyncValues) {
  const std::string voice = " --console '20:Voice.Start' --console '990:Voice.Status'";
  std::vector<ConsoleRun> runs;
  ExpectEachRecordingReplaysAlone(
      41, voice + " --console '25:Voice.Headset on' --console '40:Voice.Talk 4' --console '500:Voice.Talk 6'",
      voice + " --console '450:Net.SyncDump'", &runs);
  ASSERT_EQ(runs.size(), 2u);
  const std::string talker = "talker " + Address(41);
  ExpectStepsInOrder(runs[1].log, {(talker + " is talking").c_str(), (talker + " stopped talking").c_str(),
                                   (talker + " is talking").c_str()});
  EXPECT_GT(CountInLog(runs[0].log, "speaks the tone fixture"), 1u) << runs[0].log;
  // The transfer ran beside the talk, and the host took the whole block.
  ExpectStepsInOrder(runs[1].log, {"sync dump of turn", "bytes offered to player", "(sending): 50% of"});
  ExpectStepsInOrder(runs[0].log, {"sync dump of slot", "(receiving): 50% of", "bytes written to U:\\syncsave.bin"});
  EXPECT_EQ(CountInLog(runs[0].log, "world checksums differ") + CountInLog(runs[1].log, "world checksums differ"), 0u);
}

// A UDP socket of a third machine at `address`, bound to the physical port
// of logical `port`, so that the consoles' sockets take what it sends as
// coming from a console's socket of that port.
class ForgingSocket {
 public:
  ForgingSocket(const std::string& address, uint16_t port) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_port = htons(static_cast<uint16_t>(40000 + port));
    ::inet_pton(AF_INET, address.c_str(), &own.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0;
  }
  ~ForgingSocket() { ::close(fd_); }
  bool Bound() const { return bound_; }
  void Send(const std::string& to, const std::vector<uint8_t>& bytes) const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<uint16_t>(40000 + port_));
    ::inet_pton(AF_INET, to.c_str(), &destination.sin_addr);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  bool bound_ = false;
};

std::vector<uint8_t> Forged(uint8_t type, uint32_t sequence, uint32_t id) {
  std::vector<uint8_t> packet(ControlPacketSizeOfType(type), 0);
  packet[0] = type;
  wire::PutU32(packet.data() + 1, sequence);
  if (packet.size() >= 9) wire::PutU32(packet.data() + 5, id);
  return packet;
}

TEST(TwoConsolesProgramRun, ForgedPacketsFromAThirdMachineAreDroppedAndTheTurnsGoOn) {
  const std::string host_address = Address(11);
  const std::string join_address = Address(12);
  ForgingSocket control(Address(13), kControlPort);
  ForgingSocket game(Address(13), 1000);
  ASSERT_TRUE(control.Bound());
  ASSERT_TRUE(game.Bound());
  std::vector<std::vector<uint8_t>> control_packets;
  for (uint8_t type : {kPacketKick, kPacketLeave, kPacketDropPlayer, kPacketContact, kPacketLobbyState,
                       kPacketStartGame, kPacketAck, kPacketVoice})
    control_packets.push_back(Forged(type, 1000u + type, type == kPacketLeave ? 1u : 2u));
  control_packets.push_back(std::vector<uint8_t>(1400, kPacketAccept));  // oversized
  std::vector<uint8_t> short_announce(13, 0);
  short_announce[0] = kPacketAnnounce;
  control_packets.push_back(short_announce);
  // A table image naming host slot 9.
  std::vector<uint8_t> image = Forged(kPacketAccept, 3000, 0);
  wire::PutU32(image.data() + 5 + 872, 0x29u);
  control_packets.push_back(image);
  std::vector<std::vector<uint8_t>> block_datagrams;
  std::vector<uint8_t> bad_length(40, 0);
  wire::PutU16(bad_length.data(), 1300);
  block_datagrams.push_back(bad_length);
  std::vector<uint8_t> lone(19 + 1284, 0);  // a lone block above the append limit
  wire::PutU16(lone.data(), 1284);
  block_datagrams.push_back(lone);
  block_datagrams.push_back(std::vector<uint8_t>(1500, 0x11));  // oversized

  std::atomic<bool> running{true};
  std::thread forger([&] {
    // Through the join and well into the level.
    const auto start = std::chrono::steady_clock::now();
    while (running.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
      for (const std::string& to : {host_address, join_address}) {
        for (const std::vector<uint8_t>& packet : control_packets) control.Send(to, packet);
        for (const std::vector<uint8_t>& datagram : block_datagrams) game.Send(to, datagram);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  ConsoleRun host;
  ConsoleRun joiner;
  RunTwoConsoles("1 0 insert\n", "1 0 insert\n", 700, &host, &joiner,
                 "--console '600:Net.Slots' --console '601:Net.Packets'");
  running = false;
  forger.join();
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;
    EXPECT_GT(CountInLog(run->log, "control packet dropped: type 8, 6 bytes, from 127."), 0u);
    EXPECT_GT(CountInLog(run->log, "the source holds no slot"), 0u);
    EXPECT_GT(CountInLog(run->log, "block datagram dropped: "), 0u);
    EXPECT_EQ(CountInLog(run->log, "kicked by the host"), 0u);
    EXPECT_EQ(CountInLog(run->log, "leaves the session"), 0u);
    // The console's counts: both players in the table, the forged kicks
    // counted as dropped by sender.
    EXPECT_NE(run->log.find("Net.Slots: 2 player(s)"), std::string::npos);
    std::smatch kicks;
    const std::regex kick_counts(R"(type 8: 0 sent, 0 received, 0 dropped by size, (\d+) dropped by sender)");
    ASSERT_TRUE(std::regex_search(run->log, kicks, kick_counts));
    EXPECT_GT(std::stoul(kicks[1].str()), 0u);
  }
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 20);
}

// Lines of `log` from the level's intro movie request to the level's start.
std::string IntroMovieLines(const std::string& log) {
  const size_t requested = log.find("level movie D:\\Video\\OutpostIntro.vid requested");
  const size_t over = log.find("intro movie over: the level starts", requested);
  if (requested == std::string::npos || over == std::string::npos) return std::string();
  return log.substr(requested, over - requested);
}

// "outpost" opens with its intro movie. The host's pad skips it (START a few
// frames into the movie): the host sends packet 13 to the joiner, whose
// movie then ends as well without playing to its last frame. The joiner runs
// on the real clock, so its movie lasts its real length and the host's word
// comes before the movie's end (or before its first frame, which ends it at
// once). Nobody else sends packet 13, and the two play on alike.
TEST(TwoConsolesProgramRun, TheHostsMovieSkipEndsTheJoinersIntroMovieToo) {
  const std::string host_address = Address(21);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n7 0 down START\n9 0 up START\n", 300,
       "--net-address " + host_address + " --net-host --console '290:Net.Packets'", "outpost"},
      {"join", "1 0 insert\n", 300,
       "--net-address " + Address(22) + " --net-join " + host_address + " --console '290:Net.Packets'", "outpost",
       false},
  });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner})
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;

  // The host: its movie opened, its pad skipped it, packet 13 went to the
  // joiner, and the level started before the movie's last frame.
  const std::string sent = "control packet sent: type 13, 6 bytes, sequence ";
  ExpectStepsInOrder(host.log, {"level movie D:\\Video\\OutpostIntro.vid requested", "OutpostIntro.vid opened",
                                sent.c_str(), "movie skipped by the host (control packet 13)",
                                "intro movie over: the level starts"});
  EXPECT_NE(host.log.find("peer " + Address(22) + ":1001", host.log.find(sent)), std::string::npos);
  const std::string host_movie = IntroMovieLines(host.log);
  ASSERT_FALSE(host_movie.empty()) << host.log;
  EXPECT_EQ(CountInLog(host_movie, "OutpostIntro.vid done at frame"), 0u) << host_movie;

  // The joiner: the host's packet taken, and its own movie over without
  // playing to its end; its pad pressed nothing, so it sent no packet 13.
  EXPECT_NE(joiner.log.find("the host started the game (control packet 13)"), std::string::npos) << joiner.log;
  EXPECT_LT(joiner.log.find("the host started the game (control packet 13)"),
            joiner.log.find("intro movie over: the level starts"));
  const std::string join_movie = IntroMovieLines(joiner.log);
  ASSERT_FALSE(join_movie.empty()) << joiner.log;
  EXPECT_EQ(CountInLog(join_movie, "OutpostIntro.vid done at frame"), 0u) << join_movie;
  EXPECT_EQ(CountInLog(joiner.log, "control packet sent: type 13"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "movie skipped on this console"), 0u);
  // Each console's count of packet 13: one sent by the host, one taken by
  // the joiner, none dropped.
  EXPECT_NE(host.log.find("type 13: 1 sent, 0 received, 0 dropped by size, 0 dropped by sender"), std::string::npos)
      << host.log;
  EXPECT_NE(joiner.log.find("type 13: 0 sent, 1 received, 0 dropped by size, 0 dropped by sender"),
            std::string::npos)
      << joiner.log;
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 5);
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "world checksums differ"), 0u);
}

// A change on the joiner alone (its debug console walks every soldier) makes
// the consoles disagree: the first confirmed turn after it shows different
// world checksums on both, each writes its snapshot to
// "U:\syncsave.local.bin", the joiner offers its dump to the host, and the
// host's transfer writes it to "U:\syncsave.bin". The data tool's dump mode
// then finds both of the host's files sealed snapshots that differ.
TEST(TwoConsolesProgramRun, ADivergenceIsDumpedOnBothAndTheJoinersDumpReachesTheHost) {
  const RunFolder home;
  const std::string host_address = Address(51);
  const std::vector<ConsoleRun> runs = RunConsolesIn(
      home.path(), {
                       {"host", "1 0 insert\n", 900, "--net-address " + host_address + " --net-host"},
                       {"join", "1 0 insert\n", 900,
                        "--net-address " + Address(52) + " --net-join " + host_address +
                            " --console '300:Char.Walk 2 0'"},
                   });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  // Caught at one turn on both, and dumped there once.
  std::smatch differ;
  const std::regex differ_line(R"(turn (\d+): world checksums differ)");
  ASSERT_TRUE(std::regex_search(host.log, differ, differ_line)) << host.log;
  const std::string turn = differ[1].str();
  ASSERT_TRUE(std::regex_search(joiner.log, differ, differ_line)) << joiner.log;
  EXPECT_EQ(differ[1].str(), turn);
  const std::string dumped = "sync dump of turn " + turn + ": ";
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_EQ(CountInLog(run->log, "bytes written to U:\\syncsave.local.bin"), 1u) << run->log;
    EXPECT_NE(run->log.find(dumped), std::string::npos) << run->log;
  }
  ExpectStepsInOrder(joiner.log, {"world checksums differ", "syncsave.local.bin", "bytes offered to player",
                                  "(sending): 25% of", "(sending): 50% of", "(sending): 75% of"});
  ExpectStepsInOrder(host.log, {"world checksums differ", "syncsave.local.bin", "offers", "sync dump of slot",
                                "(receiving): 25% of", "(receiving): 50% of", "(receiving): 75% of",
                                "bytes written to U:\\syncsave.bin"});

  // The files: each console's own dump, and the joiner's on the host.
  const auto save = [&](const char* console, const char* file) {
    return home.path() / console / "data" / "squad-tactics" / "save" / file;
  };
  ASSERT_TRUE(std::filesystem::exists(save("host", "syncsave.local.bin")));
  ASSERT_TRUE(std::filesystem::exists(save("join", "syncsave.local.bin")));
  ASSERT_TRUE(std::filesystem::exists(save("host", "syncsave.bin")));
  EXPECT_EQ(ReadFile(save("host", "syncsave.bin")), ReadFile(save("join", "syncsave.local.bin")));
  const std::string compare = "'" GAME_TEST_BINARY_DIR "/bin/make_data' --compare-dumps '" +
                              save("host", "syncsave.local.bin").string() + "' '" +
                              save("host", "syncsave.bin").string() + "' > '" +
                              (home.path() / "compare.txt").string() + "'";
  const int status = std::system(compare.c_str());
  const std::string printed = ReadFile(home.path() / "compare.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << printed;
  EXPECT_NE(printed.find("dump A: "), std::string::npos) << printed;
  EXPECT_EQ(CountInLog(printed, "sealed"), 2u) << printed;
  EXPECT_NE(printed.find("byte(s) differ"), std::string::npos) << printed;
}

// The joiner finds the host by a search of the local link (queries on port
// 1002 until the host announces its session), joins it, and while they play
// each sends a keepalive (packet 11) every 2000 ms that the other takes.
TEST(TwoConsolesProgramRun, TheJoinerFindsTheHostByASearchAndBothKeepTheSessionAlive) {
  ConsoleRun host;
  ConsoleRun joiner;
  RunTwoConsoles("1 0 insert\n", "1 0 insert\n", 420, &host, &joiner, "--console '400:Net.Packets'",
                 Finding::kBySearch);
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  const std::string announced = "search: " + Address(1) + ":1002 announces a session of 1 of 2 players";
  const std::string asking = "join: asking " + Address(1) + ":1001";
  const std::string answered = "search: answered the query of " + Address(2) + ":1002";
  const std::string taken = "join: " + Address(2) + ":1001 takes slot of player";
  ExpectStepsInOrder(joiner.log, {"join: searching the local link for a session", announced.c_str(), asking.c_str(),
                                  "join: in session as player"});
  ExpectStepsInOrder(host.log, {answered.c_str(), taken.c_str(), "join: in session as player"});
  // 400 frames of 33 ms: five or six keepalive rounds, each taken by the
  // other console.
  const std::regex keepalives(R"(type 11: (\d+) sent, (\d+) received, 0 dropped by size, 0 dropped by sender)");
  for (const ConsoleRun* run : {&host, &joiner}) {
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(run->log, counts, keepalives)) << run->log;
    EXPECT_GE(std::stoul(counts[1].str()), 4u);
    EXPECT_GE(std::stoul(counts[2].str()), 4u);
    EXPECT_EQ(CountInLog(run->log, "is dropped: silent"), 0u);
    EXPECT_EQ(CountInLog(run->log, "the session is lost"), 0u);
  }
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 20);
}

// Three consoles: the host waits for three players; both joiners reach it
// and each other, report ready, and every console starts the match with the
// host's seed. The host's fire order acts at the same turn on all three and
// every turn all three confirmed carries the same checksum.
TEST(ThreeConsolesProgramRun, TheMeshFormsTheLobbyAgreesAndTheHostsOrderActsAlikeEverywhere) {
  const std::string fire = SampleScriptWithMoves("fire.txt", {{"850 0 down X", "300"}, {"852 0 up X", "302"}});
  ASSERT_FALSE(fire.empty());
  const std::string host_address = Address(31);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", fire, 1000, "--net-address " + host_address + " --net-host --net-players 3 --console '990:Net.Session'"},
      {"first", "1 0 insert\n", 1000, "--net-address " + Address(32) + " --net-join " + host_address},
      {"second", "1 0 insert\n", 1000, "--net-address " + Address(33) + " --net-join " + host_address},
  });
  for (const ConsoleRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("of 3 (host player 1)"), std::string::npos) << run.log;
  }
  const ConsoleRun& host = runs[0];
  ExpectStepsInOrder(host.log, {"waiting for 3 players", "mesh: player 2 announced", "mesh: player 3 announced",
                                "mesh: player 3 reached every player", "lobby: player 3 is ready",
                                "lobby: the host starts the match with seed", "lobby: match started for 3 players"});
  // The joiners may reach the host in either order: player 2 is the one
  // that came first.
  const size_t first = runs[1].log.find("in session as player 2 of 3") != std::string::npos ? 1 : 2;
  const size_t last = 3 - first;
  ExpectStepsInOrder(runs[first].log, {"session mode 6", "mesh: player 3 joined; introduced to it",
                                   "lobby: the host started the match with seed"});
  ExpectStepsInOrder(runs[last].log, {"session mode 5", "mesh: player 3 reached player 2",
                                   "mesh: the host confirmed every contact; session mode 6",
                                   "lobby: the host started the match with seed"});
  // One seed on all three.
  const std::regex seed_line(R"(the host start(?:s|ed) the match with seed ([0-9A-F]{8}))");
  std::smatch seed;
  ASSERT_TRUE(std::regex_search(host.log, seed, seed_line));
  for (const ConsoleRun& run : runs) EXPECT_NE(run.log.find("with seed " + seed[1].str()), std::string::npos);
  EXPECT_NE(host.log.find("Net.Session: mode 6, host, 3 player(s)"), std::string::npos) << host.log;

  const long due = FireOrderAppliedTurn(host.log);
  ASSERT_GT(due, 0) << host.log;
  for (const ConsoleRun& run : runs) EXPECT_EQ(FireOrderAppliedTurn(run.log), due) << run.log;
  ExpectEqualChecksumsFromTheFirstTurn(host, runs[1], static_cast<uint32_t>(due) + 10);
  ExpectEqualChecksumsFromTheFirstTurn(host, runs[2], static_cast<uint32_t>(due) + 10);
}

// A joiner that ends (its program stops) falls silent: the host drops it
// after 6000 ms (packet 30, and the players-removed record at a turn), the
// other joiner drops it at the host's word, and the two go on alike.
TEST(ThreeConsolesProgramRun, ASilentJoinerIsDroppedAndTheOthersGoOnAlike) {
  const std::string host_address = Address(41);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n", 1100, "--net-address " + host_address + " --net-host --net-players 3"},
      {"first", "1 0 insert\n", 1100, "--net-address " + Address(42) + " --net-join " + host_address},
      {"second", "1 0 insert\n", 300, "--net-address " + Address(43) + " --net-join " + host_address},
  });
  for (const ConsoleRun& run : runs) ASSERT_EQ(run.status, 0) << run.log;
  const ConsoleRun& host = runs[0];
  // The joiners may reach the host in either order: the silent one's id is
  // the one its own log names.
  std::smatch own;
  ASSERT_TRUE(std::regex_search(runs[2].log, own, std::regex(R"(in session as player (\d+) of 3)")));
  const std::string silent = "player " + own[1].str();
  ExpectStepsInOrder(host.log, {(silent + " is dropped: silent").c_str(), (silent + " leaves the session").c_str(),
                                "records applied (first: players removed)"});
  ExpectStepsInOrder(runs[1].log, {(silent + " is dropped by the host (control packet 30)").c_str(),
                                   "records applied (first: players removed)"});
  // Play went on well past the drop, alike on both.
  const std::map<uint32_t, std::string> second = ConfirmedChecksums(runs[2].log);
  const uint32_t silent_from = second.empty() ? 0 : second.rbegin()->first;
  ExpectEqualChecksumsFromTheFirstTurn(host, runs[1], silent_from + 30);
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(runs[1].log, "world checksums differ"), 0u);
  // While the host waited for the silent player its game was held, and
  // after 2000 ms of it the waiting text of the level's table was shown.
  const size_t dropped = host.log.find(silent + " is dropped: silent");
  const std::regex waiting(
      R"(turn (\d+): held for (\d+) ms, showing the waiting text "Waiting for the other players\.\.\.")");
  bool shown_for_the_silent = false;
  for (std::sregex_iterator it(host.log.begin(), host.log.end(), waiting), end; it != end; ++it) {
    EXPECT_GT(std::stoul((*it)[2].str()), 2000u);
    if (static_cast<size_t>(it->position()) < dropped && std::stoul((*it)[1].str()) >= silent_from)
      shown_for_the_silent = true;
  }
  EXPECT_TRUE(shown_for_the_silent) << host.log;
}

// One joiner leaves with the console's Net.Leave: it sends packet 9 to both
// others, which drop it at once (no silence to wait for) and apply the
// host's players-removed record at one turn; the leaver goes back to the
// front end. The two left go on alike until the host kicks the other joiner
// with Net.Kick, which that console hears (packet 7) and ends its session.
// Net.Kick is the host's alone and takes only a remote player's id.
TEST(ThreeConsolesProgramRun, NetLeaveSendsPacketNineAndNetKickRemovesAPlayer) {
  const std::string host_address = Address(61);
  const std::string kicks = " --console '800:Net.Kick 1' --console '800:Net.Kick 2' --console '800:Net.Kick 3'";
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n", 1000,
       "--net-address " + host_address + " --net-host --net-players 3" + kicks + " --console '820:Net.Session'"},
      {"first", "1 0 insert\n", 1000,
       "--net-address " + Address(62) + " --net-join " + host_address + " --console '300:Net.Kick 3'"},
      {"second", "1 0 insert\n", 1000,
       "--net-address " + Address(63) + " --net-join " + host_address +
           " --console '400:Net.Leave' --console '420:Net.Leave'"},
  });
  for (const ConsoleRun& run : runs) ASSERT_EQ(run.status, 0) << run.log;
  const ConsoleRun& host = runs[0];
  const ConsoleRun& first = runs[1];
  const ConsoleRun& second = runs[2];
  std::smatch own;
  ASSERT_TRUE(std::regex_search(second.log, own, std::regex(R"(in session as player (\d+) of 3)")));
  const std::string leaver = own[1].str();
  const std::string stayer = leaver == "2" ? "3" : "2";

  // The leaver: packet 9 out, the session reset, the front end asked for;
  // a second Net.Leave finds no session.
  ExpectStepsInOrder(second.log, {"lobby: the host started the match with seed", "leaving the session",
                                  "Net.Leave: left the session; back to the front end",
                                  "Net.Leave: no session runs"});
  // Host and the other joiner hear it leave, not fall silent.
  const std::string leaves = "player " + leaver + " leaves (control packet 9)";
  ExpectStepsInOrder(host.log, {leaves.c_str(), "records applied (first: players removed)"});
  ExpectStepsInOrder(first.log, {leaves.c_str(), "records applied (first: players removed)"});
  for (const ConsoleRun* run : {&host, &first}) {
    EXPECT_EQ(CountInLog(run->log, "player " + leaver + " is dropped: silent"), 0u) << run->log;
    EXPECT_EQ(CountInLog(run->log, "world checksums differ"), 0u);
  }
  EXPECT_NE(first.log.find("Net.Kick: only the host kicks"), std::string::npos) << first.log;
  // Both go on alike well past the leaving.
  const std::map<uint32_t, std::string> left = ConfirmedChecksums(second.log);
  const uint32_t left_at = left.empty() ? 0 : left.rbegin()->first;
  ExpectEqualChecksumsFromTheFirstTurn(host, first, left_at + 20);

  // The kicks: its own id and the one that left are refused, the other
  // joiner is kicked, hears it, and the host lists it as kicked.
  EXPECT_NE(host.log.find("Net.Kick: player 1 is not kicked (no such remote player)"), std::string::npos);
  EXPECT_NE(host.log.find("Net.Kick: player " + leaver + " is not kicked (no such remote player)"), std::string::npos);
  const std::string kicked = "Net.Kick: player " + stayer + " kicked";
  ExpectStepsInOrder(host.log, {("player " + stayer + " is kicked").c_str(), kicked.c_str(),
                                "Net.Session: mode", ("  kicked: player " + stayer).c_str()});
  ExpectStepsInOrder(first.log, {"kicked by the host", "the host kicked this console"});
}

}  // namespace


// Voice chat over the session on the headless voice library: both consoles
// start voice chat with its engine; the host's headset is plugged in and its
// microphone speaks the tone fixture for six seconds. The joiner adds the
// host as a talker, decodes its frames and sees it talking, then quiet; the
// host hears nothing (the joiner has no headset, so it never speaks). Voice
// leaves the turns alone: the checksums stay equal.
TEST(TwoConsolesProgramRun, TheHostTalksAndTheJoinerDecodesItsVoiceAndSeesItTalking) {
  const std::string host_address = Address(31);
  const std::string join_address = Address(32);
  const std::string voice = " --console '20:Voice.Start' --console '380:Voice.Status'";
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n", 450,
       "--net-address " + host_address + " --net-host" + voice +
           " --console '25:Voice.Headset on' --console '40:Voice.Talk 6' --console '150:Voice.Status'"},
      {"join", "1 0 insert\n", 450,
       "--net-address " + join_address + " --net-join " + host_address + voice + " --console '150:Voice.Status'"},
  });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;
    EXPECT_NE(run->log.find("voice chat started with the headless (Codec 2 at 3200 bit/s"), std::string::npos)
        << run->log;
  }
  ExpectStepsInOrder(host.log, {("talker " + join_address + " added (1 in the table)").c_str(),
                                "communicator inserted at port 0",
                                "speaks the tone fixture for 6 s"});
  // The joiner: the host's talker, its voice decoded while it talks, then
  // quiet again; its status lines name the frames.
  const std::string talker = "talker " + host_address;
  ExpectStepsInOrder(joiner.log, {(talker + " added (1 in the table)").c_str(), (talker + " is talking").c_str(),
                                  (talker + " stopped talking").c_str()});
  std::smatch during;
  const std::regex status(R"(talker 0: )" + std::regex_replace(host_address, std::regex(R"(\.)"), R"(\.)") +
                          R"(, (talking|quiet), (\d+) frames received, (\d+) decoded)");
  ASSERT_TRUE(std::regex_search(joiner.log, during, status)) << joiner.log;
  EXPECT_EQ(during[1].str(), "talking");
  EXPECT_GT(std::stoul(during[3].str()), 50u);
  EXPECT_EQ(CountInLog(joiner.log, "voice packet of"), 0u) << "nothing is dropped";
  // The host's talker table holds the joiner, who never spoke.
  EXPECT_NE(host.log.find("talker 0: " + join_address + ", quiet, 0 frames received, 0 decoded"), std::string::npos)
      << host.log;
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 5);
}

namespace {

// Signs carol in from this process and relays a voice packet, as if she
// spoke, to `to` in the session `session` (16 hex digits) she is no
// member of; false when she could not sign in.
bool CarolRelaysIntoTheSession(const OnlineServiceRun& service, const std::string& session, uint32_t to) {
  platform::OnlineConfig config;
  config.host = "127.0.0.1";
  config.port = service.port();
  config.accounts_path = service.OneAccountStore("carol");
  platform::OnlineLibrary::Get().Configure(config);
  COnlineManager& online = COnlineManager::Get();
  bool signed_in = online.RefreshStoredAccounts(true) == 1 && online.SignInAccount(online.stored[0]);
  for (int i = 0; signed_in && i < 1000 && !online.IsSignedIn() && !online.IsSignedOut(); ++i) {
    online.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  signed_in = signed_in && online.IsSignedIn();
  if (signed_in) {
    uint8_t id[8];
    for (int i = 0; i < 8; ++i) id[i] = static_cast<uint8_t>(std::stoul(session.substr(2 * i, 2), nullptr, 16));
    const uint8_t packet[13] = {0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    for (int i = 0; i < 3; ++i)
      platform::OnlineLibrary::Get().RelaySend(online_wire::kRelayVoice, id, to, packet, sizeof packet);
    // The service takes them before she leaves.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  online.SignOut();
  platform::OnlineLibrary::Get().Configure({});
  return signed_in;
}

uint32_t AddressWordOf(const std::string& dotted) {
  uint32_t word = 0;
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = dotted.find('.', at);
    word = (word << 8) | static_cast<uint32_t>(std::stoul(dotted.substr(at, dot - at)));
    at = dot + 1;
  }
  return word;
}

}  // namespace

// Voice through the online service's relay: alice hosts and dave joins,
// both signed in to the service, each naming the match's session in its
// presence. Alice's headset speaks the tone; her packets go to the relay,
// which forwards them to dave alone, and dave decodes them and sees her
// talking, as he does peer to peer. Carol, signed in but no member of the
// session, relays a packet into it: the relay drops it and says so once.
// The turns are left alone.
TEST(TwoConsolesProgramRun, VoiceThroughTheServicesRelayReachesTheJoinerAndAnOutsidersPacketIsDropped) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string alice_store = service.OneAccountStore("alice");
  const std::string dave_store = service.OneAccountStore("dave");
  ASSERT_FALSE(alice_store.empty());
  ASSERT_FALSE(dave_store.empty());
  const std::string host_address = Address(51);
  const std::string join_address = Address(52);
  const std::string online = " --online " + service.Address() + " --online-voice relay";
  const std::string voice = " --console '20:Voice.Start' --console '420:Voice.Status'";
  const RunFolder home;
  std::vector<ConsoleRun> runs;
  std::thread consoles([&] {
    runs = RunConsolesIn(
        home.path(),
        {
            {"host", "1 0 insert\n", 480,
             "--net-address " + host_address + " --net-host" + online + " --online-accounts '" + alice_store + "'" +
                 voice + " --console '10:Online.SignIn alice' --console '25:Voice.Headset on'" +
                 " --console '90:Voice.Talk 6'"},
            {"join", "1 0 insert\n", 480,
             "--net-address " + join_address + " --net-join " + host_address + online + " --online-accounts '" +
                 dave_store + "'" + voice + " --console '10:Online.SignIn dave'"},
        });
  });
  // Once alice's presence names the session, carol relays into it.
  std::string session;
  const std::regex published(R"(voice relay session ([0-9A-F]{16}) published)");
  for (int i = 0; i < 12000 && session.empty(); ++i) {
    std::smatch match;
    const std::string log = ReadFile(home.path() / "host" / "run.log");
    if (std::regex_search(log, match, published)) session = match[1].str();
    if (session.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool carol = !session.empty() && CarolRelaysIntoTheSession(service, session, AddressWordOf(host_address));
  consoles.join();
  ASSERT_FALSE(session.empty()) << "alice's presence never named the session";
  EXPECT_TRUE(carol) << "carol did not sign in";
  ASSERT_EQ(runs.size(), 2u);
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;
    EXPECT_NE(run->log.find("voice relay session " + session + " published"), std::string::npos) << run->log;
    EXPECT_NE(run->log.find("voice goes through the online service's relay"), std::string::npos) << run->log;
  }
  const std::string talker = "talker " + host_address;
  ExpectStepsInOrder(joiner.log, {(talker + " added (1 in the table)").c_str(), (talker + " is talking").c_str(),
                                  (talker + " stopped talking").c_str()});
  std::smatch during;
  const std::regex status(R"(talker 0: )" + std::regex_replace(host_address, std::regex(R"(\.)"), R"(\.)") +
                          R"(, (talking|quiet), (\d+) frames received, (\d+) decoded)");
  ASSERT_TRUE(std::regex_search(joiner.log, during, status)) << joiner.log;
  EXPECT_GT(std::stoul(during[3].str()), 50u);
  EXPECT_EQ(CountInLog(joiner.log, "voice packet of"), 0u) << "nothing is dropped";
  const std::string service_log = service.Log();
  EXPECT_NE(service_log.find("relay: forwards alice's voice to dave"), std::string::npos) << service_log;
  EXPECT_EQ(service_log.find("relay: forwards dave's voice"), std::string::npos) << "dave never spoke";
  EXPECT_EQ(CountInLog(service_log, "(carol): the sender is not a member of the session it relays to"), 1u)
      << service_log;
  EXPECT_EQ(service_log.find("forwards carol's voice"), std::string::npos);
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 5);
}

// The joiner renders its sound headless into a WAV file: the host's voice,
// decoded, plays through the same output (on the speakers: the joiner has
// no headset), so the file holds the speech from the frame the log names.
TEST(TwoConsolesProgramRun, TheHostsDecodedVoiceIsInTheJoinersRenderedSound) {
  const std::string host_address = Address(61);
  const std::string join_address = Address(62);
  const std::string voice = " --console '20:Voice.Start' --console '380:Voice.Status'";
  const RunFolder home;
  const std::vector<ConsoleRun> runs = RunConsolesIn(
      home.path(), {
                       {"host", "1 0 insert\n", 450,
                        "--net-address " + host_address + " --net-host" + voice +
                            " --console '25:Voice.Headset on' --console '40:Voice.Talk 6'"},
                       {"join", "1 0 insert\n", 450,
                        "--net-address " + join_address + " --net-join " + host_address +
                            " --audio loopback --audio-out voice.wav" + voice},
                   });
  ASSERT_EQ(runs[0].status, 0) << runs[0].log;
  ASSERT_EQ(runs[1].status, 0) << runs[1].log;
  const std::string& joiner = runs[1].log;
  EXPECT_NE(joiner.find("voice chat started with the OpenAL (Codec 2 at 3200 bit/s, a scripted microphone"),
            std::string::npos)
      << joiner;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(joiner, match,
                                std::regex(R"(decoded speech plays through the sound output \(output 4\) from rendered frame (\d+))")))
      << joiner;
  const uint64_t start = std::stoull(match[1].str());
  ASSERT_TRUE(std::regex_search(joiner, match, std::regex(R"(sound output: (\d+) frame\(s\) played on the speakers, 0 on headsets, 0 refused)")))
      << joiner;
  EXPECT_GT(std::stoull(match[1].str()), 100u);
  const std::string wav = ReadFile(home.path() / "join" / "voice.wav");
  // A second of speech from where it began, against the half second before.
  const double before = start >= 24000 ? loopback_test::WavEnergy(wav, start - 24000, 24000) : loopback_test::WavEnergy(wav, 0, start);
  const double during = loopback_test::WavEnergy(wav, start + 4800, 48000);
  ASSERT_GE(before, 0.0) << wav.size();
  ASSERT_GE(during, 0.0) << wav.size();
  EXPECT_GT(during, 0.0002) << "before " << before;
  EXPECT_GT(during, before * 2.0 + 0.00005) << "before " << before;
  ExpectEqualChecksumsFromTheFirstTurn(runs[0], runs[1], 5);
}

namespace {

// Every trigger write of the trigger-making kinds in the log, in order
// ("counter trigger 0x… writes false to tGuardsFallen").
std::vector<std::string> TriggerWrites(const std::string& log) {
  std::vector<std::string> writes;
  const std::regex write(R"((\w[\w -]* trigger 0x[0-9A-F]{8} writes (true|false) to \S+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), write); it != std::sregex_iterator(); ++it)
    writes.push_back((*it)[1].str());
  return writes;
}

// Each spawn request (game message kind 33) a console applied: the turn of
// its block and the apply path's verdict, in order.
std::vector<std::pair<long, std::string>> SpawnRequestVerdicts(const std::string& log) {
  std::vector<std::pair<long, std::string>> verdicts;
  const std::regex block(R"(turn (\d+): block of \d+ records applied \(first: respawn request\))");
  const std::regex verdict(R"(spawn request \(kind 33\) of sender \d+ (applied|refused)[^\n]*)");
  long turn = -1;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, block)) {
      turn = std::stol(match[1].str());
    } else if (std::regex_search(line, match, verdict)) {
      verdicts.emplace_back(turn, match[0].str());
    }
  }
  return verdicts;
}

// "outpost" as a two-console match: the host's pad confirms the spawn map
// (spawn.txt) and its console sends the spawn request for the Allies'
// reserve; the joiner sends a forged one (Net.Send) for the other reserve at
// the same node. Each is checked and judged on both consoles at the same
// turn with the same verdict, the forged one refused naming its kind and
// sender, and the world checksums stay equal. (Started without the lobby,
// the players hold no faction slot, so the host's own request is refused as
// well: the spawn itself is shown by SpawnMapProgramRun.)
TEST(TwoConsolesProgramRun, SpawnRequestsAreJudgedAlikeAtTheSameTurnOnBothConsoles) {
  const std::string spawn = SampleScriptWithMoves("spawn.txt", {});
  ASSERT_FALSE(spawn.empty());
  const std::string host_address = Address(61);
  const std::string join_address = Address(62);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", spawn, 600, "--net-address " + host_address + " --net-host --console '100:HUD.Radar spawn'", "outpost"},
      {"join", "1 0 insert\n", 600,
       "--net-address " + join_address + " --net-join " + host_address +
           " --console '250:Net.Send 33 allies_reserves spare_2 south_field -1'",
       "outpost"},
  });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  char names[4][12];
  const char* const keys[4] = {"allies_reserves", "spare_1", "spare_2", "south_field"};
  for (int i = 0; i < 4; ++i) std::snprintf(names[i], sizeof names[i], "%08X", CrcString(0, keys[i]));
  ExpectStepsInOrder(host.log, {"radar displayed (spawn mode)",
                                (std::string("spawn request (kind 33) sent: character ") + names[1] + " of group " +
                                 names[0] + " at node " + names[3])
                                    .c_str()});
  EXPECT_EQ(CountInLog(joiner.log, "spawn request (kind 33) sent"), 0u);
  const auto host_verdicts = SpawnRequestVerdicts(host.log);
  const auto join_verdicts = SpawnRequestVerdicts(joiner.log);
  ASSERT_EQ(host_verdicts.size(), 2u) << host.log;
  EXPECT_EQ(join_verdicts, host_verdicts);
  EXPECT_GT(host_verdicts[0].first, 0);
  EXPECT_LT(host_verdicts[0].first, host_verdicts[1].first);
  EXPECT_NE(host_verdicts[0].second.find(std::string("of sender 1 ")), std::string::npos);
  EXPECT_EQ(host_verdicts[1].second, std::string("spawn request (kind 33) of sender 2 refused: group ") + names[0] +
                                         ", character " + names[2] + ", node " + names[3] +
                                         ": the character is not the sender's to spawn there");
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, static_cast<uint32_t>(host_verdicts[1].first) + 10);
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "world checksums differ"), 0u);
}

// "outpost" as a two-console match, the host's pad giving the fire order of
// save.txt early: both consoles write the same mission triggers in the same
// order with the same world checksum at every turn, the triggers of this
// console's cursor and HUD decide nothing, and no saved game is written.
TEST(TwoConsolesProgramRun, TheOutpostsMissionTriggersAreWrittenAlikeOnBothAndNoGameIsSaved) {
  const std::string fire = SampleScriptWithMoves(
      "save.txt", {{"900 0 down X", "300"}, {"930 0 down XTRA1", "330"}, {"932 0 up XTRA1", "332"}, {"934 0 up X", "334"}});
  ASSERT_FALSE(fire.empty());
  const std::string host_address = Address(51);
  const std::string join_address = Address(52);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", fire, 800, "--net-address " + host_address + " --net-host", "outpost"},
      {"join", "1 0 insert\n", 800, "--net-address " + join_address + " --net-join " + host_address, "outpost"},
  });
  const ConsoleRun& host = runs[0];
  const ConsoleRun& joiner = runs[1];
  ASSERT_EQ(host.status, 0) << host.log;
  ASSERT_EQ(joiner.status, 0) << joiner.log;
  for (const ConsoleRun* run : {&host, &joiner})
    EXPECT_NE(run->log.find("join: in session as player"), std::string::npos) << run->log;
  ExpectEqualChecksumsFromTheFirstTurn(host, joiner, 20);
  EXPECT_EQ(CountInLog(host.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(joiner.log, "world checksums differ"), 0u);

  const std::vector<std::string> host_writes = TriggerWrites(host.log);
  const std::vector<std::string> join_writes = TriggerWrites(joiner.log);
  EXPECT_FALSE(host_writes.empty()) << host.log;
  // The one that ended later may have written more.
  const size_t common = std::min(host_writes.size(), join_writes.size());
  for (size_t i = 0; i < common; ++i) EXPECT_EQ(host_writes[i], join_writes[i]) << "write " << i;
  for (const ConsoleRun* run : {&host, &joiner}) {
    EXPECT_NE(run->log.find("counter trigger 0x8800D82D writes false to tGuardsFallen"), std::string::npos);
    // The cursor and HUD are this console's own: they write nothing here.
    EXPECT_EQ(CountInLog(run->log, "writes true to tCursorInYard"), 0u);
    EXPECT_EQ(CountInLog(run->log, "saved game '"), 0u);
    EXPECT_EQ(CountInLog(run->log, "the saved game is written"), 0u);
  }
}

}  // namespace
