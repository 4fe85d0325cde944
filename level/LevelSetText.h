#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"

class LevelSet;

// A readable text form of a level set, one line per set, level, element, group, hut, rail, path
// point and car, for looking at files and comparing them; the level compiler (tools/levelc)
// reads it back into the same bytes:
//
//   set "Sideshow"
//   level 0 "First Steps" id=0x1A2B0C3D
//     theme 4
//     backdrop 1
//     preview 128x92
//     block e1 type=1 material=4 "crate_wood" n=5x1x1 size=1,0.5,1 extent=5,0.5,1 at=0,0,2
//     group g1 id=9 at=0,0,2 extent=5,1,1 members=e1,e2
//     hut h1 at=-5,0,4 colours=FFFFFFFF,FFFFC040 end=2
//       point 0,0,0 heading=0 kind=0
//     rail r1 at=0,2,0 speed=7 mode=bounce carry=fixed
//       point -4,0,0 heading=90 tangent=80
//       car pos=0.5 dir=fwd carries=g1
//     png 89504E470D0A1A0A...
//   end
//
// Elements are labelled by their stored ids, groups, huts and rails by their 1-based positions.
// Numbers are printed so that they read back exactly; defaults are left out of block lines. Cars
// are listed in the order a reader gives them (the reverse of the file's). "order kept" marks a
// level whose element list is not in ascending order of bottom height; the "png" lines hold the
// preview picture's PNG bytes in hex.
std::string levelSetText(const LevelSet& set);

// The number forms of the readable dumps (this one and the block-library piece dump):
// a float as the shortest text that reads back to the same value ("-0" for -0), a vector as
// x,y,z of those, a value in upper-case hex of at least digits digits.
std::string textNumber(float value);
std::string textVec3(const Vec3& v);
std::string textHex(std::uint32_t value, int digits);

// The rules that a built-in world set (or the final set) must meet before it ships. Each broken
// rule gives one message naming the slot ("slot N: ..."), and the element ("element eN") where
// one is at fault; an empty list means the set passes.
//
// A world set holds exactly slots 0-9, each level in the world's theme and backdrop; at least two
// levels have a hut locked by Rail Targets and two have a rail whose car carries something. The
// final set has a name and a named level in slot 0. Every level has a breakable brick and a
// preview picture, keeps every element inside the play field (x and z within -8..8, tops at most
// 10, nothing in front of z = -6 where the bat moves), has no bricks that share space (within an
// element or between two), links every Rail Target to one of its huts and keeps every hut and
// rail path point within -10..10 and 0..8.
std::vector<std::string> checkBuiltInLevelSet(const LevelSet& set, int bank);

// The world bank of a built-in set file name such as "_Sideshow.plb" (any folder, any case);
// -1 for "_Cup.plb"; -2 for any other name.
int builtInSetBank(const std::string& fileName);
