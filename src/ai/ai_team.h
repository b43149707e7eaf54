#pragma once
// A fire team or buddy team, as far as the navigation's region claims use it:
// the team's name hash.
#include <cstdint>

class CAITeam {
 public:
  explicit CAITeam(uint32_t name_hash) : name_hash_(name_hash) {}
  uint32_t GetNameHash() const { return name_hash_; }

 private:
  uint32_t name_hash_;
};
