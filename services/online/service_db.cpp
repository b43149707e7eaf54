#include "service_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace online_service {

namespace {
// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Int(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Text(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int i, const uint8_t* data, size_t size) {
    sqlite3_bind_blob(stmt_, i, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  bool Row() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool Done() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_DONE; }
  int64_t ColInt(int i) { return sqlite3_column_int64(stmt_, i); }
  std::string ColText(int i) {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  }
  void ColBlob(int i, uint8_t* out, size_t size) {
    std::memset(out, 0, size);
    const void* blob = sqlite3_column_blob(stmt_, i);
    const int n = sqlite3_column_bytes(stmt_, i);
    if (blob != nullptr && n == static_cast<int>(size)) std::memcpy(out, blob, size);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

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
  if (db_ != nullptr) sqlite3_close(db_);
}

bool Database::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Database::Open(const std::string& path, std::string& error) {
  // The file is made the owner's alone before SQLite opens it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open the database " + path;
    return false;
  }
  ::fchmod(fd, 0600);
  ::close(fd);
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    error = "cannot open the database " + path;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (!Exec("PRAGMA journal_mode=WAL") ||
      !Exec("CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
            "user_id INTEGER NOT NULL, user_flags INTEGER NOT NULL, secret BLOB NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS presence(account INTEGER PRIMARY KEY, flags INTEGER, session BLOB, "
            "address INTEGER, port INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS friends(owner INTEGER, other INTEGER, state INTEGER, "
            "PRIMARY KEY(owner, other))") ||
      !Exec("CREATE TABLE IF NOT EXISTS titles(title_id INTEGER PRIMARY KEY, name TEXT)") ||
      !Exec("INSERT OR IGNORE INTO titles VALUES(1397817345, 'Squad Tactics')")) {
    error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

std::optional<Account> Database::AccountByName(const std::string& name) {
  Statement s(db_, "SELECT id, name, user_id, user_flags, secret FROM accounts WHERE name = ?");
  s.Text(1, name);
  if (!s.Row()) return std::nullopt;
  return ReadAccount(s);
}

std::optional<Account> Database::AccountByUser(uint64_t user_id, uint32_t user_flags) {
  Statement s(db_,
              "SELECT id, name, user_id, user_flags, secret FROM accounts WHERE user_id = ? AND (user_flags & 3) = ?");
  s.Int(1, static_cast<int64_t>(user_id)).Int(2, user_flags & 3u);
  if (!s.Row()) return std::nullopt;
  return ReadAccount(s);
}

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

void Database::SetPresence(int64_t account, uint32_t flags, const std::array<uint8_t, 8>& session, uint32_t address,
                           uint16_t port) {
  Statement s(db_, "INSERT OR REPLACE INTO presence VALUES(?, ?, ?, ?, ?)");
  s.Int(1, account).Int(2, flags).Blob(3, session.data(), session.size()).Int(4, address).Int(5, port);
  s.Done();
}

std::vector<online_wire::Friend> Database::Friends(int64_t account) {
  Statement s(db_,
              "SELECT a.user_id, a.user_flags, a.name, f.state, p.flags, p.session, p.address, p.port "
              "FROM friends f JOIN accounts a ON a.id = f.other LEFT JOIN presence p ON p.account = f.other "
              "WHERE f.owner = ? ORDER BY a.name");
  s.Int(1, account);
  std::vector<online_wire::Friend> list;
  while (s.Row() && list.size() < 100) {
    online_wire::Friend f;
    f.user_id = static_cast<uint64_t>(s.ColInt(0));
    f.user_flags = static_cast<uint32_t>(s.ColInt(1));
    f.name = s.ColText(2).substr(0, online_wire::kMaxNameBytes);
    f.state = static_cast<uint32_t>(s.ColInt(3));
    // A pending request shows no presence.
    if ((f.state & (kStateRequestSent | kStateRequestReceived)) == 0) {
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

std::optional<uint32_t> Database::RowState(int64_t owner, int64_t other) {
  Statement s(db_, "SELECT state FROM friends WHERE owner = ? AND other = ?");
  s.Int(1, owner).Int(2, other);
  if (!s.Row()) return std::nullopt;
  return static_cast<uint32_t>(s.ColInt(0));
}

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

std::vector<int64_t> Database::ListedBy(int64_t account) {
  Statement s(db_, "SELECT owner FROM friends WHERE other = ?");
  s.Int(1, account);
  std::vector<int64_t> owners;
  while (s.Row()) owners.push_back(s.ColInt(0));
  return owners;
}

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

}  // namespace online_service
