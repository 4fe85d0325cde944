#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uic/emit/UieWriter.h"

// The UI compiler: turns a readable source (".uis") into the UI definition file "ui\ui.uie", and
// a definition file back into a source that compiles to the same bytes.
//
// The source is line based ('#' starts a comment, ';' ends a statement like a line end); every
// entry sits at an explicit index of its table and may carry a symbolic name (index:name) that
// any reference to that table can use instead of the number:
//
//   const NAME VALUE
//   text N[:name] "UTF-8 text with \n, \", \\ and \uXXXX escapes"
//   image N[:name] png "file.png" | solid W H 0xAARRGGBB | gradient W H 0xAARRGGBB 0xAARRGGBB
//                | paint W H { fill X Y W H C | gradient X Y W H C0 C1 | frame X Y W H C WIDTH |
//                              disc CX CY R C | triangle X0 Y0 X1 Y1 X2 Y2 C }
//                | data "base64 of a PNG" | recolour IMAGE m0 .. m8
//   rect N[:name] X Y W H
//   font N[:name] ttf "DejaVuSans.ttf" px SIZE [outline W] [colour C] [outlinecolour C]
//   font N[:name] glyphs line H pages IMAGE... {  glyph CODE PAGE ADV XOFF YOFF U V W H  }
//   tree N[:name] [template] ELEMENT
//   anim N[:name] { track ELEMENT-ID [anchor A] { key FRAME [pos X Y] [ease E] [shown S]
//                                                  [alpha A] [scale F] [action LIST] } }
//   actions N[:name] { setimage E I | setrect E R | setcolour E R G B | settext E "t" |
//                      command E C | enable E ON | sticky E C | clear E | send C | run LIST |
//                      play ANIM [delayed | N] }
//
// An element is a line KIND [name ID[:name]] (X Y W H) [hidden] [disabled] ATTRIBUTES [{ ... }]
// with children (and, in a record list, `record ID V1 .. V8` lines) inside the braces. Kinds:
// element, image (img I, rect R, flags F makes kind 8), fill (colour C), label and clabel
// (font F, style S, scale X, wave AMPLITUDE PERIOD, the text; clabel also colour C), states
// (normal M R hover M R disabled M R), statepanel (normal M R RECT ... pressed M R RECT),
// scalegroup, shape (shape line|ellipse|outline, flags F, width W, colour C), recordlist.
// Styles are numbers or names joined by '|': centre right middle bottom shrink wrap.
//
// Checks (each an error naming the file and line): numbers within their fields, duplicate
// indexes and names, references to entries that the source does not define, recolour sources
// that are not earlier, element ids that find nothing, element names hidden by a tree index,
// key frames outside 0..255 or out of order, wave periods below 1, nesting deeper than the
// reader takes, action lists that run themselves through `run`, and scroll-bar templates (trees
// 1 and 2 and any tree marked `template`) without the arrows, track, thumb and caps. Gaps are
// filled with placeholders; baked font pages are appended to the images after the last one.

struct UicOptions {
    // Where bare TrueType names ("DejaVuSans.ttf") are looked up.
    std::string fontDirectory = "/usr/share/fonts/truetype/dejavu";
};

struct UicDiagnostic {
    std::string file;
    int line = 0;
    bool error = true; // else a warning
    std::string text;
    // "file:line: error: text".
    std::string format() const;
};

struct UicResult {
    bool ok = false;
    UieDefinition definition;
    std::vector<std::uint8_t> bytes; // the file, when ok
    std::vector<UicDiagnostic> diagnostics;
};

// Compiles source text; fileName names it in messages and anchors relative paths (its folder).
UicResult compileUis(const std::string& source, const std::string& fileName,
                     const UicOptions& options = UicOptions());
// Reads and compiles a source file.
UicResult compileUisFile(const std::string& path, const UicOptions& options = UicOptions());

// Reads a definition file into the model; false with error set when it is malformed or short.
bool parseUie(const std::vector<std::uint8_t>& bytes, UieDefinition& out, std::string& error);
// A source that compiles to emitUie(definition) exactly.
std::string dumpUis(const UieDefinition& definition);

// The seven table counts of a definition, in file order.
std::vector<int> uieTableCounts(const UieDefinition& definition);
