// Piece files in the library folder: saving (and what a failed save leaves), loading with the
// rewrite of old forms, the scan's order and what it skips, removing by file name, and saving
// the selection as a piece.
#include "editor/EditorEdits.h"
#include "editor/EditorSelection.h"
#include "editor/LibraryFile.h"

#include "level/LevelElement.h"
#include "os/files/Files.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>

namespace {

std::unique_ptr<LevelElement> row(int nx, std::uint16_t material = 4) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = 1;
    e->material = material;
    e->nx = std::int16_t(nx);
    e->extent = {float(nx), 1.0f, 1.0f};
    return e;
}

std::unique_ptr<LibraryPiece> piece(std::u16string_view name, int nx = 1) {
    return std::make_unique<LibraryPiece>(name, row(nx));
}

std::vector<std::uint8_t> bytesOf(const LibraryPiece& p) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(libraryPieceBytes(p, bytes));
    return bytes;
}

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Runs body with the process's file size limit at limit bytes (writes past it fail instead of
// raising a signal), then restores the limit.
void withFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    cut.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

class LibraryFolderTest : public EditorTest {
protected:
    // The names in the library folder.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(libraryFile("")))
            names.insert(entry.path().filename().string());
        return names;
    }
    void saveRaw(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
        writeFileBytes(libraryFile(fileName), bytes);
    }
    void saveRaw(const std::string& fileName, const LibraryPiece& p) { saveRaw(fileName, bytesOf(p)); }
};

} // namespace

TEST_F(LibraryFolderTest, SavedPiecesLoadUnderTheirFileNames) {
    std::unique_ptr<LibraryPiece> arch = piece(u"Arch", 5);
    ASSERT_TRUE(saveLibraryPiece(*arch, "Arch.twl"));
    EXPECT_EQ(arch->fileName, "Arch.twl");
    EXPECT_EQ(readFileBytes(libraryFile("Arch.twl")), bytesOf(*arch));

    const std::unique_ptr<LibraryPiece> back = loadLibraryPiece("Arch.twl");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name.view(), u"Arch");
    EXPECT_EQ(back->fileName, "Arch.twl");
    EXPECT_EQ(back->element->nx, 5);
    EXPECT_EQ(loadLibraryPiece("Missing.twl"), nullptr);

    // Saving over a piece replaces it and leaves nothing else in the folder.
    std::unique_ptr<LibraryPiece> wider = piece(u"Arch", 7);
    ASSERT_TRUE(saveLibraryPiece(*wider, "Arch.twl"));
    EXPECT_EQ(loadLibraryPiece("Arch.twl")->element->nx, 7);
    EXPECT_EQ(listing(), std::set<std::string>{"Arch.twl"});
}

TEST_F(LibraryFolderTest, AFailedSaveLeavesTheOldPieceWhole) {
    struct Case {
        const char* what;
        std::string fileName;
        std::function<bool(LibraryPiece&, const std::string&)> save;
    };
    const auto plain = [](LibraryPiece& p, const std::string& name) {
        return saveLibraryPiece(p, name);
    };
    const Case cases[] = {
        // The new file is written and synced, and the process stops short of putting it in place.
        {"the commit fails", "Arch.twl",
         [](LibraryPiece& p, const std::string& name) {
             os::setAtomicCommitFailureForTests(true);
             const bool saved = saveLibraryPiece(p, name);
             os::setAtomicCommitFailureForTests(false);
             return saved;
         }},
        // The disk fills after 40 of the new file's bytes.
        {"the write stops half-way", "Arch.twl",
         [](LibraryPiece& p, const std::string& name) {
             bool saved = true;
             withFileSizeLimit(40, [&] { saved = saveLibraryPiece(p, name); });
             return saved;
         }},
        {"a folder has the name", "Taken.twl", plain},
        {"a path in the name", "../Arch.twl", plain},
        {"a folder in the name", "sub/Arch.twl", plain},
        {"not a piece file name", "Arch.txt", plain},
        {"a name of 33 characters", std::string(33, 'a') + ".twl", plain},
    };
    std::filesystem::create_directory(libraryFile("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<LibraryPiece> old = piece(u"Arch", 3);
        ASSERT_TRUE(saveLibraryPiece(*old, "Arch.twl"));
        std::filesystem::create_directory(libraryFile("Taken.twl"));
        const std::vector<std::uint8_t> before = readFileBytes(libraryFile("Arch.twl"));
        const std::set<std::string> names = listing();

        const std::unique_ptr<LibraryPiece> replacement = piece(u"Arch", 9);
        EXPECT_FALSE(c.save(*replacement, c.fileName));
        EXPECT_TRUE(replacement->fileName.empty());
        EXPECT_EQ(readFileBytes(libraryFile("Arch.twl")), before);
        EXPECT_EQ(listing(), names) << "no part of the new file is left behind";
        EXPECT_EQ(readFileBytes(startDir + "/levels/Arch.twl").size(), 0u);
    }
    // Without a library folder nothing can be saved.
    std::filesystem::remove_all(libraryFile(""));
    EXPECT_FALSE(saveLibraryPiece(*piece(u"Arch"), "Arch.twl"));
    EXPECT_FALSE(std::filesystem::exists(libraryFile("")));
}

TEST_F(LibraryFolderTest, TheScanListsPiecesByFileNameAndSkipsTheRest) {
    saveRaw("b.twl", *piece(u"Bee"));
    saveRaw("A.twl", *piece(u"Ay"));
    saveRaw("c.TWL", *piece(u"Sea"));
    saveRaw("Mine.twl", *piece(u"Stored Elsewhere"));
    std::vector<std::uint8_t> cut = bytesOf(*piece(u"Cut"));
    cut.resize(cut.size() - 1);
    saveRaw("broken.twl", cut);
    std::vector<std::uint8_t> wrongTag = bytesOf(*piece(u"Tag"));
    wrongTag[0] = 0x30;
    saveRaw("bad tag.twl", wrongTag);
    saveRaw("notes.txt", *piece(u"Text"));
    saveRaw("x-y.twl", *piece(u"Not Plain")); // '-' is no name character
    std::filesystem::create_directory(libraryFile("folder.twl"));

    LibraryCategory category(u"Library");
    category.append(std::make_unique<LibraryPiece>(u"(none)", nullptr));
    EXPECT_EQ(scanLibrary(category), 4);
    ASSERT_EQ(category.count(), 5);
    // By file name without regard to case: a capital A before a small b; listed by stored name.
    const char* const names[] = {"(none)", "Ay", "Bee", "Sea", "Stored Elsewhere"};
    const char* const files[] = {"", "A.twl", "b.twl", "c.TWL", "Mine.twl"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(narrow(category.entryAt(i)->name.view()), names[i]);
        EXPECT_EQ(category.entryAt(i)->fileName, files[i]);
    }
    EXPECT_EQ(category.findByName(u"STORED ELSEWHERE"), 4);
    EXPECT_EQ(category.findByName(u"Mine"), -1);

    std::filesystem::remove_all(libraryFile(""));
    LibraryCategory none;
    EXPECT_EQ(scanLibrary(none), 0) << "no folder, no pieces";
}

TEST_F(LibraryFolderTest, OldFormPiecesAreRewrittenWhenLoaded) {
    // "Arch" as an old element: a plain material id (4) and a skipped u16 for hash and print.
    const std::vector<std::uint8_t> current = bytesOf(*piece(u"Arch", 5));
    std::vector<std::uint8_t> old(current.begin(), current.begin() + 15);
    const std::vector<std::uint8_t> oldHead = fromHex("3000 0048");
    old.insert(old.end(), oldHead.begin(), oldHead.end());
    old.insert(old.end(), current.begin() + 19, current.begin() + 35);
    const std::vector<std::uint8_t> material = fromHex("0004 0000");
    old.insert(old.end(), material.begin(), material.end());
    old.insert(old.end(), current.begin() + 41, current.end());

    // A failed rewrite still loads the piece, and the file keeps its old form for the next scan.
    saveRaw("Arch.twl", old);
    os::setAtomicCommitFailureForTests(true);
    std::unique_ptr<LibraryPiece> loaded = loadLibraryPiece("Arch.twl");
    os::setAtomicCommitFailureForTests(false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->element->material, 4);
    EXPECT_EQ(readFileBytes(libraryFile("Arch.twl")), old);

    LibraryCategory category;
    EXPECT_EQ(scanLibrary(category), 1);
    const std::vector<std::uint8_t> rewritten = readFileBytes(libraryFile("Arch.twl"));
    EXPECT_EQ(rewritten, current) << "the current form: tag 0x3003, material by name hash";
    EXPECT_EQ(rewritten[15] << 8 | rewritten[16], 0x3003);
    EXPECT_EQ(listing(), std::set<std::string>{"Arch.twl"});
    EXPECT_EQ(category.entryAt(0)->element->material, 4);
}

TEST_F(LibraryFolderTest, PiecesAreRemovedByTheirFileName) {
    // A piece stored as "Other" in "Mine.twl", beside a file that the stored name would name.
    saveRaw("Mine.twl", *piece(u"Other"));
    saveRaw("Other.twl", *piece(u"Other"));
    std::unique_ptr<LibraryPiece> mine = loadLibraryPiece("Mine.twl");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(removeLibraryPiece(*mine));
    EXPECT_EQ(listing(), std::set<std::string>{"Other.twl"});
    EXPECT_FALSE(removeLibraryPiece(*mine)) << "already gone";

    // A stored name that looks like a path is only ever shown.
    saveRaw("Plain.twl", *piece(u"../../Other"));
    mine = loadLibraryPiece("Plain.twl");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(narrow(mine->name.view()), "../../Other");
    EXPECT_TRUE(removeLibraryPiece(*mine));
    EXPECT_EQ(listing(), std::set<std::string>{"Other.twl"});

    LibraryPiece unsaved(u"Other", nullptr);
    EXPECT_FALSE(removeLibraryPiece(unsaved)) << "a piece with no file";
    unsaved.fileName = "../library/Other.twl";
    EXPECT_FALSE(removeLibraryPiece(unsaved));
    EXPECT_EQ(listing(), std::set<std::string>{"Other.twl"});
}

TEST_F(LibraryFolderTest, SavingTheSelectionAsAPiece) {
    LevelElement* const a = addElement(0.0f, 0.0f);
    LevelElement* const b = addElement(2.0f, 0.0f);
    LevelElement* const outside = addElement(-3.0f, 0.0f);
    a->link = b->id;       // inside the piece
    b->link = outside->id; // out of it
    a->hutLink = 2;
    LibraryCategory library(u"Library");
    library.append(std::make_unique<LibraryPiece>(u"Arch", nullptr));
    saveRaw("Wall.twl", *piece(u"Unlisted"));

    EXPECT_EQ(saveSelectionAsPiece(state, library, u"Tower"), PieceSaveResult::NothingSelected);
    selectElement(state, a, false, false);
    selectElement(state, b, true, true);
    struct Case {
        const char16_t* typed;
        PieceSaveResult result;
    };
    const Case refused[] = {
        {u"", PieceSaveResult::EmptyName},
        {u"   ", PieceSaveResult::EmptyName},
        {u"  aRCH", PieceSaveResult::NameExists}, // in the category, in another case
        {u"WALL", PieceSaveResult::NameExists},   // a file of the folder the scan did not list
        {u"Bad/Name", PieceSaveResult::WriteFailed},
        {u"\u0141ódź", PieceSaveResult::WriteFailed},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(narrow(c.typed));
        EXPECT_EQ(saveSelectionAsPiece(state, library, c.typed), c.result);
        EXPECT_EQ(library.count(), 1);
    }
    EXPECT_EQ(listing(), std::set<std::string>{"Wall.twl"});

    const long before = state.editedLevel->elementCount;
    ASSERT_EQ(saveSelectionAsPiece(state, library, u"  Tower"), PieceSaveResult::Saved);
    ASSERT_EQ(library.count(), 2);
    const LibraryPiece& tower = *library.entryAt(1);
    EXPECT_EQ(narrow(tower.name.view()), "Tower");
    EXPECT_EQ(tower.fileName, "Tower.twl");
    EXPECT_EQ(listing(), (std::set<std::string>{"Tower.twl", "Wall.twl"}));
    EXPECT_EQ(state.editedLevel->elementCount, before) << "the level is not changed";
    EXPECT_FALSE(state.editedLevel->modified);

    // The piece is a copy of the selection with only its own links, and no hut link.
    const std::unique_ptr<LibraryPiece> saved = loadLibraryPiece("Tower.twl");
    ASSERT_TRUE(saved->element->isGroup());
    const auto& members = static_cast<const ElementGroup&>(*saved->element).children;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->link, members[1]->id);
    EXPECT_NE(members[0]->id, a->id);
    EXPECT_EQ(members[1]->link, 0u);
    EXPECT_EQ(members[0]->hutLink, 0);
    EXPECT_EQ(a->hutLink, 2) << "the level's element keeps its hut link";

    // A single element goes in as it was when it was selected.
    selectElement(state, outside, false, false);
    outside->position.x = 5.0f;
    ASSERT_EQ(saveSelectionAsPiece(state, library, u"Single"), PieceSaveResult::Saved);
    EXPECT_EQ(loadLibraryPiece("Single.twl")->element->position.x, -3.0f);
}
