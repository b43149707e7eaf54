/*
 * Keeps accounts, presence, friend lists, messages, mutes, feedback and statistics in one SQLite
 * file. Open has to succeed first, because the other methods prepare their SQL on the handle it
 * sets. Each query then builds a local Statement, binds parameters counted from 1, steps it and
 * copies out columns counted from 0, so no statement outlives its call. Friends, presence,
 * messages and stats refer to a user by the account's row id, while mutes and feedback hold the
 * user id and flags themselves. Lookups that return an optional give nullopt both for no row and
 * for a failed step.
 */
#include "service_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace online_service {

namespace {
// A prepared statement that finalises itself.
class Statement {
 public:
  // A failed prepare leaves stmt_ null. SQLite rejects binds on a null statement, finalising one
  // does nothing, and Row and Done test for it, so the failure surfaces as false from those two.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalise the same sqlite3_stmt a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Int(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the argument may be a
    // temporary that dies before the step.
    sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int i, const uint8_t* data, size_t size) {
    // A null pointer, which an empty vector may give, binds SQL NULL; ColBytes turns that back
    // into an empty vector.
    sqlite3_bind_blob(stmt_, i, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // False means either the end of the rows or an error; callers can't tell the two apart from the
  // result.
  bool Row() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }
  // For statements that yield no rows: one step runs the whole INSERT, UPDATE or DELETE.
  bool Done() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_DONE; }
  int64_t ColInt(int i) { return sqlite3_column_int64(stmt_, i); }
  std::string ColText(int i) {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    // A NULL column has no text pointer and reads as an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  }
  std::vector<uint8_t> ColBytes(int i) {
    const uint8_t* blob = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
    // The length is asked for after the blob pointer, since fetching the blob may convert the
    // column and change its size.
    const int n = sqlite3_column_bytes(stmt_, i);
    return blob != nullptr && n > 0 ? std::vector<uint8_t>(blob, blob + n) : std::vector<uint8_t>();
  }
  // Reads a fixed-size field. The bytes are copied only when the stored length matches exactly: a
  // 7-byte blob read into an 8-byte session gives eight zeros, not a partial value.
  void ColBlob(int i, uint8_t* out, size_t size) {
    std::memset(out, 0, size);
    const void* blob = sqlite3_column_blob(stmt_, i);
    const int n = sqlite3_column_bytes(stmt_, i);
    if (blob != nullptr && n == static_cast<int>(size)) std::memcpy(out, blob, size);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Relies on the SELECT naming id, name, user_id, user_flags, secret in that order, as both account
// lookups do. User ids are unsigned but SQLite integers are signed, so an id with the top bit set
// is stored as a negative number and the cast restores it.
Account ReadAccount(Statement& s) {
  Account a;
  a.id = s.ColInt(0);
  a.name = s.ColText(1);
  a.user_id = static_cast<uint64_t>(s.ColInt(2));
  a.user_flags = static_cast<uint32_t>(s.ColInt(3));
  s.ColBlob(4, a.secret.data(), a.secret.size());
  return a;
}
}  // namespace

Database::~Database() {
  // Statements are locals of the methods, so none is left open here to make sqlite3_close refuse.
  if (db_ != nullptr) sqlite3_close(db_);
}

bool Database::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Database::Open(const std::string& path, std::string& error) {
  // The file is made the owner's alone before SQLite opens it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The mode given to open applies just to a newly created file; the fchmod below also narrows one
  // that already existed. The descriptor is closed before SQLite opens the file, because closing
  // any descriptor of a file drops the process's POSIX locks on it.
  if (fd < 0) {
    error = "cannot open the database " + path;
    return false;
  }
  ::fchmod(fd, 0600);
  ::close(fd);
  // SQLite usually sets the handle even when opening fails, and the destructor then closes it.
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    error = "cannot open the database " + path;
    return false;
  }
  // A statement that meets another connection's lock retries for up to 2000 ms before it fails as
  // busy.
  sqlite3_busy_timeout(db_, 2000);
  // The chain stops at the first failure, so sqlite3_errmsg below describes that step. The steps
  // can be repeated on an existing file, but IF NOT EXISTS leaves an old table as it is: editing a
  // column list here does not change databases already created. The inserts into presence and
  // friends name no columns, so they depend on the column order given here.
  if (!Exec("PRAGMA journal_mode=WAL") ||
      !Exec("CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
            "user_id INTEGER NOT NULL, user_flags INTEGER NOT NULL, secret BLOB NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS presence(account INTEGER PRIMARY KEY, flags INTEGER, session BLOB, "
            "address INTEGER, port INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS friends(owner INTEGER, other INTEGER, state INTEGER, "
            "PRIMARY KEY(owner, other))") ||
      !Exec("CREATE TABLE IF NOT EXISTS titles(title_id INTEGER PRIMARY KEY, name TEXT)") ||
      !Exec("CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY, sender INTEGER, recipient INTEGER, "
            "type INTEGER, flags INTEGER, value INTEGER, session BLOB, text BLOB, voice BLOB, time INTEGER, "
            "read INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS mutes(seq INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER, "
            "user_id INTEGER, user_flags INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS stats(account INTEGER, board INTEGER, stored_values BLOB, name BLOB, "
            "rating INTEGER, PRIMARY KEY(account, board))") ||
      !Exec("CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY, sender INTEGER, user_id INTEGER, "
            "user_flags INTEGER, kind INTEGER, time INTEGER)") ||
      !Exec("INSERT OR IGNORE INTO titles VALUES(1397817345, 'Squad Tactics')")) {
    error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Names are UNIQUE, so at most one row matches, and the comparison is case-sensitive.
std::optional<Account> Database::AccountByName(const std::string& name) {
  Statement s(db_, "SELECT id, name, user_id, user_flags, secret FROM accounts WHERE name = ?");
  s.Text(1, name);
  if (!s.Row()) return std::nullopt;
  return ReadAccount(s);
}

// Just the low two bits of the flags take part in the match: flags 5 and 1 find the same account,
// since 5 & 3 is 1.
std::optional<Account> Database::AccountByUser(uint64_t user_id, uint32_t user_flags) {
  Statement s(db_,
              "SELECT id, name, user_id, user_flags, secret FROM accounts WHERE user_id = ? AND (user_flags & 3) = ?");
  s.Int(1, static_cast<int64_t>(user_id)).Int(2, user_flags & 3u);
  if (!s.Row()) return std::nullopt;
  return ReadAccount(s);
}

// The account's id field is ignored: SQLite assigns the row id, which a caller can get through
// AccountByName. A name already taken breaks the UNIQUE rule and returns false with the error set.
bool Database::AddAccount(const Account& account, std::string& error) {
  Statement s(db_, "INSERT INTO accounts(name, user_id, user_flags, secret) VALUES(?, ?, ?, ?)");
  s.Text(1, account.name).Int(2, static_cast<int64_t>(account.user_id)).Int(3, account.user_flags);
  s.Blob(4, account.secret.data(), account.secret.size());
  if (!s.Done()) {
    error = std::string("cannot add the account: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Replaces the account's whole presence row, so values from an earlier call do not survive.
void Database::SetPresence(int64_t account, uint32_t flags, const std::array<uint8_t, 8>& session, uint32_t address,
                           uint16_t port) {
  Statement s(db_, "INSERT OR REPLACE INTO presence VALUES(?, ?, ?, ?, ?)");
  s.Int(1, account).Int(2, flags).Blob(3, session.data(), session.size()).Int(4, address).Int(5, port);
  s.Done();
}

// The LEFT JOIN keeps friends that have no presence row; their NULL flags read as 0 and they show
// as not online.
std::vector<online_wire::Friend> Database::Friends(int64_t account) {
  Statement s(db_,
              "SELECT a.user_id, a.user_flags, a.name, f.state, p.flags, p.session, p.address, p.port "
              "FROM friends f JOIN accounts a ON a.id = f.other LEFT JOIN presence p ON p.account = f.other "
              "WHERE f.owner = ? ORDER BY a.name");
  s.Int(1, account);
  std::vector<online_wire::Friend> list;
  // The cap applies after sorting, so a longer list keeps its first 100 names.
  while (s.Row() && list.size() < 100) {
    online_wire::Friend f;
    f.user_id = static_cast<uint64_t>(s.ColInt(0));
    f.user_flags = static_cast<uint32_t>(s.ColInt(1));
    f.name = s.ColText(2).substr(0, online_wire::kMaxNameBytes);
    f.state = static_cast<uint32_t>(s.ColInt(3));
    // A pending request shows no presence.
    if ((f.state & (kStateRequestSent | kStateRequestReceived)) == 0) {
      // The mask keeps other bits in the stored presence flags from altering the relationship bits
      // in state.
      f.state |= static_cast<uint32_t>(s.ColInt(4)) & kPresenceBits;
      if ((f.state & kStateOnline) != 0) {
        s.ColBlob(5, f.session_id.data(), f.session_id.size());
        f.title_id = kGameTitleId;
        f.host_address = static_cast<uint32_t>(s.ColInt(6));
        f.host_port = static_cast<uint16_t>(s.ColInt(7));
      }
    }
    list.push_back(f);
  }
  return list;
}

// Nullopt means no row, which differs from a row whose state is 0. Rows have a direction: (A, B)
// and (B, A) are separate entries.
std::optional<uint32_t> Database::RowState(int64_t owner, int64_t other) {
  Statement s(db_, "SELECT state FROM friends WHERE owner = ? AND other = ?");
  s.Int(1, owner).Int(2, other);
  if (!s.Row()) return std::nullopt;
  return static_cast<uint32_t>(s.ColInt(0));
}

// Writes one direction only; the other user's row needs its own call.
void Database::SetRow(int64_t owner, int64_t other, uint32_t state) {
  Statement s(db_, "INSERT OR REPLACE INTO friends VALUES(?, ?, ?)");
  s.Int(1, owner).Int(2, other).Int(3, state);
  s.Done();
}

void Database::DeleteRow(int64_t owner, int64_t other) {
  Statement s(db_, "DELETE FROM friends WHERE owner = ? AND other = ?");
  s.Int(1, owner).Int(2, other);
  s.Done();
}

// The reverse of Friends: the owners whose lists hold this account, pending requests included.
std::vector<int64_t> Database::ListedBy(int64_t account) {
  Statement s(db_, "SELECT owner FROM friends WHERE other = ?");
  s.Int(1, account);
  std::vector<int64_t> owners;
  while (s.Row()) owners.push_back(s.ColInt(0));
  return owners;
}

// The session is bound as a blob because SetPresence stores it as one, and SQLite never treats
// text and blob as equal. Rows with the low flag bit clear are passed over even if their session
// matches. State and title_id keep their defaults.
std::optional<online_wire::Friend> Database::SessionHost(const std::array<uint8_t, 8>& session) {
  Statement s(db_,
              "SELECT a.user_id, a.user_flags, a.name, p.address, p.port FROM presence p JOIN accounts a ON "
              "a.id = p.account WHERE p.session = ? AND (p.flags & 1) = 1");
  s.Blob(1, session.data(), session.size());
  if (!s.Row()) return std::nullopt;
  online_wire::Friend f;
  f.user_id = static_cast<uint64_t>(s.ColInt(0));
  f.user_flags = static_cast<uint32_t>(s.ColInt(1));
  f.name = s.ColText(2).substr(0, online_wire::kMaxNameBytes);
  f.session_id = session;
  f.host_address = static_cast<uint32_t>(s.ColInt(3));
  f.host_port = static_cast<uint16_t>(s.ColInt(4));
  return f;
}

// Returns the new message id, or 0 on failure, a value SQLite does not assign by itself. The id
// and read fields of the argument are ignored; a message starts unread.
int64_t Database::StoreMessage(const StoredMessage& m) {
  Statement s(db_,
              "INSERT INTO messages(sender, recipient, type, flags, value, session, text, voice, time, read) "
              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
  s.Int(1, m.sender).Int(2, m.recipient).Int(3, m.type).Int(4, m.flags).Int(5, m.value);
  s.Blob(6, m.session.data(), m.session.size()).Blob(7, m.text.data(), m.text.size());
  s.Blob(8, m.voice.data(), m.voice.size()).Int(9, static_cast<int64_t>(m.time));
  if (!s.Done()) return 0;
  // This is the last insert on the connection, so it has to be read before another insert runs.
  return sqlite3_last_insert_rowid(db_);
}

// Newest first by id, so the limit cuts off the oldest messages.
std::vector<online_wire::Summary> Database::Summaries(int64_t recipient, size_t limit) {
  Statement s(db_,
              "SELECT m.id, a.user_id, a.user_flags, m.type, m.time, m.flags, a.name FROM messages m JOIN accounts a "
              "ON a.id = m.sender WHERE m.recipient = ? ORDER BY m.id DESC LIMIT ?");
  s.Int(1, recipient).Int(2, static_cast<int64_t>(limit));
  std::vector<online_wire::Summary> list;
  while (s.Row()) {
    online_wire::Summary summary;
    summary.message_id = static_cast<uint32_t>(s.ColInt(0));
    summary.sender_id = static_cast<uint64_t>(s.ColInt(1));
    summary.sender_flags = static_cast<uint32_t>(s.ColInt(2));
    summary.type = static_cast<uint8_t>(s.ColInt(3));
    summary.sent_time = static_cast<uint64_t>(s.ColInt(4));
    summary.flags = static_cast<uint32_t>(s.ColInt(5));
    summary.title_id = kGameTitleId;
    summary.details_size = 1;
    const std::string name = s.ColText(6);
    // Copies at most the array's size; a name that fills it has no terminating zero.
    std::memcpy(summary.sender_name.data(), name.data(), std::min(name.size(), summary.sender_name.size()));
    list.push_back(summary);
  }
  return list;
}

// Looks up by id alone; the recipient comes back in the result for the caller to compare.
std::optional<StoredMessage> Database::Message(int64_t id) {
  Statement s(db_,
              "SELECT id, sender, recipient, type, flags, value, session, text, voice, time, read FROM messages "
              "WHERE id = ?");
  s.Int(1, id);
  if (!s.Row()) return std::nullopt;
  StoredMessage m;
  m.id = s.ColInt(0);
  m.sender = s.ColInt(1);
  m.recipient = s.ColInt(2);
  m.type = static_cast<uint8_t>(s.ColInt(3));
  m.flags = static_cast<uint32_t>(s.ColInt(4));
  m.value = static_cast<uint32_t>(s.ColInt(5));
  s.ColBlob(6, m.session.data(), m.session.size());
  m.text = s.ColBytes(7);
  m.voice = s.ColBytes(8);
  m.time = static_cast<uint64_t>(s.ColInt(9));
  m.read = s.ColInt(10) != 0;
  return m;
}

void Database::MarkRead(int64_t id) {
  Statement s(db_, "UPDATE messages SET read = 1 WHERE id = ?");
  s.Int(1, id);
  s.Done();
}

// Oldest first: AUTOINCREMENT never reuses a seq, so seq order is the order of adding.
std::vector<online_wire::MuteEntry> Database::Mutes(int64_t owner) {
  Statement s(db_, "SELECT user_id, user_flags FROM mutes WHERE owner = ? ORDER BY seq");
  s.Int(1, owner);
  std::vector<online_wire::MuteEntry> list;
  while (s.Row()) list.push_back({static_cast<uint64_t>(s.ColInt(0)), static_cast<uint32_t>(s.ColInt(1))});
  return list;
}

// Adding the same user twice makes two rows, both of which RemoveMute deletes. The flags are
// stored whole, though removal compares their low two bits.
void Database::AddMute(int64_t owner, uint64_t user_id, uint32_t user_flags) {
  Statement s(db_, "INSERT INTO mutes(owner, user_id, user_flags) VALUES(?, ?, ?)");
  s.Int(1, owner).Int(2, static_cast<int64_t>(user_id)).Int(3, user_flags);
  s.Done();
}

void Database::RemoveMute(int64_t owner, uint64_t user_id, uint32_t user_flags) {
  Statement s(db_, "DELETE FROM mutes WHERE owner = ? AND user_id = ? AND (user_flags & 3) = ?");
  s.Int(1, owner).Int(2, static_cast<int64_t>(user_id)).Int(3, user_flags & 3u);
  s.Done();
}

// With seqs 3, 7 and 9 and n = 2, rows 3 and 7 go. An n beyond the list's length empties it.
void Database::DropOldestMutes(int64_t owner, size_t n) {
  Statement s(db_, "DELETE FROM mutes WHERE seq IN (SELECT seq FROM mutes WHERE owner = ? ORDER BY seq LIMIT ?)");
  s.Int(1, owner).Int(2, static_cast<int64_t>(n));
  s.Done();
}

void Database::AddFeedback(int64_t sender, uint64_t user_id, uint32_t user_flags, uint32_t kind) {
  // The time is seconds since the Unix epoch; strftime yields text, which the INTEGER column
  // converts to a number.
  Statement s(db_, "INSERT INTO feedback(sender, user_id, user_flags, kind, time) VALUES(?, ?, ?, ?, strftime('%s'))");
  s.Int(1, sender).Int(2, static_cast<int64_t>(user_id)).Int(3, user_flags).Int(4, kind);
  s.Done();
}

size_t Database::FeedbackCount() {
  Statement s(db_, "SELECT COUNT(*) FROM feedback");
  return s.Row() ? static_cast<size_t>(s.ColInt(0)) : 0;
}

// ---- statistics ----

std::optional<StatsRow> Database::Stats(int64_t account, uint32_t board) {
  Statement s(db_, "SELECT stored_values, name, rating FROM stats WHERE account = ? AND board = ?");
  s.Int(1, account).Int(2, board);
  if (!s.Row()) return std::nullopt;
  StatsRow row;
  const std::vector<uint8_t> values = s.ColBytes(0);
  // A blob of any other length is not copied, leaving the values as StatsRow initialises them.
  if (values.size() == sizeof(row.values)) std::memcpy(row.values, values.data(), sizeof(row.values));
  const std::vector<uint8_t> name = s.ColBytes(1);
  // Rebuilds UTF-16 units from low-byte-first pairs: 0x42, 0x01 becomes 0x0142. An odd last byte
  // is ignored, and units past the limit are dropped.
  for (size_t i = 0; i + 1 < name.size() && row.name.size() < online_wire::kMaxStatNameChars; i += 2)
    row.name.push_back(static_cast<char16_t>(name[i] | (name[i + 1] << 8)));
  row.rating = s.ColInt(2);
  return row;
}

// Replaces the row for this account and board. The name is written low byte first, whatever the
// host's order, to match the loop in Stats; the values are stored as raw memory, so their size and
// layout must stay the same for old rows to be read.
void Database::WriteStats(int64_t account, uint32_t board, const StatsRow& row) {
  std::vector<uint8_t> name;
  for (char16_t c : row.name) {
    name.push_back(static_cast<uint8_t>(c & 0xFF));
    name.push_back(static_cast<uint8_t>(c >> 8));
  }
  Statement s(db_, "INSERT OR REPLACE INTO stats(account, board, stored_values, name, rating) VALUES(?, ?, ?, ?, ?)");
  s.Int(1, account).Int(2, board);
  s.Blob(3, reinterpret_cast<const uint8_t*>(row.values), sizeof(row.values)).Blob(4, name.data(), name.size());
  s.Int(5, row.rating).Done();
}

// Highest rating first, with ties going to the lower account id so the order is stable: accounts
// 1, 3 and 5 rated 50, 80 and 80 come out as 3, 5, 1.
std::vector<int64_t> Database::BoardOrder(uint32_t board) {
  Statement s(db_, "SELECT account FROM stats WHERE board = ? ORDER BY rating DESC, account ASC");
  s.Int(1, board);
  std::vector<int64_t> order;
  while (s.Row()) order.push_back(s.ColInt(0));
  return order;
}

}  // namespace online_service
