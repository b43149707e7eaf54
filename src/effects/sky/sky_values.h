#pragma once
// The values of one sky-file entry, taken in order by the block readers.
#include <cmath>
#include <cstdint>

#include "core/files/data_tree.h"

// The values of one entry, taken in order.
class SkyValues {
 public:
  explicit SkyValues(CPTreeScope* entry) : entry_(entry) { entry_->ResetCursors(); }
  // A number: an integer is taken as a float.
  bool Number(float* out) {
    const CPTreeAtom* atom = entry_->NextArgument();
    if (atom == nullptr) return false;
    if (atom->AtomicType() == kPTreeTypeInteger) {
      *out = static_cast<float>(atom->GetInteger());
      return true;
    }
    if (atom->AtomicType() != kPTreeTypeFloat) return false;
    *out = atom->GetFloat();
    return std::isfinite(*out);
  }
  bool Numbers(float* out, int n) {
    for (int i = 0; i < n; ++i)
      if (!Number(&out[i])) return false;
    return true;
  }
  bool Integer(int32_t* out) {
    const CPTreeAtom* atom = entry_->NextArgument();
    if (atom == nullptr || atom->AtomicType() != kPTreeTypeInteger) return false;
    *out = atom->GetInteger();
    return true;
  }
  bool String(const char** out) {
    const CPTreeAtom* atom = entry_->NextArgument();
    if (atom == nullptr || atom->AtomicType() != kPTreeTypeString || atom->GetString() == nullptr) return false;
    *out = atom->GetString();
    return true;
  }

 private:
  CPTreeScope* entry_;
};

