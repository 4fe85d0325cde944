// The level compiler: the dump of every level-set file compiles back to its bytes; pieces are
// placed, turned, mirrored and repeated; blocks stand on each other; groups, huts, rails and cars
// come out as written; every error names its file and line.
#include "core/Stream.h"
#include "level/LevelSet.h"
#include "level/LevelSetText.h"
#include "tools/levelc/parts/LevelSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the renderer: every picture it paints is a flat 4 x 3.
class FlatPainter : public levelc::PreviewPainter {
public:
    bool paint(Level& level, std::string&) override {
        level.preview.width = 4;
        level.preview.height = 3;
        level.preview.pixels = std::make_unique<std::uint32_t[]>(12);
        for (int i = 0; i < 12; ++i)
            level.preview.pixels[std::size_t(i)] = 0xFF204060u;
        ++painted;
        return true;
    }
    int painted = 0;
};

struct Compiled {
    bool ok = false;
    std::vector<std::string> errors;
    std::unique_ptr<LevelSet> set = std::make_unique<LevelSet>();

    Level& level(int slot = 0) const { return *set->levelAt(slot); }
    // The element of the level whose position is nearest (x, z) at height y.
    const LevelElement* at(float x, float y, float z, int slot = 0) const {
        for (const LevelElement* e = level(slot).elements; e; e = e->next)
            if (std::fabs(e->position.x - x) < 1e-3f && std::fabs(e->position.y - y) < 1e-3f &&
                std::fabs(e->position.z - z) < 1e-3f)
                return e;
        return nullptr;
    }
};

Compiled compile(const std::string& text, int bank = -2, const std::string& name = "test.lvl") {
    static FlatPainter painter;
    Compiled c;
    levelc::CompileOptions options;
    options.previews = &painter;
    options.bank = bank;
    c.ok = levelc::compileLevelText(name, text, options, *c.set, c.errors);
    return c;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// A set of one level whose body is the given lines.
std::string oneLevel(const std::string& body) {
    return "set \"T\"\nlevel 0 \"L\"\n  preview auto\n" + body + "end\n";
}

// The dump of a file compiles to the file's own bytes: the fixture that holds every chunk kind
// (groups in groups, a linked and a floating element, a hut, rails with cars in both travel
// modes, a preview) and every shipped set, under its own name so its rules apply.
TEST(LevelSource, TheDumpOfAFileCompilesBackToItsBytes) {
    std::vector<std::string> files = {std::string(TW_SOURCE_DIR) +
                                      "/tests/level/fixtures/all_chunks.plb"};
    const std::string shipped = std::string(TW_BINARY_DIR) + "/data/world_map";
    for (const char* set : {"Sideshow", "Western", "Oriental", "Space", "Dino", "Egypt", "Ghost",
                            "Medieval", "Sea", "Cup"})
        files.push_back(shipped + "/_" + set + ".plb");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes original = readBytes(path);
        LevelSet read;
        ASSERT_TRUE(read.loadFile(path.c_str()));
        const std::string text = levelSetText(read);
        const Compiled c = compile(text, builtInSetBank(path), path + ".txt");
        ASSERT_TRUE(c.ok) << joined(c.errors);
        Bytes written;
        ASSERT_TRUE(c.set->writeToBytes(written));
        EXPECT_EQ(written, original);
    }
}

// Placed pieces: the frame's turn, a reflection, the twin across x = 0 and repeated copies.
TEST(LevelSource, PiecesArePlacedTurnedMirroredAndRepeated) {
    const std::string pieces = "set \"T\"\n"
                               "piece p\n"
                               "  block a type=Cube material=white at=1,0,2 heading=10\n"
                               "  block type=WedgeSide material=white at=-2,0,0 heading=20\n"
                               "end\n";
    struct Case {
        const char* place;
        Vec3 cube;
        float cubeHeading;
        Vec3 wedge;
        float wedgeHeading;
    };
    const Case cases[] = {
        {"place p at=3,0,1", {4, 0, 3}, 10, {1, 0, 1}, 20},
        // Local x turns to -z at heading 90: (1, 2) goes to (2, -1).
        {"place p at=3,0,1 heading=90", {5, 0, 0}, 100, {3, 0, 3}, 110},
        // Reflected across local x before the turn; a triangular footprint takes 90 - h.
        {"place p at=3,0,1 heading=90 mirror", {5, 0, 2}, 80, {3, 0, -1}, 160},
        {"place p at=0,2,0", {1, 2, 2}, 10, {-2, 2, 0}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const Compiled r = compile(pieces + "level 0 \"L\"\n  preview auto\n  " + c.place + "\nend\n");
        ASSERT_TRUE(r.ok) << joined(r.errors);
        const LevelElement* cube = r.at(c.cube.x, c.cube.y, c.cube.z);
        const LevelElement* wedge = r.at(c.wedge.x, c.wedge.y, c.wedge.z);
        ASSERT_NE(cube, nullptr) << levelSetText(*r.set);
        ASSERT_NE(wedge, nullptr) << levelSetText(*r.set);
        EXPECT_EQ(cube->type, 1);
        EXPECT_FLOAT_EQ(cube->heading, c.cubeHeading);
        EXPECT_EQ(wedge->type, 4);
        EXPECT_FLOAT_EQ(wedge->heading, c.wedgeHeading);
    }

    // The twin is the reflection across x = 0; count, step and turn make copies.
    const Compiled twin = compile(pieces + "level 0 \"L\"\n  preview auto\n"
                                           "  place p at=3,0,1 heading=90 twin\n"
                                           "  place p at=0,0,-4 count=3 step=0,0.5,0 turn=30\nend\n");
    ASSERT_TRUE(twin.ok) << joined(twin.errors);
    EXPECT_EQ(twin.level().elementCount, 10);
    const LevelElement* reflected = twin.at(-5, 0, 0);
    ASSERT_NE(reflected, nullptr);
    EXPECT_FLOAT_EQ(reflected->heading, 260.0f);
    for (int i = 0; i < 3; ++i) {
        // The copy's cube: local (1, 2) turned by 30 i degrees, i x 0.5 up.
        const double h = 30.0 * i * 3.14159265358979 / 180.0;
        const float x = float(std::round((std::cos(h) + 2 * std::sin(h)) * 1000) / 1000);
        const float z = float(std::round((-4 - std::sin(h) + 2 * std::cos(h)) * 1000) / 1000);
        const LevelElement* copy = twin.at(x, 0.5f * float(i), z);
        ASSERT_NE(copy, nullptr) << i << "\n" << levelSetText(*twin.set);
        EXPECT_FLOAT_EQ(copy->heading, 10.0f + 30.0f * float(i));
    }

    // Parameters fill the piece's lines; a parameter the piece lacks is an error.
    const Compiled params = compile("set \"T\"\npiece q mat=white n=2\n"
                                    "  block type=Cube material=$mat n=$nx1x1\nend\n"
                                    "level 0 \"L\"\n  preview auto\n  place q mat=red_glass n=5\nend\n");
    ASSERT_TRUE(params.ok) << joined(params.errors);
    EXPECT_EQ(params.level().elements->material, 33);
    EXPECT_EQ(params.level().elements->nx, 5);
}

// on= stands a block on another (offsets measured from it) and links it there; labels inside a
// piece are the piece's own; ids follow the list, which is in height order.
TEST(LevelSource, BlocksStandOnWhatTheyNameAndLinkToIt) {
    const Compiled c = compile("set \"T\"\n"
                               "piece tower\n"
                               "  block base type=Cube material=white n=1x2x1 size=1,0.5,1\n"
                               "  block type=Sphere material=red_glass size=0.5,0.5,0.5 at=0.2,0,0 on=base\n"
                               "end\n"
                               "level 0 \"L\"\n  preview auto\n"
                               "  place tower t at=2,0,3 heading=90\n"
                               "  block e40 type=Cube material=white at=-4,0,0\n"
                               "  block lid type=Cube material=white at=0,0.5,0 on=e40\n"
                               "end\n");
    ASSERT_TRUE(c.ok) << joined(c.errors);
    const LevelElement* base = c.at(2, 0, 3);
    // The sphere's offset turned with the piece: local +x is world -z at heading 90.
    const LevelElement* sphere = c.at(2, 1, 2.8f);
    const LevelElement* e40 = c.at(-4, 0, 0);
    const LevelElement* lid = c.at(-4, 1.5f, 0);
    ASSERT_TRUE(base && sphere && e40 && lid) << levelSetText(*c.set);
    EXPECT_EQ(sphere->link, base->id);
    EXPECT_EQ(e40->id, 40u);
    EXPECT_EQ(lid->link, 40u);
    // Height order, the explicit id kept and the others numbered after it in list order.
    std::vector<std::uint32_t> ids;
    float previous = -1.0f;
    for (const LevelElement* e = c.level().elements; e; e = e->next) {
        EXPECT_GE(e->position.y, previous);
        previous = e->position.y;
        ids.push_back(e->id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{41, 40, 42, 43}));
}

// Groups with their members, a hut whose end kind lands in its last point and whose headings
// default along the path, and rails whose cars come back from the file in the listed order.
TEST(LevelSource, GroupsHutsRailsAndCarsComeOutAsWritten) {
    const Compiled c = compile(oneLevel("  block a type=Cube material=white at=-3,0,2\n"
                                        "  block b type=Cube material=white at=-2,0,2\n"
                                        "  block c type=Cube material=white at=3,0,2\n"
                                        "  group pair members=a,b\n"
                                        "  group all members=pair,c\n"
                                        "  hut h at=-6,0,-2 end=3\n"
                                        "    point 0,0,0\n"
                                        "    point 2,1,2\n"
                                        "    point 2,1,4 heading=200\n"
                                        "  block type=RailTarget at=5,0,5 hut=h\n"
                                        "  rail r at=0,0,4 speed=9 mode=wrap carry=turn\n"
                                        "    point -3,0,0\n"
                                        "    point 3,0,0 tangent=100\n"
                                        "    car pos=0.5 carries=pair\n"
                                        "    car pos=1 dir=back carries=c\n"));
    ASSERT_TRUE(c.ok) << joined(c.errors);
    const Level& level = c.level();
    ASSERT_EQ(level.groupCount, 2);
    const ElementGroup* pair = level.groupAt(1);
    const ElementGroup* all = level.groupAt(2);
    ASSERT_EQ(pair->childCount(), 2);
    EXPECT_EQ(pair->parent, all);
    EXPECT_FLOAT_EQ(pair->extent.x, 2.0f);
    EXPECT_FLOAT_EQ(all->extent.x, 7.0f);
    const Hut& hut = *level.huts;
    EXPECT_EQ(hut.endKind, 3);
    EXPECT_EQ(hut.path.points[2].kind, 3);
    EXPECT_EQ(hut.path.points[0].heading, 45);
    EXPECT_EQ(hut.path.points[1].heading, 0);
    EXPECT_EQ(hut.path.points[2].heading, 200);
    EXPECT_EQ(level.elementTail->hutLink, 1);

    // Through the file and back: the cars in the order they were listed.
    Bytes bytes;
    ASSERT_TRUE(c.set->writeToBytes(bytes));
    LevelSet back;
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    ASSERT_TRUE(back.read(&stream));
    const Rail& rail = *back.levelAt(0)->rails;
    EXPECT_FALSE(rail.backAndForth);
    EXPECT_FALSE(rail.fixedOrientation);
    EXPECT_EQ(rail.speed, 9u);
    EXPECT_EQ(rail.path.points[1].tangent, 100);
    ASSERT_EQ(rail.carCount, 2);
    EXPECT_FLOAT_EQ(rail.cars->position, 0.5f);
    EXPECT_TRUE(rail.cars->carries(back.levelAt(0)->groupAt(1)));
    EXPECT_EQ(rail.cars->next->direction, 1u);
}

// Every error: the file and line where it was written, and what is wrong.
TEST(LevelSource, ErrorsNameTheirFileAndLine) {
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    const std::string head = "set \"T\"\nlevel 0 \"L\"\n  preview auto\n";
    const Case cases[] = {
        {"unknown type", head + "  block type=Cubic material=white\nend\n",
         "test.lvl:4: error: \"Cubic\" is not a block type"},
        {"unknown material", head + "  block material=silk\nend\n",
         "test.lvl:4: error: \"silk\" is not a block material"},
        {"no material", head + "  block type=Cube\nend\n", "test.lvl:4: error: the block needs"},
        {"material note", head + "  block material=4 \"white\"\nend\n",
         "test.lvl:4: error: material 4 is not \"white\""},
        {"target without hut", head + "  block type=RailTarget\nend\n",
         "test.lvl:4: error: a Rail Target must lock a hut"},
        {"hut on a brick", head + "  block material=white hut=h1\nend\n",
         "test.lvl:4: error: only a Rail Target locks a hut"},
        {"missing hut", head + "  block type=RailTarget hut=gate\nend\n",
         "test.lvl:4: error: hut=gate names no hut"},
        {"missing link", head + "  block material=white link=x\nend\n",
         "test.lvl:4: error: link=x names no block"},
        {"on before its block", head + "  block material=white on=x\n  block x material=white\nend\n",
         "test.lvl:4: error: on=x names no block before this one"},
        {"label twice", head + "  block a material=white\n  block a material=white at=2,0,0\nend\n",
         "test.lvl:5: error: label \"a\" is used twice"},
        {"bad number", head + "  block material=white at=1,x,2\nend\n",
         "test.lvl:4: error: at=1,x,2 is not three numbers"},
        {"bad counts", head + "  block material=white n=0x1x1\nend\n",
         "test.lvl:4: error: n=0x1x1 is not three brick counts"},
        {"unknown setting", head + "  block material=white colour=red\nend\n",
         "test.lvl:4: error: \"colour\" is not a setting of this line"},
        {"slot twice", "set \"T\"\nlevel 0 \"A\"\n  preview auto\nlevel 0 \"B\"\n  preview auto\nend\n",
         "test.lvl:4: error: slot 0 already holds the level of test.lvl:2"},
        {"slot out of range", "set \"T\"\nlevel 15 \"A\"\nend\n", "test.lvl:2: error: level takes"},
        {"long name", "set \"T\"\nlevel 0 \"0123456789012345678901234567890\"\n  preview auto\nend\n",
         "test.lvl:2: error: the level's name is longer than 30"},
        {"no preview", "set \"T\"\nlevel 0 \"A\"\nend\n", "test.lvl:2: error: the level has no preview"},
        {"beyond Latin-1", "set \"T\"\nlevel 0 \"Ten \xE2\x82\xAC\"\n  preview auto\nend\n",
         "test.lvl:2: error: the level's name has characters beyond U+00FF"},
        {"preview size", head.substr(0, head.size() - 15) + "  preview 2x2\n  png 0011\nend\n",
         "test.lvl:4: error: the png bytes are not a picture"},
        {"one point", head + "  hut at=0,0,0\n    point 0,0,0\nend\n",
         "test.lvl:4: error: a hut needs at least 2 points"},
        {"point alone", head + "  point 0,0,0\nend\n", "test.lvl:4: error: a point belongs to"},
        {"car on a hut", head + "  hut at=0,0,0\n    point 0,0,0\n    point 0,0,1\n    car\nend\n",
         "test.lvl:7: error: a car belongs to a rail"},
        {"carried nothing",
         head + "  rail\n    point 0,0,0\n    point 1,0,0\n    car carries=ghost\nend\n",
         "test.lvl:7: error: carries=ghost names no block"},
        {"member missing", head + "  group g members=x\nend\n",
         "test.lvl:4: error: member x names no block or group"},
        {"no final end", "set \"T\"\nlevel 0 \"A\"\n  preview auto\n", "test.lvl:3: error: the set has no final"},
        {"after the end", "set \"T\"\nend\nlevel 0 \"A\"\n", "test.lvl:3: error: nothing may follow"},
        {"no set line", "level 0 \"A\"\n  preview auto\nend\n", "test.lvl:1: error: the source has no"},
        {"piece without end", "set \"T\"\npiece p\n  block material=white\n",
         "test.lvl:2: error: piece \"p\" has no \"end\""},
        {"unknown piece", head + "  place nothing\nend\n", "test.lvl:4: error: no piece is called"},
        {"unknown parameter", "set \"T\"\npiece p a=1\nend\n" + head.substr(8) + "  place p b=2\nend\n",
         "test.lvl:6: error: piece \"p\" has no parameter \"b\""},
        {"missing parameter",
         "set \"T\"\npiece p\n  block material=$stone\nend\n" + head.substr(8) + "  place p\nend\n",
         "test.lvl:3: error: \"$stone\" names a parameter"},
        {"pieces in a circle",
         "set \"T\"\npiece p\n  place p\nend\n" + head.substr(8) + "  place p\nend\n",
         "error: pieces place each other too deep"},
        {"quote", "set \"T\nend\n", "test.lvl:1: error: quoted text is not closed"},
        {"include outside", "include \"../x.lvl\"\n", "test.lvl:1: error: include \"../x.lvl\" must"},
        {"include missing", "include \"missing.lvl\"\n", "test.lvl:1: error: cannot read"},
        // Compiled as a built-in set, a broken rule about an element is reported at the element.
        {"bricks in one place",
         head + "  block material=white\n  block material=red_glass at=0.5,0.5,0\nend\n",
         "test.lvl:5: error: slot 0: element e2 at (0.5,0.5,0) shares space with element e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool rule = std::string(c.what) == "bricks in one place";
        const Compiled r = compile(c.source, rule ? -1 : -2);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(joined(r.errors).find(c.message), std::string::npos) << joined(r.errors);
    }

    // A level that would not fit its 16-bit length: 1,024 elements of 78 bytes each.
    const Compiled big = compile("set \"T\"\npiece row\n"
                                 "  block type=Cube material=white size=0.1,0.1,0.1 at=0,0,0\n"
                                 "end\npiece sheet\n  place row count=32 step=0.2,0,0\nend\n" +
                                 head.substr(8) + "  place sheet count=32 step=0,0,0.2\nend\n");
    EXPECT_FALSE(big.ok);
    EXPECT_NE(joined(big.errors).find("test.lvl:8: error: the level does not fit"),
              std::string::npos)
        << joined(big.errors);
}

// Names are stored in 8-bit characters: written in UTF-8 or as \xNN escapes (what the dump
// prints), they come out the same.
TEST(LevelSource, NamesAreStoredInLatin1) {
    for (const char* written : {"Caf\xC3\xA9", "Caf\\xE9"}) {
        SCOPED_TRACE(written);
        const Compiled c = compile(std::string("set \"") + written + "\"\nlevel 0 \"" + written +
                                   "\"\n  preview auto\nend\n");
        ASSERT_TRUE(c.ok) << joined(c.errors);
        EXPECT_EQ(std::u16string(c.set->name.view()), u"Caf\u00E9");
        EXPECT_EQ(std::u16string(c.level().name.view()), u"Caf\u00E9");
    }
}

// Includes are read relative to the including file; a file may not include itself.
TEST(LevelSource, IncludesAreReadBesideTheirSource) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("levelc_include_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "parts");
    std::ofstream(dir / "parts" / "pieces.lvl") << "piece brick\n  block material=white\nend\n";
    std::ofstream(dir / "loop.lvl") << "include \"loop.lvl\"\n";
    const std::string main = (dir / "main.lvl").string();
    std::ofstream(main) << "set \"T\"\ninclude \"parts/pieces.lvl\"\nlevel 0 \"L\"\n"
                           "  preview auto\n  place brick\nend\n";
    LevelSet set;
    std::vector<std::string> errors;
    levelc::CompileOptions options;
    FlatPainter painter;
    options.previews = &painter;
    EXPECT_TRUE(levelc::compileLevelSource(main, options, set, errors)) << joined(errors);
    EXPECT_EQ(set.levelAt(0)->elementCount, 1);
    EXPECT_EQ(painter.painted, 1);
    errors.clear();
    EXPECT_FALSE(levelc::compileLevelSource((dir / "loop.lvl").string(), options, set, errors));
    EXPECT_NE(joined(errors).find("loop.lvl:1: error: \"loop.lvl\" includes itself"),
              std::string::npos)
        << joined(errors);
    std::filesystem::remove_all(dir);
}

} // namespace
