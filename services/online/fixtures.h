#pragma once
// The online service's fixtures: the accounts, friendships and messages of
// a fixture list (data/online/fixtures.txt, read by `online_service
// --fixtures` and by the data tool), and the leaderboard fixtures.
#include <string>
#include <utility>
#include <vector>

#include "service_db.h"

namespace online_service {

struct FixtureAccount {
  std::string name;
  std::string passcode;  // 4 button digits 1-8, or empty
  bool voice_banned = false;
  std::string guest_of;
};

// The lines of a fixture list, in their order:
//   account NAME [passcode BUTTONS] [voice-banned] [guest-of NAME]
//   friends NAME NAME
//   request FROM TO
//   messages NAME      (40 fixture messages from alice, bob and carol and
//                       a full mute list)
// with '#' comment lines and empty lines.
struct FixtureList {
  std::vector<FixtureAccount> accounts;
  std::vector<std::pair<std::string, std::string>> friends;
  std::vector<std::pair<std::string, std::string>> requests;
  std::vector<std::string> message_owners;
};

// Reads a fixture list (outside data: a line that does not read, or more
// than 16 accounts, is refused with its line number in `error`).
bool ReadFixtureList(const std::string& text, FixtureList& list, std::string& error);

// Adds an account to the database and appends it, with its secret, to the
// client's account store at `accounts_path`.
bool AddAccount(Database& db, const std::string& accounts_path, const FixtureAccount& wanted, std::string& error);
// Makes `a` and `b` friends, or (`request_only`) a request from `a` to `b`.
bool Befriend(Database& db, const std::string& a, const std::string& b, bool request_only, std::string& error);
// The list's accounts (into the database and the account store), then its
// friendships, requests and messages.
bool WriteFixtures(Database& db, const std::string& accounts_path, const FixtureList& list, std::string& error);
// Leaderboards to page through: board 2 with 10 rows (ranked-01 to 10, the
// best first), board 3 with 40 (ranked-01 to 40); alice with 120 friends
// (pal-001 to pal-120), every third of whom has a row on board 4.
bool WriteBoardFixtures(Database& db, std::string& error);

}  // namespace online_service
