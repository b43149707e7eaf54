#include "ai/nav/nav_region.h"

CNavRegion::CNavRegion(uint32_t flags, uint16_t index, float height)
    : flags_(flags | 0x1u), index_(index), height_(height) {}
