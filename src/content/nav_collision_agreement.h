#pragma once
// Whether a level's navigation and its static collision describe the same
// place: the data tool refuses a level whose soldiers would walk where the
// collision (and so the picture drawn from it) has something solid, or take
// cover behind walls that are not there.
//
// Every test probes the first mesh of the collision (the level's solid
// world) with short segments:
//
//   - Floors: under each sample point of a region a downward probe from
//     2.5 m above the region's height to 2 m below it finds the floor; above
//     the floor a soldier's room (0.15 m to 1.9 m up) is free. Sample points
//     lie on a 0.35 m grid, at least 0.45 m inside the region's edges.
//   - Walls (edges without a neighbour), every 0.5 m along the edge, more
//     than 0.3 m from its ends, across the edge from 0.3 m inside the region
//     to 0.3 m beyond, above the floor found 0.45 m inside it:
//       a wall of a height value (flag 0x40) is solid at half of it and at
//       nine tenths of it (of 2 m for a full wall, 9.9 or more) and, when low,
//       free 0.3 m above it; a window (flag 0x20) is solid at half its sill
//       and free 0.5 m above it; any other wall is solid 1 m up.
//   - Passages (edges into a neighbour), sampled the same way: free at
//     0.5 m, 1 m and 1.7 m; a passage with
//     a height value (flag 0x40, a low wall one climbs over) is tested as a
//     wall of that height.
//
// Outlines (the footprints of props) are not tested: props are no part of
// the level's collision.
#include <string>
#include <vector>

struct NavCellFile;
struct LevelCollisionSource;

// Appends one line for each place where they disagree (at most `limit`
// lines, and then a last line that says more were found); empty when they
// agree.
void CheckNavAgainstCollision(const NavCellFile& navigation, const LevelCollisionSource& collision,
                              std::vector<std::string>* findings, size_t limit = 20);
