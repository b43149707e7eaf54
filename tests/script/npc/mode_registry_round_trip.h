#pragma once
// A game-mode registry saved and read back as a saved game does: its values
// (pass 2) and references (pass 4) written, the registry emptied, both read
// back (passes 3 and 5).
#include <gtest/gtest.h>

#include <cstddef>

#include "core/serial/bit_buffer.h"
#include "script/npc/game_mode_registry.h"

inline void RoundTripModeRegistry(CGameModeRegistry& registry, size_t bytes) {
  CBitBuffer values(bytes), references(bytes);
  ASSERT_TRUE(registry.Serialize(values, 2));
  ASSERT_TRUE(registry.Serialize(references, 4));
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
  registry.Reset();
  registry.loading = 0;
  ASSERT_TRUE(registry.Serialize(values, 3));
  ASSERT_TRUE(registry.Serialize(references, 5));
}
