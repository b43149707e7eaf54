/*
 * Holds one listener pointer for the whole program, without owning it; installing another returns
 * the previous one, so a caller can put it back.
 */
#include "ai/near_shot_listener.h"

namespace {

CNearShotListener* g_listener = nullptr;

}  // namespace

CNearShotListener* SetNearShotListener(CNearShotListener* listener) {
  CNearShotListener* previous = g_listener;
  g_listener = listener;
  return previous;
}

CNearShotListener* NearShotListener() { return g_listener; }
