// online_service: the game's own online service, for this machine's games.
//
//   online_service --listen 127.0.0.1:PORT --db FILE [--port-file FILE]
//   online_service --add-account NAME [--passcode BUTTONS] [--voice-banned]
//                  [--guest-of NAME] --accounts FILE --db FILE
//   online_service --befriend NAME NAME --db FILE
//   online_service --request FROM TO --db FILE
//   online_service --fixtures LIST --accounts FILE --db FILE
//   online_service --board-fixtures --db FILE   (after --fixtures)
//
// LIST is a fixture list (the sample one: data/online/fixtures.txt).
//
// See docs/online_service.md.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "server.h"
#include "service_db.h"

namespace {

using online_service::Database;

int Fail(const std::string& message) {
  std::fprintf(stderr, "online_service: %s\n", message.c_str());
  return 1;
}

// The fixture list of `path`, read; false with `error` set.
bool ReadFixtureFile(const std::string& path, online_service::FixtureList& list, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the fixture list " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!online_service::ReadFixtureList(text.str(), list, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen, db_path, port_file, accounts_path, mode, first, second;
  online_service::FixtureAccount account;
  std::string fixture_list;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--listen") {
      ok = value(listen);
      mode = "listen";
    } else if (arg == "--db") {
      ok = value(db_path);
    } else if (arg == "--port-file") {
      ok = value(port_file);
    } else if (arg == "--accounts") {
      ok = value(accounts_path);
    } else if (arg == "--add-account") {
      ok = value(account.name);
      mode = "add";
    } else if (arg == "--passcode") {
      ok = value(account.passcode);
    } else if (arg == "--voice-banned") {
      account.voice_banned = true;
    } else if (arg == "--guest-of") {
      ok = value(account.guest_of);
    } else if (arg == "--befriend" || arg == "--request") {
      ok = value(first) && value(second);
      mode = arg.substr(2);
    } else if (arg == "--fixtures") {
      ok = value(fixture_list);
      mode = "fixtures";
    } else if (arg == "--board-fixtures") {
      mode = "boards";
    } else {
      return Fail("unknown option '" + arg + "'");
    }
    if (!ok) return Fail("option " + arg + " needs a value");
  }
  if (mode.empty() || db_path.empty()) return Fail("usage: see docs/online_service.md (--db FILE is needed)");
  Database db;
  std::string error;
  if (!db.Open(db_path, error)) return Fail(error);
  if (mode == "boards") return online_service::WriteBoardFixtures(db, error) ? 0 : Fail(error);
  if (mode == "add" || mode == "fixtures") {
    if (accounts_path.empty()) return Fail("--accounts FILE is needed");
    online_service::FixtureList list;
    if (mode == "add") {
      list.accounts.push_back(account);
    } else if (!ReadFixtureFile(fixture_list, list, error)) {
      return Fail(error);
    }
    return online_service::WriteFixtures(db, accounts_path, list, error) ? 0 : Fail(error);
  }
  if (mode == "befriend" || mode == "request")
    return online_service::Befriend(db, first, second, mode == "request", error) ? 0 : Fail(error);

  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return Fail("--listen takes HOST:PORT");
  char* end = nullptr;
  const unsigned long port = std::strtoul(listen.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || port > 65535) return Fail("--listen takes HOST:PORT");
  online_service::Server server(db);
  if (!server.Listen(listen.substr(0, colon), static_cast<uint16_t>(port), error)) return Fail(error);
  std::fprintf(stderr, "online_service: listening on %s:%u\n", listen.substr(0, colon).c_str(), server.Port());
  if (!port_file.empty()) {
    // Written whole under another name first, so a reader never sees half.
    const std::string temporary = port_file + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return Fail("cannot write " + port_file);
    std::fprintf(out, "%u\n", server.Port());
    std::fclose(out);
    std::rename(temporary.c_str(), port_file.c_str());
  }
  server.Run();
  return 0;
}
