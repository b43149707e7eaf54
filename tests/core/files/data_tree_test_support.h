#pragma once
// Helpers of the data-tree tests: a tree that collects every message of the
// reader and the queries, and parsing of a text held in memory.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/data_tree.h"
#include "core/text/crc_string.h"

class MessageLog {
 public:
  static void Handler(void* context, const char*, uint32_t, uint32_t, const char* message) {
    static_cast<MessageLog*>(context)->messages.emplace_back(message);
  }
  bool Contains(const std::string& text) const {
    for (const std::string& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& m : messages)
      if (m.find(text) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> messages;
};

// A tree whose messages go to `log`.
struct LoggedTree {
  LoggedTree() { tree.SetErrorHandler(&MessageLog::Handler, &log); }
  bool Parse(const std::string& text) {
    return tree.LoadFromMemory("test.txt", reinterpret_cast<const uint8_t*>(text.data()),
                               static_cast<uint32_t>(text.size()));
  }
  CPTreeScope* Root() { return tree.Root(); }
  CPTreeAtom* Variable(const char* name) { return tree.Root()->FindVariable(CrcString(0, name)); }
  CPTree tree;
  MessageLog log;
};
