#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uic/emit/UieWriter.h"

// The UI compiler: turns readable sources (".uis") into the UI definition file "ui\ui.uie", and
// a definition file back into a source that compiles to the same bytes. assets/ui/README.md
// describes the source format in full; in short:
//
// Several source files make one definition: their statements are merged, every entry sits at an
// explicit index of its table, and an index, a name or a name id defined twice (in one file or
// in two) is an error naming both places. The result does not depend on the order of the files.
// The source is line based ('#' starts a comment, ';' ends a statement like a line end); any
// entry may carry a symbolic name (index:name) that references to its table use instead of the
// number, in any file:
//
//   const NAME VALUE
//   text N[:name] "UTF-8 text with \n, \", \\ and \uXXXX escapes"
//   image N[:name] png "file.png" | solid W H 0xAARRGGBB | gradient W H 0xAARRGGBB 0xAARRGGBB
//                | paint W H { fill X Y W H C | gradient X Y W H C0 C1 | frame X Y W H C WIDTH |
//                              disc CX CY R C | triangle X0 Y0 X1 Y1 X2 Y2 C |
//                              round X Y W H R C [C1] | ring X Y W H R WIDTH C |
//                              shadow X Y W H R SPREAD C }
//                | data "base64 of a PNG" | recolour IMAGE m0 .. m8
//   rect N[:name] X Y W H
//   font N[:name] ttf "DejaVuSans.ttf" px SIZE [outline W] [colour C] [outlinecolour C]
//   font N[:name] glyphs line H pages IMAGE... {  glyph CODE PAGE ADV XOFF YOFF U V W H  }
//   tree N[:name] [template] ELEMENT
//   anim N[:name] { track ELEMENT-ID [anchor A] { key FRAME [pos X Y] [ease E] [shown S]
//                                                  [alpha A] [scale F] [action LIST] } }
//   actions N[:name] { setimage E I | setrect E R | setcolour E R G B | settext E TEXT |
//                      command E C | enable E ON | sticky E C | clear E | send C | run LIST |
//                      play ANIM [delayed | N] }
//   name ID[:name] [KIND] [replaced]   an element name id the game's code relies on: elements
//                                      carrying it must be of that kind; `replaced`: the code
//                                      replaces the element at run time
//   command ID:name                    a command id shared by the sources and the code
//   count TABLE N [exactly]            the table holds at least (or exactly) N entries
//   repeat VAR COUNT { LINES }         the lines once for each VAR = 0 .. COUNT-1
//
// Wherever a number stands, [expression] computes one from whole numbers, constants and the
// variables of the repeat blocks around it with + - * / % and parentheses; a name followed
// directly by [expression] gets the value appended (row[i] is row0, row1, ...).
//
// An element is a line KIND [name ID[:name] | name NAME] (X Y W H) [hidden] [disabled] [replaced]
// ATTRIBUTES [{ ... }] with children (and, in a record list, `record ID V1 .. V8` lines) inside
// the braces. Kinds: element, image (img I, rect R, flags F makes kind 8), fill (colour C), label
// and clabel (font F, style S, scale X, wave AMPLITUDE PERIOD, and the text: "quoted" or
// `text T` citing text entry T; clabel also colour C), states (normal M R hover M R disabled M
// R), statepanel (normal M R RECT ... pressed M R RECT), scalegroup, shape (shape
// line|ellipse|outline, flags F, width W, colour C), recordlist. Styles are numbers or names
// joined by '|': centre right middle bottom shrink wrap. An action's TEXT is quoted or cites an
// entry the same way; a command C is a number, a command name or (for command and sticky, whose
// ids below 0x7000 run that action list) an action list name.
//
// Checks (each an error naming the file and line): numbers within their fields, duplicate
// indexes and names, name ids carried by two elements, references to entries that no source
// defines, recolour sources that are not earlier, element ids that find nothing, element names
// hidden by a tree index, elements of another kind than their declared name id needs, tracks
// and actions that point at (or into) an element the code replaces, key frames outside 0..255
// or out of order, wave periods below 1, nesting deeper than the reader takes, action lists
// that run themselves through `run`, entries beyond an exact count, and scroll-bar templates
// (trees 1 and 2 and any tree marked `template`) without the arrows, track, thumb and caps.
// Warnings: an element stored hidden (which also disables it for good) with an element inside
// it that an action gives a command, and characters a baked font cannot draw. Gaps are filled
// with placeholders; baked font pages are appended to the images after the last one.
//
// Every name is also written to a C++ header of ids (uicIdsHeader), so that the game's code and
// the sources share each number through one definition in the sources.

struct UicOptions {
    // Where bare TrueType names ("DejaVuSans.ttf") are looked up.
    std::string fontDirectory = "/usr/share/fonts/truetype/dejavu";
    // Parse and check only, for the ids header: no font is baked and no file is made (the result
    // has names and diagnostics, no definition or bytes).
    bool namesOnly = false;
};

// One source file: its name (in messages; its folder anchors relative paths) and its text.
struct UicSource {
    std::string name;
    std::string text;
};

// One symbolic id for the header: the group it belongs to ("text", "image", "rect", "font",
// "tree", "anim", "list" for action lists, "element" for name ids, "command"), the C++ name
// (kUpperCamel from the source's name) and the value.
struct UicName {
    std::string group;
    std::string name;
    int value = 0;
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
    std::vector<UicName> names; // when ok, sorted by group, value and name
};

// Compiles the sources into one definition.
UicResult compileUis(const std::vector<UicSource>& sources,
                     const UicOptions& options = UicOptions());
// Compiles one source text; fileName names it in messages and anchors relative paths.
UicResult compileUis(const std::string& source, const std::string& fileName,
                     const UicOptions& options = UicOptions());
// Reads and compiles source files (an unreadable one is an error naming it).
UicResult compileUisFiles(const std::vector<std::string>& paths,
                          const UicOptions& options = UicOptions());

// The C++ header of the names: one `inline constexpr int` per name, in a namespace per group
// inside namespace uiid (uiid::rect::kSliderFilled). Its text depends only on the names and
// values, so an unchanged set of names gives an unchanged header.
std::string uicIdsHeader(const std::vector<UicName>& names);

// Reads a definition file into the model; false with error set when it is malformed or short.
bool parseUie(const std::vector<std::uint8_t>& bytes, UieDefinition& out, std::string& error);
// A source that compiles to emitUie(definition) exactly.
std::string dumpUis(const UieDefinition& definition);

// The seven table counts of a definition, in file order.
std::vector<int> uieTableCounts(const UieDefinition& definition);
