/*
 * Keeps one flag and one word at file scope; GetSpecialAsset fills its argument even when
 * returning false, with zero then.
 */
#include "script/trigger_module_state.h"

namespace {
bool g_special_asset = false;
uint32_t g_special_asset_word = 0;
}  // namespace

void SetSpecialAsset(uint32_t word) {
  g_special_asset = true;
  g_special_asset_word = word;
}

bool GetSpecialAsset(uint32_t& word) {
  word = g_special_asset_word;
  return g_special_asset;
}

void ResetTriggerModuleState() {
  g_special_asset = false;
  g_special_asset_word = 0;
}
