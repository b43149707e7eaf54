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

// The ordered table: position + 1 is the id. Each type is named after what
// it carries; the comments give the payload, the receivers and the senders.
// Sizes include the 28-byte header.
constexpr TableEntry kTable[kMessageTypeTableCount] = {
    // An AI actor cancelled its actions: the actor. Script manager <- AI actors.
    {"ActionsCancelledMessage", 32},
    // A soldier's health state changed: its unit, its side. Script manager,
    // casualty evacuation and the casualty-evacuation team action <- AI units.
    {"HealthStateMessage", 36},
    // An order's destination lies in a command-cursor zone: fire-team name
    // hash, buddy index, zone flags and id. HUD controller, behaviours <- AI.
    {"UnitEventMessage", 52},
    // The AI manager's sixteen order messages, from the game messages (the
    // fire order also from AI actions).
    {"MapActionMessage", 36},          // unit, take the map out or put it away
    {"FireOrderMessage", 216},         // the team fire-order request
    {"TeamMoveOrderMessage", 96},      // mode, team, destination, facing, ...
    {"TeamCancelOrderMessage", 40},    // team, buddy index, unit or none
    {"GrenadeThrowOrderMessage", 84},  // team, thrower's slot, release, velocity, target
    {"SmartFireMessage", 88},          // unit, fire or cease, aim point and ray
    {"TeamTakeCoverMessage", 36},      // team, buddy index
    {"TeamFaceMessage", 44},           // team, direction
    {"TeamStopCinematicMessage", 44},  // team, three words (the halt order)
    {"ReviveMessage", 32},             // team
    {"TeamHealthMessage", 56},         // team, point, facing (the place-team order)
    {"TeamSplitMessage", 36},          // team, split or regroup
    {"ForceReloadMessage", 32},        // team
    {"PrecisionShotMessage", 68},      // unit, shot kind, view point, direction
    {"PosseMoveMessage", 52},          // stay flag, unit, point flag, point
    {"AimDirectionMessage", 44},       // unit, direction (the corner fire)
    // A voice-over event: line hash, point, team, soldiers. Voice-over
    // manager <- voice-over events.
    {"VoiceOverEventMessage", 68},
    // A casualty was picked up: its unit. Script manager <- AI actions.
    {"UnitPickedUpMessage", 32},
    // An AI unit event (a soldier's health state changed): his unit, his side.
    // Script manager <- AI soldiers (through its broadcast).
    {"AIUnitEventMessage", 36},
    // A team's move or stack finished: team handle, final position, move
    // kind, final facing. Script manager <- AI actions.
    {"AITeamMessage", 60},
    // A unit joined or left the script units: the unit and a word. Script
    // manager <- AI units.
    {"UnitRegisteredMessage", 36},
    {"UnitRemovedMessage", 36},
    // One word for an AI soldier; no sender.
    {"SoldierWordMessageA", 32},
    {"SoldierWordMessageB", 32},
    // Damage changed a soldier's health: attacker core, new state, a word,
    // cause. AI soldiers <- world objects.
    {"HealthChangeMessage", 44},
    // Four words for the HUD controller; no sender.
    {"HudRecordMessage", 44},
    // The HUD controller's messages from the game messages: a unit, or an
    // AI actor.
    {"TalkToTargetMessage", 32},
    {"SoldierClipMessage", 32},
    {"UnitSignalMessage", 32},
    {"UnitReportMessage", 32},
    // A shot passed near a soldier: the soldier's unique id and the shot.
    // HUD controller <- shot notices.
    {"NearShotMessage", 56},
    // A team report: actor handle, text key. HUD controller <- game messages.
    {"TeamReportMessage", 36},
    // A grenade was thrown: thrower's id word, velocity, kind. Script
    // manager <- projectiles.
    {"GrenadeThrownMessage", 48},
    // A manual trigger set over the session: name hash, a word, value.
    // Script manager <- game messages.
    {"ScriptEventMessage", 40},
    // A queued cinematic event to start on every console: its id. Script
    // manager <- game messages.
    {"StartQueuedCinematicMessage", 32},
    // Which script listens here: the answer word. Scripts <- script queries.
    {"ScriptObjectQueryMessage", 32},
    // Who owns this listener: the answer word. Behaviours, the medic script
    // <- NPC scripts, the default script, vehicle cinematics.
    {"OwnerQueryMessage", 32},
    // One word, and eleven words, for the script manager; no sender.
    {"ScriptWordMessage", 32},
    {"ScriptRecordMessage", 72},
    // One word for an AI soldier; no sender.
    {"SoldierWordMessageC", 32},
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
