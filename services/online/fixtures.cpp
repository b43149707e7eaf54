/*
 * Fills the service's database with test accounts, friendships, messages and ratings, and adds the
 * list's accounts to an account store file as well. ReadFixtureList turns text into a FixtureList
 * without touching the database; WriteFixtures then applies it, accounts first, because
 * friendships, requests and messages find their accounts by name. WriteBoardFixtures stands apart
 * from the list but needs an account named alice. Functions that can fail return false with a
 * reason in `error`, and the work stops there without undoing what was already written.
 */
#include "fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/online/account_store.h"
#include "platform/system/random_bytes.h"
#include "platform/voice/tone_fixture.h"
#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_library.h"
#include "platform/voice/voice_message_format.h"

namespace online_service {

namespace {

// A text as a message carries it: UTF-16LE with its terminator.
std::vector<uint8_t> WideText(const std::string& text) {
  // Each byte becomes one 16-bit unit with a zero high byte, which is right for ASCII only. "ab"
  // gives 61 00 62 00 00 00, six bytes.
  std::vector<uint8_t> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// A voice message in our format: `frames` Codec 2 frames of the tone
// fixture from sample `first` on. Empty when the codec cannot be made.
std::vector<uint8_t> ToneVoiceMessage(uint32_t frames, uint64_t first) {
  platform::VoiceCodec codec;
  if (!codec.Ok()) return {};
  // The buffer has its full length from the start, so the header can record that length and each
  // frame be encoded straight into its slot.
  std::vector<uint8_t> bytes(platform::VoiceMessageLength(frames), 0);
  platform::VoiceMessageHeader header;
  header.frames = static_cast<uint16_t>(frames);
  header.recorded_length = static_cast<uint32_t>(bytes.size());
  platform::WriteVoiceMessageHeader(header, bytes.data());
  int16_t samples[platform::kVoiceFrameSamples];
  for (uint32_t f = 0; f < frames; ++f) {
    // The start moves on by a whole frame of samples each time, so the tone runs on across frames
    // instead of restarting in each.
    platform::FillToneFixture(first + static_cast<uint64_t>(f) * platform::kVoiceFrameSamples, samples,
                              platform::kVoiceFrameSamples);
    if (!codec.Encode(samples, bytes.data() + platform::kVoiceMessageHeaderBytes + f * platform::kVoiceCodecBytes))
      return {};
  }
  return bytes;
}

// An account kept by the service alone (no console holds its secret).
bool AddServiceAccount(Database& db, const std::string& name, std::string& error) {
  Account account;
  account.name = name;
  platform::RandomBytes(reinterpret_cast<uint8_t*>(&account.user_id), sizeof(account.user_id));
  // The mask clears the top byte and the OR sets bits 48 and 51; the other bits stay random. A top
  // half-word of 0x1234 becomes 0x003D. The id can therefore never be zero.
  account.user_id = (account.user_id & 0x00FFFFFFFFFFFFFFull) | 0x0009000000000000ull;
  platform::RandomBytes(account.secret.data(), account.secret.size());
  return db.AddAccount(account, error);
}

// `owner`'s messages: 40 of types 1 to 3 from alice, bob and carol, every
// fourth with a voice attachment (149 Codec 2 frames of the tone fixture:
// 1200 bytes) and one with an attachment over the cap (stored behind the
// service's back: the service refuses such a send); fixture 38 comes from
// an account whose name fills all 16 bytes of a summary's sender name, so
// that name reaches the console unterminated (such a name is also put in
// behind the service's back: the service takes at most 15); and a full
// mute list of 250 users.
bool WriteMessageFixtures(Database& db, const std::string& owner, std::string& error) {
  // The owner must exist already, while a missing alice, bob or carol only means that the messages
  // from that sender are skipped.
  const std::optional<Account> dave = db.AccountByName(owner);
  const char* senders[] = {"alice", "bob", "carol"};
  const char* long_name = "quartermaster-01";
  if (!dave) {
    error = "no account " + owner;
    return false;
  }
  if (!AddServiceAccount(db, long_name, error)) return false;
  for (uint32_t i = 0; i < 40; ++i) {
    const std::optional<Account> sender = db.AccountByName(i == 38 ? long_name : senders[i % 3]);
    if (!sender) continue;
    online_service::StoredMessage m;
    m.sender = sender->id;
    m.recipient = dave->id;
    // Sender and type both follow i % 3, so they go together: alice sends type 1, bob type 2 and
    // carol type 3. Message 38 has type 3 too, under the long name.
    m.type = static_cast<uint8_t>(1 + i % 3);
    m.flags = m.type == online_wire::kMessagePlain ? 8u : m.type == online_wire::kMessageInvite ? 12u : 0u;
    m.value = i;
    m.text = WideText("fixture message " + std::to_string(i));
    if (i == 39) {
      // The bound is inclusive, which makes the attachment exactly one byte longer than the cap.
      // 39 is no multiple of 4, so this message takes no tone attachment's place.
      for (uint32_t b = 0; b <= online_wire::kMaxVoiceBytes; ++b) m.voice.push_back(static_cast<uint8_t>(b * 31 + i));
    } else if (i % 4 == 0) {
      // Messages 0, 4, 8 up to 36 come here, ten in all. Each starts at its own place in the tone:
      // message 4 at sample 3200.
      m.voice = ToneVoiceMessage(149, static_cast<uint64_t>(i) * 800u);
      if (m.voice.empty()) {
        error = "cannot encode the fixture voice messages";
        return false;
      }
    }
    // Set from the attachment itself, after both ways of making one, so flag and bytes agree.
    if (!m.voice.empty()) m.flags |= online_wire::kMessageHasVoice;
    // 2004-03-05 14:07:09 UTC plus i minutes.
    m.time = (1078495629ull + i * 60ull) * 10000000ull + 116444736000000000ull;
    if (db.StoreMessage(m) == 0) {
      error = "cannot store the fixture messages";
      return false;
    }
  }
  // Consecutive ids keep the entries distinct, so the list really reaches its limit.
  for (uint32_t i = 0; i < online_wire::kMaxMutes; ++i) db.AddMute(dave->id, 0x0009AB0000000000ull + i, 0);
  return true;
}

}  // namespace

// Everything that can be checked, the store file included, is checked before the first write. The
// same id, flags and secret then go to the database and to the file, so that the two sides match.
bool AddAccount(Database& db, const std::string& accounts_path, const FixtureAccount& wanted, std::string& error) {
  if (wanted.name.empty() || wanted.name.size() > online_wire::kMaxNameBytes) {
    error = "an account name has 1 to 15 characters";
    return false;
  }
  // An empty passcode means none is wanted, so only a given one is checked.
  if (!wanted.passcode.empty() &&
      (wanted.passcode.size() != 4 || wanted.passcode.find_first_not_of("12345678") != std::string::npos)) {
    error = "a passcode is 4 buttons, 1 to 8";
    return false;
  }
  Account account;
  account.name = wanted.name;
  if (!wanted.guest_of.empty()) {
    const std::optional<Account> host = db.AccountByName(wanted.guest_of);
    if (!host) {
      error = "no account " + wanted.guest_of;
      return false;
    }
    // A guest shares its host's user id; the low 2 flag bits number it.
    uint32_t guest = 1;
    while (guest < 4 && db.AccountByUser(host->user_id, guest)) ++guest;
    // The search takes the lowest free number from 1 to 3: with 1 and 2 taken it stops at 3, and
    // it reaches 4 only when all three are in use.
    if (guest == 4) {
      error = wanted.guest_of + " has three guests already";
      return false;
    }
    account.user_id = host->user_id;
    account.user_flags = guest;
  } else {
    platform::RandomBytes(reinterpret_cast<uint8_t*>(&account.user_id), sizeof(account.user_id));
    account.user_id = (account.user_id & 0x00FFFFFFFFFFFFFFull) | 0x0009000000000000ull;
  }
  // Added with OR after the guest number is set, so a banned guest keeps its number.
  if (wanted.voice_banned) account.user_flags |= platform::kUserFlagVoiceBanned;
  platform::RandomBytes(account.secret.data(), account.secret.size());

  std::vector<platform::StoredAccount> stored;
  std::string read_error;
  // A file that does not exist counts as an empty store; one that exists but cannot be read is an
  // error, so it is not overwritten.
  if (::access(accounts_path.c_str(), F_OK) == 0 && !platform::ReadAccountStore(accounts_path, stored, read_error)) {
    error = accounts_path + ": " + read_error;
    return false;
  }
  if (stored.size() >= platform::kMaxStoredAccounts) {
    error = accounts_path + " holds 16 accounts already";
    return false;
  }
  // The database goes first: if it refuses the account, the store file stays as it was.
  if (!db.AddAccount(account, error)) return false;
  platform::StoredAccount record;
  record.user_id = account.user_id;
  record.user_flags = account.user_flags;
  std::memcpy(record.name, account.name.data(), account.name.size());
  if (!wanted.passcode.empty()) {
    record.options |= platform::kAccountOptionPasscode;
    // Buttons are stored as numbers, not characters: "1482" becomes 1, 4, 8, 2.
    for (size_t i = 0; i < 4; ++i) record.passcode[i] = static_cast<uint8_t>(wanted.passcode[i] - '0');
  }
  record.secret = account.secret;
  stored.push_back(record);
  if (!platform::WriteAccountStore(accounts_path, stored, error)) return false;
  std::fprintf(stderr, "online_service: account %s added (flags 0x%x)\n", account.name.c_str(), account.user_flags);
  return true;
}

bool Befriend(Database& db, const std::string& a, const std::string& b, bool request_only, std::string& error) {
  const std::optional<Account> first = db.AccountByName(a);
  const std::optional<Account> second = db.AccountByName(b);
  // Comparing ids also refuses befriending an account with itself.
  if (!first || !second || first->id == second->id) {
    error = "no two accounts " + a + " and " + b;
    return false;
  }
  // A relation is two rows, one seen from each side. For a request, `a` is the one who asked and
  // `b` the one who was asked; a friendship writes 0 in both.
  db.SetRow(first->id, second->id, request_only ? online_service::kStateRequestSent : 0);
  db.SetRow(second->id, first->id, request_only ? online_service::kStateRequestReceived : 0);
  return true;
}


bool ReadFixtureList(const std::string& text, FixtureList& list, std::string& error) {
  list = FixtureList{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Takes `number` by reference, so the message names the line being read, and returns false so
  // that callers can return its result directly.
  const auto refuse = [&](const std::string& why) {
    error = "fixture line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    // Blank lines and comments are skipped but still counted. A '#' opens a comment only at the
    // first word; later in a line it is an ordinary argument.
    if (!(words >> key) || key[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (key == "account") {
      if (args.empty()) return refuse("an account needs its name");
      if (list.accounts.size() == platform::kMaxStoredAccounts) return refuse("more than 16 accounts");
      FixtureAccount account;
      account.name = args[0];
      for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "voice-banned") {
          account.voice_banned = true;
        } else if ((args[i] == "passcode" || args[i] == "guest-of") && i + 1 < args.size()) {
          (args[i] == "passcode" ? account.passcode : account.guest_of) = args[i + 1];
          // Steps over the value just taken. In "account bob passcode 1234 voice-banned" the next
          // word looked at is voice-banned. A passcode or guest-of with no value after it ends up
          // refused as an unknown word.
          ++i;
        } else {
          return refuse("unknown account word '" + args[i] + "'");
        }
      }
      list.accounts.push_back(account);
    } else if (key == "friends" || key == "request") {
      if (args.size() != 2) return refuse(key + " names two accounts");
      (key == "friends" ? list.friends : list.requests).emplace_back(args[0], args[1]);
    } else if (key == "messages") {
      if (args.size() != 1) return refuse("messages names one account");
      list.message_owners.push_back(args[0]);
    } else {
      return refuse("unknown line '" + key + "'");
    }
  }
  return true;
}

bool WriteFixtures(Database& db, const std::string& accounts_path, const FixtureList& list, std::string& error) {
  // Accounts are added in list order, so a guest's line must come after its host's unless the host
  // is already in the database.
  for (const FixtureAccount& account : list.accounts)
    if (!AddAccount(db, accounts_path, account, error)) return false;
  for (const auto& [a, b] : list.friends)
    if (!Befriend(db, a, b, false, error)) return false;
  for (const auto& [from, to] : list.requests)
    if (!Befriend(db, from, to, true, error)) return false;
  for (const std::string& owner : list.message_owners)
    if (!WriteMessageFixtures(db, owner, error)) return false;
  return true;
}
bool WriteBoardFixtures(Database& db, std::string& error) {
  char name[16];
  for (int i = 1; i <= 40; ++i) {
    std::snprintf(name, sizeof(name), "ranked-%02d", i);
    if (!AddServiceAccount(db, name, error)) return false;
    // Read back by name because AddServiceAccount does not hand out the id that the rows are
    // stored under.
    const std::optional<Account> account = db.AccountByName(name);
    online_service::StatsRow row;
    row.values[0] = static_cast<uint64_t>(i);
    for (const char* c = name; *c != 0; ++c) row.name.push_back(static_cast<char16_t>(*c));
    // Ratings fall as the number rises, from 990 for ranked-01 to 600 for ranked-40. The first ten
    // get a row under 2 as well as 3, the other thirty under 3 only.
    row.rating = 1000 - 10 * i;
    if (i <= 10) db.WriteStats(account->id, 2, row);
    db.WriteStats(account->id, 3, row);
  }
  for (int i = 1; i <= 120; ++i) {
    std::snprintf(name, sizeof(name), "pal-%03d", i);
    // The account has to exist before Befriend can look it up, and the || keeps that order.
    if (!AddServiceAccount(db, name, error) || !Befriend(db, "alice", name, false, error)) return false;
    // All 120 become alice's friends, but only every third gets a row: 40 rows, rated 503 for
    // pal-003 up to 620 for pal-120.
    if (i % 3 != 0) continue;
    const std::optional<Account> account = db.AccountByName(name);
    online_service::StatsRow row;
    row.values[0] = 1;
    for (const char* c = name; *c != 0; ++c) row.name.push_back(static_cast<char16_t>(*c));
    row.rating = 500 + i;
    db.WriteStats(account->id, 4, row);
  }
  std::fprintf(stderr, "online_service: board fixtures written\n");
  return true;
}


}  // namespace online_service
