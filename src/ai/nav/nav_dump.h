#pragma once
// The loaded navigation world as text: every level region with its cells'
// ids, neighbours and twin indexes, then the grid buckets that hold regions.
// The data tool prints it and tests compare against it.
#include <string>

class CNavWorld;

std::string DumpNavWorld(const CNavWorld* world);
