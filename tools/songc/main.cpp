/*
 * Front end of the song compiler: it turns each song text named on the command line into a .mid
 * file in the output folder, or with --dump adds up and prints what one MIDI file holds. main
 * picks the mode; compiling goes from text through compileSong to bytes in memory and then to a
 * single write, so a song with an error never touches its output file. Songs are taken in order
 * and the first failure ends the run with status 1, leaving the files written before it.
 */
#include "tools/songc/SongCompiler.h"

#include "core/Stream.h"
#include "os/files/Files.h"
#include "sound/MidiSong.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: songc OUT_DIR SONG.song...   (writes OUT_DIR/SONG.mid)\n"
                         "       songc --dump FILE.mid\n");
    return 2;
}

// Reads a written file back through the game's reader and says what it holds.
int dump(const char* path) {
    auto stream = openFileStream(path, false);
    if (stream == nullptr) {
        std::fprintf(stderr, "songc: cannot open %s\n", path);
        return 1;
    }
    const auto song = readMidiFile(*stream);
    if (song == nullptr) {
        std::fprintf(stderr, "songc: %s is not a playable MIDI file\n", path);
        return 1;
    }
    std::size_t events = 0;
    std::uint64_t ticks = 0;
    for (const MidiSongBuffer& buffer : song->buffers) {
        // The step depends on the event, so the loop body advances at. Each buffer must hold whole
        // events, as 12 bytes are read at every position.
        for (std::uint32_t at = 0; at < buffer.length;) {
            const std::uint8_t* const p = buffer.data + at;
            ticks += std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
            const std::uint32_t word =
                std::uint32_t(p[8] | p[9] << 8 | p[10] << 16) | std::uint32_t(p[11]) << 24;
            // An event is 12 bytes; with the top bit of its word set, the low 24 bits give the
            // length of data that follows, padded to a multiple of 4. A length of 5 takes 8 bytes,
            // so at moves on by 20.
            at += 12 + ((word & 0x80000000u) != 0 ? ((word & 0xFFFFFFu) + 3u) & ~3u : 0u);
            ++events;
        }
    }
    // Ticks count quarter notes only while bit 15 of the division is clear; otherwise 0.0 is
    // printed. For example 960 ticks at division 480 and 500000 us per quarter note make 1.0 s.
    const double seconds = (song->timeDivision & 0x8000u) == 0
                               ? double(ticks) * song->tempo / 1e6 / double(song->timeDivision)
                               : 0.0;
    std::printf("%s: format %u, division %u, tempo %u us, %d buffers, %zu events, %.1f s\n", path,
                unsigned(song->format), unsigned(song->timeDivision), unsigned(song->tempo),
                song->bufferCount(), events, seconds);
    return 0;
}

// Cuts the folders and the last extension only: "songs/a.b.song" gives "a.b".
std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        return dump(argv[2]);
    }
    if (argc < 3) {
        return usage();
    }
    const std::string outDir = argv[1];
    if (!os::makeDirectories(outDir)) {
        std::fprintf(stderr, "songc: cannot make the folder %s\n", outDir.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "songc: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::uint8_t> midi;
        SongError error;
        if (!compileSong(text.str(), midi, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[i], error.line, error.message.c_str());
            return 1;
        }
        const std::string out = outDir + "/" + baseName(argv[i]) + ".mid";
        if (!os::writeFileAtomically(out, midi.data(), midi.size())) {
            std::fprintf(stderr, "songc: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
