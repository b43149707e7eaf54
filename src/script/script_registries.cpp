/*
 * Script callbacks and expression factories register here under the hash of their names and are
 * later found by that hash. Both kinds of registration go the same way: hash, try to insert, and
 * on a taken hash keep the old entry and hand both names to one shared clash list. Look-ups answer
 * null for an unknown hash, and the report logs the collected clashes.
 */
#include "script/script_registries.h"

#include <strings.h>

#include <map>

#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// Built on the first call, so a static initialiser in another source file can register before this
// file's own statics are set up.
std::map<uint32_t, CScriptCallback>& Callbacks() {
  static std::map<uint32_t, CScriptCallback> callbacks;
  return callbacks;
}

std::map<uint32_t, ExpressionFactoryEntry>& Factories() {
  static std::map<uint32_t, ExpressionFactoryEntry> factories;
  return factories;
}

std::vector<std::string>& Clashes() {
  static std::vector<std::string> clashes;
  return clashes;
}

}  // namespace

// Names are hashed without regard to case, so the same name in another case
// is the same registration, not a clash.
void NoteScriptRegistryClash(const char* kept, const char* refused) {
  if (kept != nullptr && refused != nullptr && strcasecmp(kept, refused) == 0) return;
  // A null name is written as empty text, so a pair with one null is still recorded.
  Clashes().push_back(std::string(kept ? kept : "") + " / " + (refused ? refused : ""));
}

uint32_t RegisterScriptCallback(ScriptCallbackFunction function, const char* name, ScriptCallbackAccepts accepts) {
  const uint32_t hash = CrcString(0, name);
  // When the hash is taken, emplace changes nothing and `it` points at the kept entry, whose name
  // goes first in the clash. The hash is returned either way.
  auto [it, inserted] = Callbacks().emplace(hash, CScriptCallback{hash, function, name, accepts});
  if (!inserted) NoteScriptRegistryClash(it->second.name, name);
  return hash;
}

const CScriptCallback* FindScriptCallback(uint32_t name_hash) {
  const auto it = Callbacks().find(name_hash);
  // Later registrations leave this pointer valid, because std::map does not move its nodes.
  return it == Callbacks().end() ? nullptr : &it->second;
}

size_t ScriptCallbackCount() { return Callbacks().size(); }

std::vector<std::string> ScriptCallbackNames() {
  std::vector<std::string> names;
  for (const auto& [hash, callback] : Callbacks()) names.emplace_back(callback.name ? callback.name : "");
  return names;
}

uint32_t RegisterExpressionFactory(const char* class_name, ExpressionFactory factory) {
  const uint32_t hash = CrcString(0, class_name);
  auto [it, inserted] = Factories().emplace(hash, ExpressionFactoryEntry{hash, factory, class_name});
  if (!inserted) NoteScriptRegistryClash(it->second.name, class_name);
  return hash;
}

ExpressionFactory FindExpressionFactory(uint32_t type_hash) {
  const auto it = Factories().find(type_hash);
  return it == Factories().end() ? nullptr : it->second.factory;
}

size_t ExpressionFactoryCount() { return Factories().size(); }

const char* ExpressionClassName(uint32_t type_hash) {
  const auto it = Factories().find(type_hash);
  return it == Factories().end() ? nullptr : it->second.name;
}

const std::vector<std::string>& ScriptRegistryClashes() { return Clashes(); }

size_t ReportScriptRegistryClashes() {
  for (const std::string& clash : Clashes())
    LOG_ERROR("script", "two registered names share one hash; the second is refused: %s", clash.c_str());
  return Clashes().size();
}
