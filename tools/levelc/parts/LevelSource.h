#pragma once

#include <string>
#include <vector>

class Level;
class LevelSet;

// The level compiler: turns a level source (the text form that `plbtool dump` prints, plus the
// conveniences below) into a LevelSet, which the caller writes with LevelSet::write.
//
// A source is lines of words, quoted texts and key=value pairs; `#` starts a comment. At the top:
//
//   set "Sideshow"                 the set's name (at most 30 characters up to U+00FF; the
//                                  source is UTF-8, \xNN in quotes stands for U+00NN)
//   theme 4 / backdrop 1           defaults for the levels that follow
//   include "pieces.lvl"           another source, relative to this one (pieces only)
//   piece NAME [param=default ...] ... end
//                                  a shared building block: block, group and place lines in its
//                                  own frame; $param in any of them is replaced when it is placed
//   level SLOT "Name"              a level in slot 0..14, up to the next level or the final end
//   end                            the end of the set
//
// Inside a level:
//
//   theme N, backdrop N
//   preview auto                   the picture is drawn from the level when it is compiled
//   preview WxH + png HEX...       the picture as PNG bytes (what the dump prints)
//   order kept                     keep the element list as written (else: stable by height)
//   block [LABEL] type=T material=M [n=AxBxC] [size=x,y,z] [extent=x,y,z] [at=x,y,z]
//         [heading=deg] [rowbase=h] [tint=AARRGGBB] [link=LABEL] [on=LABEL] [hut=LABEL]
//         [floating | flags=N] [group=LABEL]
//   group [LABEL] members=a,b,... [id=N] [at=.. extent=..] [heading=] [n=] [size=] [rowbase=]
//         [tint=] [link=] [floating | flags=] [group=LABEL]
//   hut [LABEL] at=x,y,z [colours=A,B] [end=K]        then its path:
//     point x,y,z [heading=deg] [kind=K] [tangent=T]  (heading defaults along the path)
//   rail [LABEL] at=x,y,z [speed=0..15] [mode=bounce|wrap] [carry=fixed|turn]
//     point x,y,z [heading=deg] [tangent=T] [kind=K]
//     car [pos=p] [dir=fwd|back] carries=a,b,...
//   place PIECE [LABEL] [at=x,y,z] [heading=deg] [mirror] [twin] [count=N step=x,y,z turn=deg]
//         [param=value ...]
//
// Types are given by id or by palette name with case, spaces and punctuation ignored
// ("WedgeUp" or "\"Wedge (Up)\""); materials by id, by catalogue name ("crate_wood",
// "ShinyMetal") or "-" for none (Rail Targets, bumpers and objects default to none). Extent
// defaults to n x size. `on=L` stands the block on element L and links it there: its at= is then
// measured from L (x and z from L's middle, y from L's top). Labels "e<id>" keep that element id; other elements get ids after them
// in list order. Groups, huts and rails are numbered by their order. Cars are listed in the order
// a reader gives them back.
//
// A placed piece's lines are moved to `at` and turned by `heading`; `mirror` reflects it across
// its own x axis (shapes are turned, not reflected, except that a triangular footprint moves to
// the reflected half), `twin` also places the reflection across x = 0, and `count` places copies
// `step` apart, each turned by `turn` more. Labels inside a piece become LABEL.inner, so pieces
// link and group their own blocks.
//
// The compiler refuses a level whose Rail Targets lock no hut, whose paths have fewer than 2 or
// more than 32 points or whose body would not fit its 16-bit length. Compiled as a built-in set
// it also applies that set's rules (checkBuiltInLevelSet: slots, theme and backdrop, bricks that
// share space, the play field's bounds, ...), reporting a broken rule about an element where the
// element was written.

namespace levelc {

// Draws a level's preview picture into level.preview.
class PreviewPainter {
public:
    virtual ~PreviewPainter() = default;
    // False, with a message in error, when the picture cannot be drawn.
    virtual bool paint(Level& level, std::string& error) = 0;
};

struct CompileOptions {
    // Draws the levels that ask for `preview auto`; without one such a level is an error.
    PreviewPainter* previews = nullptr;
    // The rules of a built-in set: the world bank 0..8, -1 for the final set, -2 for none.
    int bank = -2;
};

// Compiles the source at path (and its includes) into set, which is emptied first. Every
// problem is appended to errors as "file:line: error: text". True when there is none.
bool compileLevelSource(const std::string& path, const CompileOptions& options, LevelSet& set,
                        std::vector<std::string>& errors);
// The same for source text held in memory under the given file name; includes are read relative
// to the name's folder.
bool compileLevelText(const std::string& fileName, const std::string& text,
                      const CompileOptions& options, LevelSet& set,
                      std::vector<std::string>& errors);

} // namespace levelc
