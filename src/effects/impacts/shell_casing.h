#pragma once
// An ejected shell case: it keeps where it was thrown from and, once over
// the level's budget, counts two seconds down and ends.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/memory/allocator.h"

class CShellCasing : public CMemObject {
 public:
  static constexpr float kExpirySeconds = 2.0f;
  CShellCasing(const Vector3& port, const Matrix44& weapon, const Matrix44& portMatrix, float speed);
  // False when the case has ended. `overBudget` starts the countdown; a
  // countdown once started goes on.
  bool Update(float seconds, bool overBudget);
  void AddRef() { ++refs_; }
  void Release();
  bool CountingDown() const { return countdown_ >= 0.0f; }
  uint32_t BudgetFlags() const { return budgetFlags_; }
  const Matrix44& World() const { return world_; }
  float Opacity() const { return 1.0f; }

 private:
  ~CShellCasing() = default;
  Matrix44 world_;
  float speed_ = 0.0f;
  float countdown_ = -1.0f;
  uint32_t budgetFlags_ = 0;
  int32_t refs_ = 1;
};
