#include "core/messages/message_type.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {
struct TableEntry {
  const char* name;
  uint32_t size;  // total bytes, header included
};

// The ordered table: position + 1 is the id. Comments name the receiving and
// sending subsystems.
constexpr TableEntry kTable[kMessageTypeTableCount] = {
    {"MessageType01", 32},   // script manager <- AI actors
    {"MessageType02", 36},   // script manager, casualty evacuation <- AI units
    {"MessageType03", 52},   // HUD controller, behaviours <- AI actions
    {"MessageType04", 36},   // AI manager <- game messages
    {"MessageType05", 216},  // AI manager <- AI actions
    {"MessageType06", 96},   // AI manager <- game messages
    {"MessageType07", 40},   // AI manager <- game messages
    {"MessageType08", 84},   // AI manager <- game messages
    {"MessageType09", 88},   // AI manager <- game messages
    {"MessageType10", 36},   // AI manager <- game messages
    {"MessageType11", 44},   // AI manager <- game messages
    {"MessageType12", 44},   // AI manager <- game messages
    {"MessageType13", 32},   // AI manager <- game messages
    {"MessageType14", 56},   // AI manager <- game messages
    {"MessageType15", 36},   // AI manager <- game messages
    {"MessageType16", 32},   // AI manager <- game messages
    {"MessageType17", 68},   // AI manager <- game messages
    {"MessageType18", 52},   // AI manager <- game messages
    {"MessageType19", 44},   // AI manager <- game messages
    {"MessageType20", 68},   // voice-over manager <- voice-over events
    {"MessageType21", 32},   // script manager <- AI actions
    {"MessageType22", 36},   // script manager, HUD controller
    {"MessageType23", 60},   // script manager <- AI actions
    {"MessageType24", 36},   // script manager <- AI units
    {"MessageType25", 36},   // script manager <- AI units
    {"MessageType26", 32},   // AI soldiers
    {"MessageType27", 32},   // AI soldiers
    {"MessageType28", 44},   // AI soldiers <- world objects
    {"MessageType29", 44},   // HUD controller
    {"MessageType30", 32},   // HUD controller <- game messages
    {"MessageType31", 32},   // HUD controller <- game messages
    {"MessageType32", 32},   // HUD controller <- game messages
    {"MessageType33", 32},   // HUD controller <- game messages
    {"MessageType34", 56},   // HUD controller <- shot notices
    {"MessageType35", 36},   // HUD controller <- game messages
    {"MessageType36", 48},   // script manager <- projectiles
    {"MessageType37", 40},   // script manager <- game messages
    {"MessageType38", 32},   // script manager <- game messages
    {"MessageType39", 32},   // scripts <- script queries
    {"MessageType40", 32},   // behaviours, medic script <- owner queries
    {"MessageType41", 32},   // script manager
    {"MessageType42", 72},   // script manager
    {"MessageType43", 32},   // AI soldiers
};
}  // namespace

class MessageTypeRegistry {
 public:
  static MessageTypeRegistry& Get() {
    static MessageTypeRegistry registry;
    return registry;
  }

  void Add(CMessageType* type) {
    types_.push_back(type);
    if (frozen_) Assign(type);
  }

  void Remove(CMessageType* type) { types_.erase(std::remove(types_.begin(), types_.end(), type), types_.end()); }

  void Freeze() {
    if (frozen_) return;
    frozen_ = true;
    sizes_.assign(1, 0);  // index 0: no type
    for (const TableEntry& entry : kTable) sizes_.push_back(entry.size);
    counter_ = kMessageTypeTableCount + 1;
    std::vector<CMessageType*> others;
    for (CMessageType* type : types_) {
      if (TableIndex(type->name_) == 0) others.push_back(type);
    }
    std::sort(others.begin(), others.end(), [](const CMessageType* a, const CMessageType* b) {
      const uint32_t ha = CrcString(0, a->name_), hb = CrcString(0, b->name_);
      return ha != hb ? ha < hb : std::strcmp(a->name_, b->name_) < 0;
    });
    for (CMessageType* type : types_) {
      if (TableIndex(type->name_) != 0) Assign(type);
    }
    for (CMessageType* type : others) Assign(type);
  }

  uint32_t Size(uint32_t id) {
    Freeze();
    return id < sizes_.size() ? sizes_[id] : 0;
  }

  uint32_t Counter() {
    Freeze();
    return counter_;
  }

 private:
  static uint32_t TableIndex(const char* name) {
    if (!name) return 0;
    for (uint32_t i = 0; i < kMessageTypeTableCount; ++i) {
      if (std::strcmp(kTable[i].name, name) == 0) return i + 1;
    }
    return 0;
  }

  // Gives the type its id: its table position, an id already given to the
  // same name, or the next counter value.
  void Assign(CMessageType* type) {
    uint32_t id = TableIndex(type->name_);
    if (id == 0) {
      for (const CMessageType* other : types_) {
        if (other != type && other->id_ != 0 && other->name_ && type->name_ &&
            std::strcmp(other->name_, type->name_) == 0) {
          id = other->id_;
          break;
        }
      }
    }
    if (id == 0) {
      id = counter_++;
      sizes_.push_back(0);
    }
    type->id_ = id;
    // The declared struct's size stands over the table's; the first
    // declaration of a name fixes it.
    if (sizes_[id] == 0 || (id <= kMessageTypeTableCount && !declared_[id])) {
      sizes_[id] = type->size_;
      if (id <= kMessageTypeTableCount) declared_[id] = true;
    } else if (sizes_[id] != type->size_) {
      LOG_WARN(logcat::kCore, "message type \"%s\" declared with two sizes (%u, %u)", type->name_, sizes_[id],
               type->size_);
    }
  }

  std::vector<CMessageType*> types_;
  std::vector<uint32_t> sizes_;
  bool declared_[kMessageTypeTableCount + 1] = {};
  bool frozen_ = false;
  uint32_t counter_ = 1;
};

CMessageType::CMessageType(const char* name, uint32_t size) : name_(name), size_(size) {
  MessageTypeRegistry::Get().Add(this);
}

CMessageType::~CMessageType() { MessageTypeRegistry::Get().Remove(this); }

uint32_t CMessageType::Id() const {
  if (id_ == 0) MessageTypeRegistry::Get().Freeze();
  return id_;
}

const char* MessageTypeTableName(uint32_t id) {
  return (id >= 1 && id <= kMessageTypeTableCount) ? kTable[id - 1].name : nullptr;
}

uint32_t MessageTypeSize(uint32_t id) { return MessageTypeRegistry::Get().Size(id); }
uint32_t MessageTypeCounter() { return MessageTypeRegistry::Get().Counter(); }
