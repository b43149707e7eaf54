#pragma once
// A cinematic definition is the loaded form of one cinematic block of a
// ".CIN" file: its command table, two animation sets, the level triggers it
// watches and the conditions its commands test, its face bank and the texts
// of the current language. Every event that plays the same cinematic shares
// one definition, counted by reference; the library lists the live ones.
#include <cstdint>
#include <string_view>
#include <vector>

#include "characters/animation/anim_store.h"
#include "core/memory/mem_alloc.h"

class CAsyncFile;
class CExpression;
struct CinematicDirectoryEntry;

class CCinematicDefinition {
 public:
  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* block) { MemFree(block); }

  // Clears every field, reference count 1, not loaded, and joins the library.
  explicit CCinematicDefinition(uint32_t name_hash);
  // Leaves the lists and lets go of everything it holds.
  ~CCinematicDefinition();
  CCinematicDefinition(const CCinematicDefinition&) = delete;
  CCinematicDefinition& operator=(const CCinematicDefinition&) = delete;

  // Starts reading the entry's block from the file the manager keeps open.
  // False (nothing started, the definition failed) when the block does not
  // lie inside the file or its size cannot be a block.
  bool StartLoad(const CinematicDirectoryEntry& entry, CAsyncFile* file_stream);
  // One poll of the load; complete at the fifth poll at the earliest.
  void PollLoad();
  // Polls until loaded or failed.
  void LoadNow();
  // A load read back from a saved game: polled until it has taken `polls`
  // polls, as many as the saved game's had, so that it completes on the
  // same frame as it would have there. Nothing for a load already that far
  // on, loaded or failed.
  void ResumeLoad(int32_t polls);
  void AddRef() { ++references; }
  // Drops a reference; the last one destroys and frees the definition.
  void Release();

  bool IsLoaded() const { return loaded != 0; }
  // A load that cannot complete (a block or text that does not fit, a
  // failed read): the definition never becomes loaded.
  bool HasFailed() const { return failed != 0; }

  const AnimSet* GetAnimSetA() const { return &set_a; }
  const AnimSet* GetAnimSetB() const { return &set_b; }
  // The command table text (empty until loaded).
  std::string_view CommandText() const;
  // Condition n (1-based) in postfix tokens; n <= 0 is no condition (true).
  bool EvaluateCondition(int32_t n) const;
  bool IsConditionFalse(int32_t n) const;
  uint32_t TriggerCount() const { return trigger_count; }
  uint32_t TriggerHash(uint32_t i) const;
  uint32_t ConditionWordCount() const { return condition_count; }
  uint32_t ConditionWord(uint32_t i) const;
  // The face bank inside the main block (null until loaded or when empty).
  const uint8_t* FaceBank() const { return face_bank; }
  uint32_t FaceBankSize() const { return face_bank_size; }
  const uint8_t* LanguageBlock() const { return language_block; }
  uint32_t LanguageBlockSize() const { return language_size; }

  // The chosen language entry of a loaded main block: the current
  // language, else "English", else the first entry; false when the block
  // has no language entry.
  bool PickLanguage(uint32_t* offset, uint32_t* size) const;

  uint32_t name_hash = 0;
  AnimSet set_a;
  AnimSet set_b;
  int32_t references = 1;
  uint8_t loaded = 0;
  uint8_t failed = 0;
  int32_t poll_count = 0;

 private:
  void Fail(const char* why);
  void AskForLanguage();
  void Fixup();
  void WatchTriggers();
  void UnwatchTriggers();

  CAsyncFile* stream_ = nullptr;
  uint32_t file_size_ = 0;
  uint8_t* main_block = nullptr;
  uint32_t main_size = 0;
  uint8_t* language_block = nullptr;
  uint32_t language_size = 0;
  uint8_t language_asked = 0;
  uint32_t command_length = 0;
  uint32_t trigger_count = 0;
  uint32_t trigger_offset = 0;
  uint32_t condition_count = 0;
  uint32_t condition_offset = 0;
  const uint8_t* face_bank = nullptr;
  uint32_t face_bank_size = 0;
  struct Watched {
    CExpression* expression;
    bool watching;
  };
  std::vector<Watched> watched_;
  friend class CCinematicLibrary;
};

// The live definitions, the loads under way and the triggers whose watch
// waits for the end of a snapshot restore: three lists that live for the
// program and are emptied before each engine-heap reset.
class CCinematicLibrary {
 public:
  // The first live definition of that name, or null.
  static CCinematicDefinition* Find(uint32_t name_hash);
  static void PollLoads();
  // Polls until no load is under way.
  static void FinishLoads();
  // The watches postponed while a snapshot was read start now.
  static void ActivateDeferredTriggers();
  // Destroys every definition left (with their loads) and empties the
  // three lists.
  static void DestroyAll();
  static size_t Count();
  static size_t LoadingCount();
  static size_t DeferredCount();
};

// A command cell's reference to an actor: "name", "name>sub", a '*' in front
// of the name or of the sub-name marks a starred reference; a number gives
// the value.
struct CCinematicActorRef {
  uint32_t name_hash = 0;
  uint32_t sub_name_hash = 0;
  float value = 0.0f;
  uint32_t flags = 0;  // bit 0 starred; bits 1 and 2 the cinematic's own
};
void ParseActorRef(std::string_view cell, CCinematicActorRef* out);

struct CCinematicTarget {
  uint32_t name_hash = 0;
  uint8_t and_flag = 0;
};
// "a | &b" gives {a, 0}, {b, 1}; an empty text one entry of hash 0.
void ParseTargetList(std::string_view cell, std::vector<CCinematicTarget>* out);

// The command cells' keyword tables.
int32_t IdlePoseFromName(uint32_t keyword_hash);
int32_t MovementFromName(uint32_t keyword_hash);
