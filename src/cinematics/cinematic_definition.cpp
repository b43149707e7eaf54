/*
 * Holds the loaded form of a cinematic: its block from the cinematic file, the texts of one
 * language, and the triggers and conditions the block lists. StartLoad queues the read of the
 * block, repeated PollLoad calls add the language read, and Fixup parses the result; a definition
 * ends up either loaded or failed. Definitions enter themselves in a library list, and those still
 * loading stand in a second list that CCinematicLibrary polls. Trigger watches met during a world
 * snapshot's loading wait in a third list until ActivateDeferredTriggers. The functions at the end
 * turn text cells and keyword hashes into actor references, targets, poses and movements.
 */
#include "cinematics/cinematic_definition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "app/world_snapshot.h"
#include "characters/character_services.h"
#include "cinematics/cinematic_file_format.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "script/expression.h"
#include "script/script_manager.h"

namespace {

// The three lists live for the program; their contents belong to a level
// and go before the heap reset (CCinematicLibrary::DestroyAll).
std::list<CCinematicDefinition*>& Library() {
  // Being local to the function, the list is built on the first call, so a definition can register
  // itself no matter in which order the program's globals are set up.
  static std::list<CCinematicDefinition*> definitions;
  return definitions;
}
std::list<CCinematicDefinition*>& Loading() {
  static std::list<CCinematicDefinition*> loading;
  return loading;
}
// Carries no reference of its own. The owner's entry in watched_ keeps the expression alive, which
// is why UnwatchTriggers removes these records before it releases anything.
struct DeferredWatch {
  CCinematicDefinition* owner;
  CExpression* expression;
};
std::list<DeferredWatch>& Deferred() {
  static std::list<DeferredWatch> deferred;
  return deferred;
}

// Polls 1 to 4 return without waiting for the disk; the fifth waits and finishes the load.
constexpr int32_t kPollsBeforeWaiting = 5;
constexpr int32_t kConditionStack = 32;

}  // namespace

// Enters itself in the library without looking for another definition of the same hash. Find
// returns the earliest one, so a caller who wants a single definition per name has to ask Find
// first.
CCinematicDefinition::CCinematicDefinition(uint32_t hash) : name_hash(hash) {
  set_a.name_hash = hash;
  set_b.name_hash = hash;
  Library().push_back(this);
}

// The order matters. The face bank lies inside main_block and must be released before that memory
// goes, and the stream must be idle before either buffer is freed, because its reads write into
// them. Removal from the two lists does nothing where the definition is not listed.
CCinematicDefinition::~CCinematicDefinition() {
  Library().remove(this);
  Loading().remove(this);
  if (face_bank != nullptr) ReleaseFaceBank(face_bank);
  UnwatchTriggers();
  AnimSet::Clear(&set_a);
  AnimSet::Clear(&set_b);
  if (stream_ != nullptr) {
    stream_->Stop();
    stream_->WaitIdle();
    stream_->Release();
    stream_ = nullptr;
  }
  MemFree(main_block);
  MemFree(language_block);
}

void CCinematicDefinition::Release() {
  if (--references <= 0) delete this;
}

// The view points into main_block without copying, so it is valid only while the definition lives.
// The text starts right behind the block header.
std::string_view CCinematicDefinition::CommandText() const {
  if (!loaded) return {};
  return std::string_view(reinterpret_cast<const char*>(main_block + kCinematicBlockHeaderSize), command_length);
}

// Entries are 32-bit little-endian words, so index 3 is read 12 bytes past trigger_offset. An
// index out of range gives 0, as does a definition whose loaded flag is not yet set; ConditionWord
// follows the same rule, and there 0 also ends an expression.
uint32_t CCinematicDefinition::TriggerHash(uint32_t i) const {
  return loaded && i < trigger_count ? LoadLE32(main_block + trigger_offset + 4 * i) : 0;
}
uint32_t CCinematicDefinition::ConditionWord(uint32_t i) const {
  return loaded && i < condition_count ? LoadLE32(main_block + condition_offset + 4 * i) : 0;
}

// Ends the load for good: PollLoad does nothing once failed is set. The warning appears for the
// first failure only, and the buffers stay until the destructor. The stream is stopped and idle
// before its release, since a read may still be writing into them.
void CCinematicDefinition::Fail(const char* why) {
  if (!failed) LOG_WARN("cinematics", "cinematic 0x%08X is not loaded: %s", name_hash, why);
  failed = 1;
  Loading().remove(this);
  if (stream_ != nullptr) {
    stream_->Stop();
    stream_->WaitIdle();
    stream_->Release();
    stream_ = nullptr;
  }
}

bool CCinematicDefinition::StartLoad(const CinematicDirectoryEntry& entry, CAsyncFile* file_stream) {
  poll_count = 0;
  if (file_stream == nullptr || !file_stream->IsSourceOpen()) {
    Fail("its cinematic file is not open");
    return false;
  }
  file_size_ = file_stream->AlignedSize();
  // The sum is made in 64 bits. In 32 bits a position of 0xFFFFFFF0 with a size of 0x20 would wrap
  // to 0x10 and pass as lying inside the file.
  if (entry.block_size < kCinematicBlockHeaderSize || uint64_t{entry.block_position} + entry.block_size > file_size_) {
    Fail("its block lies outside the file");
    return false;
  }
  // The definition reads through a stream object of its own, which it later stops and releases
  // without doing so to the caller's.
  stream_ = CAsyncFile::Create();
  stream_->Duplicate(*file_stream);
  main_size = entry.block_size;
  main_block = static_cast<uint8_t*>(MemAlloc(main_size));
  // Zeroed so that a read which delivers nothing leaves a language count of 0. PickLanguage then
  // finds no entry, and the error count in PollLoad ends the load.
  std::memset(main_block, 0, main_size);
  if (!stream_->Read(main_block, entry.block_position, entry.block_size)) {
    Fail("the block could not be read");
    return false;
  }
  Loading().push_back(this);
  return true;
}

// The block holds a language count at byte 4 and, from byte 8, entries of 12 bytes: name hash,
// offset, size. Entry 2 thus starts at 32, with its offset at 36 and its size at 40. The outputs
// are written only when the result is true.
bool CCinematicDefinition::PickLanguage(uint32_t* offset, uint32_t* size) const {
  if (main_block == nullptr || main_size < kCinematicBlockHeaderSize) return false;
  const uint32_t count = std::min(LoadLE32(main_block + 4), kCinematicMaxLanguages);
  if (count == 0) return false;
  const uint32_t current = CrcString(0, GetLanguageName(GetLanguage()));
  const uint32_t english = CrcStringConst("English");
  int32_t chosen = -1;
  // The whole table is searched for the current language before English is tried, so the current
  // one wins wherever it stands. With English at entry 0 and the current language at entry 3, the
  // choice is 3.
  for (uint32_t wanted : {current, english}) {
    for (uint32_t i = 0; i < count && chosen < 0; ++i)
      if (LoadLE32(main_block + 8 + i * 12) == wanted) chosen = static_cast<int32_t>(i);
    if (chosen >= 0) break;
  }
  // Neither the current language nor English: the first entry's texts.
  if (chosen < 0) chosen = 0;
  *offset = LoadLE32(main_block + 8 + chosen * 12 + 4);
  *size = LoadLE32(main_block + 8 + chosen * 12 + 8);
  return true;
}

// Reads the table in main_block, so the first read must have ended. The flag is set at once, even
// where there is nothing to read, so that PollLoad does not ask again. A missing table or a size
// of 0 is no failure; the load goes on without texts.
void CCinematicDefinition::AskForLanguage() {
  language_asked = 1;
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!PickLanguage(&offset, &size) || size == 0) return;
  if (uint64_t{offset} + size > file_size_) {
    Fail("its language texts lie outside the file");
    return;
  }
  language_size = size;
  language_block = static_cast<uint8_t*>(MemAlloc(size));
  std::memset(language_block, 0, size);
  if (!stream_->Read(language_block, offset, size)) Fail("its language texts could not be read");
}

// Drives the load in steps. If the block arrives by poll 2, that poll asks for the texts, polls 3
// and 4 return at once, and poll 5 waits for them and calls Fixup. If the block is still busy at
// poll 4, poll 5 waits for it, asks for the texts and waits again.
void CCinematicDefinition::PollLoad() {
  if (loaded || failed) return;
  ++poll_count;
  if (poll_count < kPollsBeforeWaiting) {
    if (stream_->IsBusy() || language_asked) return;
    AskForLanguage();
    return;
  }
  stream_->WaitIdle();
  if (!language_asked) {
    AskForLanguage();
    // Fail has already released the stream and set it to null, so the wait below must not be
    // reached.
    if (failed) return;
    stream_->WaitIdle();
  }
  // Checked after both reads are idle, so one test covers the block and the texts.
  if (stream_->ErrorCount() > 0) {
    Fail("a read of its block failed");
    return;
  }
  stream_->Release();
  stream_ = nullptr;
  Fixup();
}

// Needs a StartLoad before it, as PollLoad uses the stream. The loop ends by the fifth poll at the
// latest, which leaves the definition loaded or failed.
void CCinematicDefinition::LoadNow() {
  while (!loaded && !failed) PollLoad();
}

// The argument is a total, not a number of further polls: with poll_count at 2, a value of 4 makes
// two more. A value of 5 or higher completes the load.
void CCinematicDefinition::ResumeLoad(int32_t polls) {
  while (!loaded && !failed && poll_count < polls) PollLoad();
}

void CCinematicDefinition::Fixup() {
  char name[16];
  std::snprintf(name, sizeof name, "0x%08X", name_hash);
  CinematicBlockLayout layout;
  std::string error;
  if (!ParseCinematicBlock(main_block, main_size, name, &layout, &set_a, &set_b, &error)) {
    Fail(error.c_str());
    return;
  }
  // Set once more because the parser has just been given both sets to fill.
  set_a.name_hash = name_hash;
  set_b.name_hash = name_hash;
  command_length = layout.command_length;
  trigger_count = layout.trigger_count;
  trigger_offset = layout.trigger_offset;
  condition_count = layout.condition_count;
  condition_offset = layout.condition_offset;
  Loading().remove(this);
  WatchTriggers();
  if (layout.face_bank_size > 0) {
    // Points into main_block and is not a separate allocation, so the block must stay in place
    // until ReleaseFaceBank has run.
    face_bank = main_block + layout.face_bank_offset;
    face_bank_size = layout.face_bank_size;
    // The texts end at the block's last whole character.
    char source[32];
    std::snprintf(source, sizeof source, "cinematic %08X", name_hash);
    // Clearing the lowest bit rounds the text size down to an even number, so 101 bytes are passed
    // as 100.
    LoadFaceBank(source, face_bank, face_bank_size, language_size & ~1u, language_block);
  }
  loaded = 1;
}

void CCinematicDefinition::WatchTriggers() {
  const bool restoring = IsWorldSnapshotLoading();
  for (uint32_t i = 0; i < trigger_count; ++i) {
    CTrigger trigger = CScriptManager::Get().GetTrigger(TriggerHash(i));
    CExpression* expression = trigger.Get();
    if (expression == nullptr) continue;
    expression->AddRef();
    // While a snapshot loads, the expression is referenced but not yet watched: its entry says
    // false, and the AddWatcher call is left to ActivateDeferredTriggers. Otherwise the watch
    // starts at once. Either way the reference taken above is given back in UnwatchTriggers.
    if (restoring) {
      watched_.push_back(Watched{expression, false});
      Deferred().push_back(DeferredWatch{this, expression});
    } else {
      expression->AddWatcher();
      watched_.push_back(Watched{expression, true});
    }
  }
}

void CCinematicDefinition::UnwatchTriggers() {
  Deferred().remove_if([this](const DeferredWatch& d) { return d.owner == this; });
  for (Watched& w : watched_) {
    // A watch that was deferred and never activated has had no AddWatcher, so it must not be
    // counted down here. Its reference is still released.
    if (w.watching) w.expression->RemoveWatcher();
    w.expression->Release();
  }
  watched_.clear();
}

// Runs a postfix expression from word n, counted from 1, up to a zero word or the table's end; n
// of 0 or less means no condition and gives true. For "A B & !" with A true and B false, the stack
// goes from true, false to false and then to true, the result. Missing operands, or an n past the
// table, give false.
bool CCinematicDefinition::EvaluateCondition(int32_t n) const {
  if (n <= 0) return true;
  bool stack[kConditionStack];
  int32_t depth = 0;
  const uint32_t kAnd = CrcStringConst("&");
  const uint32_t kOr = CrcStringConst("|");
  const uint32_t kNot = CrcStringConst("!");
  const uint32_t kFalse = CrcStringConst("false");
  for (uint32_t i = static_cast<uint32_t>(n - 1); i < condition_count; ++i) {
    const uint32_t token = ConditionWord(i);
    if (token == 0) break;
    if (token == kAnd || token == kOr) {
      if (depth < 2) return false;
      const bool b = stack[--depth];
      const bool a = stack[--depth];
      stack[depth++] = token == kAnd ? (a && b) : (a || b);
    } else if (token == kNot) {
      if (depth < 1) return false;
      stack[depth - 1] = !stack[depth - 1];
    } else {
      // A 33rd waiting operand gives false instead of writing past the array.
      if (depth >= kConditionStack) return false;
      bool value = false;
      // A word that is no operator is the hash of a trigger, asked for its present state. The word
      // "false" is kept out of that lookup and stays a constant.
      if (token != kFalse) value = CScriptManager::Get().GetTrigger(token).IsTrue();
      stack[depth++] = value;
    }
  }
  // Exactly one value must be left. An empty expression leaves none, and two operands without an
  // operator leave two; both give false.
  return depth == 1 && stack[0];
}

// Compares words and evaluates nothing: the expression must be the single word "false". One that
// merely works out to false, such as "false false |", is not recognised. An n of 0 or less gives
// true here too.
bool CCinematicDefinition::IsConditionFalse(int32_t n) const {
  if (n <= 0) return true;
  const uint32_t first = static_cast<uint32_t>(n - 1);
  return first < condition_count && ConditionWord(first) == CrcStringConst("false") &&
         (first + 1 >= condition_count || ConditionWord(first + 1) == 0);
}

// Also finds definitions that are still loading or have failed, so the caller must look at their
// state. No reference is added.
CCinematicDefinition* CCinematicLibrary::Find(uint32_t name_hash) {
  for (CCinematicDefinition* definition : Library())
    if (definition->name_hash == name_hash) return definition;
  return nullptr;
}

void CCinematicLibrary::PollLoads() {
  // A poll may end a load (it then leaves the list): walk a copy.
  const std::list<CCinematicDefinition*> loading = Loading();
  // PollLoad may unlink a definition but does not delete it, so the copied pointers hold for the
  // whole walk.
  for (CCinematicDefinition* definition : loading) definition->PollLoad();
}

// Blocks until no load is left. It ends within five rounds, since a definition leaves the list by
// its fifth poll, loaded or failed.
void CCinematicLibrary::FinishLoads() {
  while (!Loading().empty()) PollLoads();
}

// Starts the watches put off during a snapshot load. If a definition lists the same expression
// twice, there are two records and two entries; the test for an entry not yet watching and the
// break mark one entry per record, which keeps the later RemoveWatcher calls in balance.
void CCinematicLibrary::ActivateDeferredTriggers() {
  for (const DeferredWatch& d : Deferred()) {
    d.expression->AddWatcher();
    for (CCinematicDefinition::Watched& w : d.owner->watched_)
      if (w.expression == d.expression && !w.watching) {
        w.watching = true;
        break;
      }
  }
  Deferred().clear();
}

// Deletes the definitions whatever their reference counts, so pointers to them must be given up
// beforehand. The loop ends because the destructor takes each definition out of the library.
void CCinematicLibrary::DestroyAll() {
  FinishLoads();
  while (!Library().empty()) delete Library().front();
  Loading().clear();
  Deferred().clear();
}

size_t CCinematicLibrary::Count() { return Library().size(); }
size_t CCinematicLibrary::LoadingCount() { return Loading().size(); }
size_t CCinematicLibrary::DeferredCount() { return Deferred().size(); }

namespace {
std::string_view Trim(std::string_view text, const char* characters) {
  const size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}
// An empty name gives 0, which thus stands for "no name". The copy is needed because CrcString
// takes a terminated string, and a view cut out of a cell does not end in one.
uint32_t HashOf(std::string_view text) {
  if (text.empty()) return 0;
  const std::string copy(text);
  return CrcString(0, copy.c_str());
}
}  // namespace

// Splits a cell at the first '>' into name and sub-name and drops what stands before a '*', looked
// for in the name first. "2*A>B" gives value 2, name A, sub-name B and the star flag. Only the
// first 63 characters count, and the value is 0 when the cell does not begin with a number.
void ParseActorRef(std::string_view cell, CCinematicActorRef* out) {
  cell = cell.substr(0, 63);
  const std::string text(cell);
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  out->value = end != text.c_str() ? value : 0.0f;
  std::string_view name = cell;
  std::string_view sub;
  if (const size_t arrow = name.find('>'); arrow != std::string_view::npos) {
    sub = name.substr(arrow + 1);
    name = name.substr(0, arrow);
  }
  bool starred = false;
  if (const size_t star = name.find('*'); star != std::string_view::npos) {
    name = name.substr(star + 1);
    starred = true;
  } else if (const size_t sub_star = sub.find('*'); sub_star != std::string_view::npos) {
    sub = sub.substr(sub_star + 1);
    starred = true;
  }
  out->name_hash = HashOf(name);
  out->sub_name_hash = HashOf(sub);
  // Replaces the lowest three bits and keeps the others, so the caller must have set flags
  // beforehand.
  out->flags = (out->flags & ~7u) | (starred ? 1u : 0u);
}

// Appends one target per part between bars and does not clear the vector. "A|&B" adds A with flag
// 0 and B with flag 1. Empty parts count too: an empty cell adds one target with hash 0, and "A|"
// adds A and then such a target.
void ParseTargetList(std::string_view cell, std::vector<CCinematicTarget>* out) {
  cell = cell.substr(0, 63);
  size_t start = 0;
  while (true) {
    const size_t bar = cell.find('|', start);
    std::string_view part = Trim(cell.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start), " ");
    const uint8_t and_flag = !part.empty() && part.front() == '&' ? 1 : 0;
    part = Trim(part, "&");
    out->push_back(CCinematicTarget{HashOf(part), and_flag});
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
}

// An unknown keyword gives 2, the value of IDLE_KNL, so a caller cannot tell a misspelt name from
// that pose.
int32_t IdlePoseFromName(uint32_t keyword_hash) {
  struct Row {
    uint32_t hash;
    int32_t value;
  };
  static constexpr Row kPoses[] = {
      {CrcStringConst("IDLE_STD"), 0},          {CrcStringConst("IDLE_STD_SIGHT"), 1},
      {CrcStringConst("IDLE_KNL"), 2},          {CrcStringConst("IDLE_KNL_SIGHT"), 3},
      {CrcStringConst("IDLE_KNL_SIGHT_OC"), 8}, {CrcStringConst("IDLE_KNL_SIGHT_OC_L"), 9},
      {CrcStringConst("IDLE_KNL_SIGHT_OC_R"), 10}, {CrcStringConst("IDLE_STD_SIGHT_OC"), 11},
      {CrcStringConst("IDLE_STD_SIGHT_OC_L"), 12}, {CrcStringConst("IDLE_STD_SIGHT_OC_R"), 13},
      {CrcStringConst("IDLE_RECOVER"), 22},     {CrcStringConst("IDLE_AID"), 31},
      {CrcStringConst("IDLE_KNL_RADIO"), 32},   {CrcStringConst("IDLE_KNL_RADIO_LISTEN"), 33},
      {CrcStringConst("IDLE_STD_RADIO"), 34},   {CrcStringConst("IDLE_STD_RADIO_LISTEN"), 35},
      {CrcStringConst("IDLE_KNL_MAP"), 36},     {CrcStringConst("IDLE_FIX_MID"), 37},
      {CrcStringConst("IDLE_STD_ATTN"), 38},
  };
  for (const Row& row : kPoses)
    if (row.hash == keyword_hash) return row.value;
  return 2;
}

// An unknown keyword gives 0, the same as MOVE_WLK. The negative values are ordinary results from
// the table, not a sign of failure.
int32_t MovementFromName(uint32_t keyword_hash) {
  struct Row {
    uint32_t hash;
    int32_t value;
  };
  static constexpr Row kMoves[] = {
      {CrcStringConst("MOVE_WLK"), 0},  {CrcStringConst("MOVE_RUN"), 1},      {CrcStringConst("MOVE_WLK_TAGGED"), 2},
      {CrcStringConst("MOVE_RSH_SIGHT"), 12}, {CrcStringConst("MOVE_RSH"), 13}, {0x4938D014u, 2},
      {CrcStringConst("MOVE_TELEPORT"), -1},  {0x6A06A51Fu, -2},
  };
  for (const Row& row : kMoves)
    if (row.hash == keyword_hash) return row.value;
  return 0;
}
