#pragma once
// The mission-script registries that static registration fills before the
// main function runs: the member callbacks by the CrcString of their full
// names and the expression factories by the CrcString of their class names.
// They live on the runtime heap for the whole program (no level empties
// them) and are filled without building the script manager.
//
// The first registration of a hash is kept. A second name with the same hash
// is refused and remembered as a clash, which the start-up check reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_callback.h"

class CBitStream;
class CExpression;

// Creates an expression of one class for a load; it reads the class's pass-0
// data from the stream. Null when it cannot.
using ExpressionFactory = CExpression* (*)(CBitStream& stream);

struct ExpressionFactoryEntry {
  uint32_t type_hash = 0;
  ExpressionFactory factory = nullptr;
  const char* name = nullptr;
};

// Registers the factory under CrcString(class_name); answers the hash.
uint32_t RegisterExpressionFactory(const char* class_name, ExpressionFactory factory);
// The factory registered under the hash, or null.
ExpressionFactory FindExpressionFactory(uint32_t type_hash);
size_t ExpressionFactoryCount();
// The class name registered under the hash, or null.
const char* ExpressionClassName(uint32_t type_hash);

// The callback registered under the hash, or null.
const CScriptCallback* FindScriptCallback(uint32_t name_hash);
size_t ScriptCallbackCount();
// Every registered callback name, in hash order.
std::vector<std::string> ScriptCallbackNames();

// The refused registrations: "kept name / refused name" for each name that
// shares its hash with an earlier, different name.
const std::vector<std::string>& ScriptRegistryClashes();
// Remembers a refused registration of another registry of script kinds.
void NoteScriptRegistryClash(const char* kept, const char* refused);
// Logs every clash as an error; answers how many there are.
size_t ReportScriptRegistryClashes();

// Registers a class's factory (Class::CreateForLoad) under its class name.
#define REGISTER_EXPRESSION_FACTORY(Class)                      \
  namespace {                                                   \
  [[maybe_unused]] const uint32_t k##Class##FactoryHash =       \
      RegisterExpressionFactory(#Class, &Class::CreateForLoad); \
  }
