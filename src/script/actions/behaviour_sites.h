#pragma once
// Where each behaviour kind does its work, which decides what a saved game
// brings back:
//   kOnActivate  the base Activate stores the activated flag and runs
//                OnActivate (run again when a saved game is loaded)
//   kActivate    a replaced Activate (nothing runs again on loading)
//   kOnLoaded    once, when an enabled record has been read
// A kind may also act on Activate(false). Kinds that act in two places are
// listed with both.
#include <cstddef>
#include <cstdint>

enum BehaviourSite : uint8_t { kSiteOnActivate = 1, kSiteActivate = 2, kSiteOnLoaded = 4 };

struct BehaviourSiteEntry {
  const char* header;
  uint8_t sites;          // BehaviourSite bits
  bool acts_on_false;     // Activate(false) does work too
};

size_t BehaviourSiteCount();
const BehaviourSiteEntry& BehaviourSiteAt(size_t index);
// The entry of the header (by its CrcString), or null.
const BehaviourSiteEntry* FindBehaviourSite(uint32_t header_hash);
// "OnActivate", "Activate", "OnLoaded+Activate", ... for the console.
const char* BehaviourSiteText(uint8_t sites);
