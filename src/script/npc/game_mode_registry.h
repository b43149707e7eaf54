#pragma once
// The game-mode registry: the script manager's store of the rule modules and
// game-mode objects that multiplayer and scripted missions add while a level
// runs. The objects (world/mode_object.h) are made through one factory per
// type id, kept in creation order (an object's id is its place in the
// list) and live until the level's teardown.
#include <cstdint>
#include <memory>
#include <vector>

class CBitStream;

class CCapturableSpawnNode;
class CCore;
class CHill;
class CModule;
class CModule_Capture;
class CModule_Explosives;
struct HillSettings;
class CModeObject;
class CModeItem;

class CGameModeRegistry {
 public:
  CGameModeRegistry();
  ~CGameModeRegistry();
  CGameModeRegistry(const CGameModeRegistry&) = delete;
  CGameModeRegistry& operator=(const CGameModeRegistry&) = delete;

  // Every module's update, then every object's.
  void Update(float step_seconds);
  // Pass 2 writes the module count, the count of objects made after loading
  // with each one's type id, the object count and every object's values;
  // pass 4 the object count and every object's references. The odd passes
  // read them: objects made after loading are made again from their type
  // ids. False (the object named in the log) when a read names modules or
  // objects the registry cannot make, counts other objects than the
  // registry then holds, runs short, or an object refuses its share.
  bool Serialize(CBitStream& stream, int pass);
  // Level teardown: both lists emptied, loading set again.
  void Reset();
  // Null for a negative id or none.
  CModeObject* FindById(int32_t id) const;
  // The first object of the name hash, or null.
  CModeObject* FindByName(uint32_t name_hash) const;
  const void* FindObjectById(int32_t id) const;
  const void* FindObjectByHash(uint32_t name_hash) const;
  // A new object of the type id with the next id (null, noted once, for a
  // kind not built here); made while loading marks it placed.
  CModeObject* CreateObject(uint32_t type_id);
  // Whether a flag is held by the core's inventory.
  bool IsCarryingFlag(const CCore* core) const;
  // The game-mode message line: a text key for the core's player (0 or
  // "<None>": nothing shown), held for kMessageSeconds.
  void ShowGameModeMessage(uint32_t message, const CCore* core);
  // A plain text line (the score's "Score!") held for `seconds`.
  void SetMessageText(const char* text, float seconds);
  static constexpr float kMessageSeconds = 3.0f;
  const char* MessageText() const { return message_text_; }
  uint32_t MessageKey() const { return message_key_; }
  float MessageTimer() const { return message_timer_; }
  const std::vector<std::unique_ptr<CModeObject>>& Objects() const { return objects_; }

  // The capturable node made by the behaviour of that name (the first),
  // or a new one.
  CCapturableSpawnNode* AddCaptureZone(uint32_t name_hash);
  CCapturableSpawnNode* FindCaptureZone(uint32_t name_hash);

  // The body of game message kind 31 (applied from the host's block only):
  // 0 starts the modules, 3 asks for the type-17 object, 4 ends the game
  // with the first lobby row's faction as the winner after 1.0 s, 6 marks
  // the match aborted for the end screens; other values do nothing. The
  // effect taken (for the log and the tests).
  const char* ApplyCommand(uint32_t value);
  // Runs every module's start.
  void StartModules();
  // The coordinates the type-17 object of command 3 stands at.
  static constexpr float kCommand3Position[3] = {-50.0f, 0.5f, 60.0f};

  // A module made by a behaviour: appended to the module list (the
  // registry owns it) and answered; the behaviour fills and starts it.
  CModule* AddModule(std::unique_ptr<CModule> module);
  CModule_Capture* AddCaptureModule();
  CModule_Explosives* AddExplosivesModule();
  // A new module of the snapshot's type (0 explosives, 1 capture, 2 hill
  // control); null for another type.
  CModule* CreateModule(uint32_t type);
  // A new hill named by its behaviour, configured from its record.
  CHill* AddHill(uint32_t name_hash, const HillSettings& settings);
  const std::vector<std::unique_ptr<CModule>>& Modules() const { return modules_; }

  uint32_t ModuleCount() const { return static_cast<uint32_t>(modules_.size()); }
  uint32_t ObjectCount() const { return static_cast<uint32_t>(objects_.size()); }

  // True from construction and while the level is loading.
  uint8_t loading = 1;

 private:
  std::vector<std::unique_ptr<CModule>> modules_;
  std::vector<std::unique_ptr<CModeObject>> objects_;
  char message_text_[32] = {};
  uint32_t message_key_ = 0;
  float message_timer_ = 0.0f;
};
using CScriptEntityRegistry = CGameModeRegistry;
