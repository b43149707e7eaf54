#pragma once
// Marks a navigation query as running for its duration. The floods and walks
// of one query share its state and the visit stamp, so a query started inside
// another (from a cost function or a callback) is a fault: it trips an
// assertion in debug builds.
#include <cassert>

#include "ai/nav/nav_world.h"

class NavQueryScope {
 public:
  explicit NavQueryScope(CNavWorld& world) : world_(world) {
    assert(!world.query_running_ && "a navigation query started inside another");
    world.query_running_ = true;
  }
  ~NavQueryScope() { world_.query_running_ = false; }
  NavQueryScope(const NavQueryScope&) = delete;
  NavQueryScope& operator=(const NavQueryScope&) = delete;

 private:
  CNavWorld& world_;
};
