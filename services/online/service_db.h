#pragma once
// The online service's store: an SQLite database (write-ahead log, the
// file the owner's alone) of accounts, presence, friendships with their
// request and invitation bits, and the title names.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/online/match_wire.h"
#include "platform/online/online_wire.h"

namespace online_service {

// Friend state bits (the friend record's state word).
inline constexpr uint32_t kStateOnline = 1u << 0;
inline constexpr uint32_t kStatePlaying = 1u << 1;
inline constexpr uint32_t kStateVoice = 1u << 3;
inline constexpr uint32_t kStateJoinable = 1u << 4;
inline constexpr uint32_t kStateInviteSent = 1u << 26;
inline constexpr uint32_t kStateInviteReceived = 1u << 27;
inline constexpr uint32_t kStateInviteAccepted = 1u << 28;
inline constexpr uint32_t kStateInviteDeclined = 1u << 29;
inline constexpr uint32_t kStateRequestSent = 1u << 30;
inline constexpr uint32_t kStateRequestReceived = 1u << 31;
inline constexpr uint32_t kPresenceBits = kStateOnline | kStatePlaying | kStateVoice | kStateJoinable;
// The game's own title.
inline constexpr uint32_t kGameTitleId = 0x53510001u;

struct Account {
  int64_t id = 0;  // the row
  std::string name;
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  online_wire::Key secret{};
};

// A stored message.
struct StoredMessage {
  int64_t id = 0;
  int64_t sender = 0;
  int64_t recipient = 0;
  uint8_t type = 0;
  uint32_t flags = 0;
  uint32_t value = 0;
  std::array<uint8_t, 8> session{};
  std::vector<uint8_t> text;   // the wide text with its terminator, as sent
  std::vector<uint8_t> voice;  // the attachment, empty when none
  uint64_t time = 0;           // 100 ns since 1601-01-01 UTC
  bool read = false;
};

// A statistics row: values 0 to 14 (0 to 6 32-bit, 7 to 14 the packed
// counters), the player's name and the rating that orders the board.
struct StatsRow {
  uint64_t values[15] = {};
  std::u16string name;
  int64_t rating = 0;
};

class Database {
 public:
  ~Database();
  bool Open(const std::string& path, std::string& error);

  std::optional<Account> AccountByName(const std::string& name);
  std::optional<Account> AccountByUser(uint64_t user_id, uint32_t user_flags);
  bool AddAccount(const Account& account, std::string& error);

  void SetPresence(int64_t account, uint32_t flags, const std::array<uint8_t, 8>& session, uint32_t address,
                   uint16_t port);
  // The friend rows of `account`, with each confirmed friend's presence.
  std::vector<online_wire::Friend> Friends(int64_t account);
  // The state word of `owner`'s row for `other`; nullopt when none.
  std::optional<uint32_t> RowState(int64_t owner, int64_t other);
  void SetRow(int64_t owner, int64_t other, uint32_t state);
  void DeleteRow(int64_t owner, int64_t other);
  // The accounts that list `account` as a friend (to notify them).
  std::vector<int64_t> ListedBy(int64_t account);
  // The account whose presence holds this session id.
  std::optional<online_wire::Friend> SessionHost(const std::array<uint8_t, 8>& session);

  // Messages: stored, listed for their recipient (newest first, at most
  // `limit`), read by id, marked read.
  int64_t StoreMessage(const StoredMessage& message);
  std::vector<online_wire::Summary> Summaries(int64_t recipient, size_t limit);
  std::optional<StoredMessage> Message(int64_t id);
  void MarkRead(int64_t id);
  // The mute list of `owner`, oldest first.
  std::vector<online_wire::MuteEntry> Mutes(int64_t owner);
  void AddMute(int64_t owner, uint64_t user_id, uint32_t user_flags);
  void RemoveMute(int64_t owner, uint64_t user_id, uint32_t user_flags);
  // Drops the `n` oldest entries of `owner`'s list.
  void DropOldestMutes(int64_t owner, size_t n);
  void AddFeedback(int64_t sender, uint64_t user_id, uint32_t user_flags, uint32_t kind);
  size_t FeedbackCount();

  // Statistics rows per account and board, and a board's accounts by rank
  // (the rating, highest first; rank 1 is the first).
  std::optional<StatsRow> Stats(int64_t account, uint32_t board);
  void WriteStats(int64_t account, uint32_t board, const StatsRow& row);
  std::vector<int64_t> BoardOrder(uint32_t board);

 private:
  bool Exec(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace online_service
