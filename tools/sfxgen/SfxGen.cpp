/*
 * Turns the effect recipes into WAV files and proves each one by loading it again, with two side
 * modes that list the recipes or inspect one file. The arguments pick the mode in runSfxGen. When
 * writing, each recipe's samples go through writeEffect and then verifyEffect before the next
 * recipe is made, so the first failure ends the run and leaves the earlier files in place.
 */
#include "tools/sfxgen/SfxGen.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "sound/SoundSample.h"
#include "tools/sfxgen/Effects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Lays the samples out low byte first, whatever the host's byte order: -2 is 0xFFFE and becomes FE
// FF. The cast to uint16_t keeps sign bits out of the shift.
bool writeEffect(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = std::uint8_t(std::uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = std::uint8_t(std::uint16_t(samples[i]) >> 8);
    }
    const auto stream = openFileStream(path.c_str(), true);
    if (stream == nullptr) {
        return false;
    }
    try {
        writeWaveFile(*stream, kMixFormat, bytes.data(), bytes.size());
        // Flushing inside the try turns a write error that only shows up now into a false return
        // too.
        stream->flush();
    } catch (const IOException&) {
        return false;
    }
    return true;
}

// Reads the file back as the game does; the effect must come back sample for sample.
bool verifyEffect(const std::string& path, const std::vector<std::int16_t>& samples) {
    const auto stream = openFileStream(path.c_str(), false);
    if (stream == nullptr) {
        return false;
    }
    const auto sample = loadSoundSample(*stream);
    return sample != nullptr && sample->data == samples;
}

// Prints the file's own format before converting, so those facts still appear when the conversion
// fails.
int dump(const char* path) {
    const auto stream = openFileStream(path, false);
    if (stream == nullptr) {
        std::fprintf(stderr, "sfxgen: cannot open %s\n", path);
        return 1;
    }
    os::WaveFormat format;
    std::vector<std::uint8_t> data;
    if (!readWaveFile(*stream, format, data)) {
        std::fprintf(stderr, "sfxgen: %s is not a readable WAV file\n", path);
        return 1;
    }
    std::printf("%s: %u channel(s), %u Hz, %u bits, block %u, %zu data bytes\n", path,
                unsigned(format.channels), unsigned(format.samplesPerSecond),
                unsigned(format.bitsPerSample), unsigned(format.blockAlign), data.size());
    const auto sample = convertToMixFormat(format, data.data(), data.size());
    if (sample == nullptr) {
        std::printf("  not convertible to the mixer's format\n");
        return 1;
    }
    int peak = 0;
    for (const std::int16_t s : sample->data) {
        // Widened to int before negating, since -32768 has no positive counterpart in 16 bits.
        peak = std::max(peak, s < 0 ? -int(s) : int(s));
    }
    // byteLength counts bytes, two to a sample: 44000 bytes print as 22000 samples.
    std::printf("  mixer format: %d samples (%.3f s), peak %d\n", sample->byteLength / 2,
                double(sample->byteLength / 2) / double(kMixRate), peak);
    return 0;
}

} // namespace

int runSfxGen(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const EffectRecipe& recipe : effectRecipes()) {
            std::printf("%-16s %s\n", recipe.name, recipe.what);
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        return dump(argv[2]);
    }
    // The count is tested first, so argv[1] is read only when it exists. Both modes have returned
    // by now, so a leading dash means a bad option, such as --dump without its file.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: sfxgen OUTDIR | --list | --dump FILE\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "sfxgen: cannot create %s\n", folder.c_str());
        return 1;
    }
    for (const EffectRecipe& recipe : effectRecipes()) {
        const std::vector<std::int16_t> samples = recipe.make();
        const std::string path = (folder / (std::string(recipe.name) + ".wav")).string();
        if (!writeEffect(path, samples)) {
            std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
        if (!verifyEffect(path, samples)) {
            std::fprintf(stderr, "sfxgen: %s does not read back\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
