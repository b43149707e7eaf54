/*
 * Hashes the names in kTriggerClassNames afresh on each call and compares them with a class hash,
 * or looks them up among the registered expression factories.
 */
#include "script/trigger_classes.h"

#include "core/text/crc_string.h"
#include "script/script_registries.h"

int TriggerClassIndex(uint32_t class_hash) {
  for (size_t i = 0; i < kTriggerClassNames.size(); ++i)
    if (CrcString(0, kTriggerClassNames[i]) == class_hash) return static_cast<int>(i);
  return -1;
}

size_t RegisteredTriggerClassCount() {
  size_t count = 0;
  for (const char* name : kTriggerClassNames) count += FindExpressionFactory(CrcString(0, name)) != nullptr ? 1 : 0;
  return count;
}
