/*
 * Builds the camera flights as key lists and writes each to its own ".gcp" file, or prints the
 * recipes or the keys of an existing file. A recipe's index selects a curve in evaluate, which
 * makeCameraPath samples at evenly spaced parameters before deriving the tangents from
 * neighbouring positions. runCameraPaths then serialises the keys, writes them and reads each file
 * back before going on to the next.
 */
#include "tools/camerapaths/CameraPaths.h"

#include "os/files/Files.h"
#include "tools/meshlib/RecordReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Five flown keys plus one at each end; makeCameraPath divides by kKeys - 3, so this must stay
// above 3.
constexpr int kKeys = 7;
constexpr float kPi = 3.14159265f;

// The order is tied to the case numbers in evaluate, so a row moved here must move there too. The
// names also become the file names and the prefixes of the key names.
const std::vector<CameraPathRecipe> kRecipes = {
    {"overhead_lr", "high over the bat line, left to right"},
    {"overhead_rl", "high over the bat line, right to left"},
    {"curve1", "a half circle round the back wall at mid height"},
    {"simple_du", "in front of the field, rising from low to high"},
    {"simple_du2", "behind the back wall, rising from low to high"},
    {"simple_lr", "in front of the field at mid height, left to right"},
    {"corner1", "round the front left corner, climbing"},
    {"corner2", "round the front right corner, climbing"},
    {"simple_rl", "in front of the field at mid height, right to left"},
};

// u is not clamped: the lead-in and lead-out keys pass values outside 0..1 and rely on the line
// running on past a and b.
Vec3 lerp(const Vec3& a, const Vec3& b, float u) {
    return Vec3{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

// A point on a horizontal circle about the field's centre: heading in degrees (0 toward the back
// wall, 90 toward +x), radius and height in path units.
Vec3 onCircle(float headingDegrees, float radius, float height) {
    const float h = headingDegrees * kPi / 180.0f;
    return Vec3{std::sin(h) * radius, height, std::cos(h) * radius};
}

// The eye of path `index` at parameter u (0 the first flown key, 1 the last) and its target.
void evaluate(int index, float u, Vec3& eye, Vec3& target) {
    const Vec3 centre{0.0f, 1.0f, 0.0f};
    // Cases that set no target of their own keep looking at this fixed point one unit above the
    // origin.
    target = centre;
    switch (index) {
    case 0: // overhead_lr
        eye = lerp(Vec3{-10.0f, 16.0f, -7.0f}, Vec3{10.0f, 16.0f, -7.0f}, u);
        target = lerp(Vec3{-3.0f, 0.0f, 1.0f}, Vec3{3.0f, 0.0f, 1.0f}, u);
        break;
    case 1: // overhead_rl
        eye = lerp(Vec3{10.0f, 16.0f, -7.0f}, Vec3{-10.0f, 16.0f, -7.0f}, u);
        target = lerp(Vec3{3.0f, 0.0f, 1.0f}, Vec3{-3.0f, 0.0f, 1.0f}, u);
        break;
    case 2: // curve1
        // The height swells from 7 at both flown ends to 9 halfway, where the heading is 0.
        eye = onCircle(-90.0f + 180.0f * u, 15.0f, 7.0f + 2.0f * std::sin(u * kPi));
        break;
    case 3: // simple_du
        eye = lerp(Vec3{2.0f, 2.5f, -15.0f}, Vec3{-1.0f, 14.0f, -10.0f}, u);
        target = lerp(Vec3{0.0f, 3.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, u);
        break;
    case 4: // simple_du2
        eye = lerp(Vec3{-2.0f, 3.0f, 15.0f}, Vec3{1.0f, 14.0f, 11.0f}, u);
        target = lerp(Vec3{0.0f, 3.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f}, u);
        break;
    case 5: // simple_lr
        eye = lerp(Vec3{-12.0f, 8.0f, -13.0f}, Vec3{12.0f, 8.0f, -13.0f}, u);
        break;
    case 6: // corner1
        // The flown part turns from -160 to -80 degrees while climbing from 4 to 12; the lead-in
        // at u = -0.25 lies at -180 degrees and height 2.
        eye = onCircle(-160.0f + 80.0f * u, 15.0f, 4.0f + 8.0f * u);
        break;
    case 7: // corner2
        eye = onCircle(160.0f - 80.0f * u, 15.0f, 4.0f + 8.0f * u);
        break;
    // Only index 8 gets here, as makeCameraPath turns away indices outside the table; a tenth
    // recipe would need its own case or it would repeat this flight.
    default: // simple_rl
        eye = lerp(Vec3{12.0f, 8.0f, -13.0f}, Vec3{-12.0f, 8.0f, -13.0f}, u);
        break;
    }
}

// Replaces what bytes held; an empty file that opens counts as read and gives no bytes.
bool readWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int dump(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!readWhole(path, bytes)) {
        std::fprintf(stderr, "camerapaths: cannot read %s\n", path);
        return 1;
    }
    std::vector<GcpKey> keys;
    std::string error;
    if (!parseGcp(bytes, keys, error)) {
        std::fprintf(stderr, "camerapaths: %s: %s\n", path, error.c_str());
        return 1;
    }
    // Printed through "%s" so that a percent sign in the text is not taken as a format.
    std::printf("%s", describeGcp(keys).c_str());
    return 0;
}

} // namespace

const std::vector<CameraPathRecipe>& cameraPathRecipes() {
    return kRecipes;
}

std::vector<GcpKey> makeCameraPath(int index) {
    std::vector<GcpKey> keys;
    if (index < 0 || index >= int(kRecipes.size()))
        return keys;
    // Keys 1..kKeys-2 are flown and spread over u 0..1; the lead-in and lead-out sit one key
    // spacing beyond them, so the tangents at the flown ends follow the same curve.
    const float spacing = 1.0f / float(kKeys - 3);
    Vec3 positions[kKeys];
    Vec3 targets[kKeys];
    // With seven keys the spacing is 0.25, so u runs -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25. All
    // positions are filled before the next loop because a tangent needs the key after it.
    for (int i = 0; i < kKeys; ++i)
        evaluate(index, float(i - 1) * spacing, positions[i], targets[i]);
    for (int i = 0; i < kKeys; ++i) {
        // At either end the missing neighbour is replaced by the key itself, which leaves the
        // single chord.
        const Vec3& before = positions[i > 0 ? i - 1 : i];
        const Vec3& after = positions[i + 1 < kKeys ? i + 1 : i];
        // Catmull-Rom tangents as Bezier handles: a sixth of the chord over both neighbours
        // (the ends, with one neighbour, a third of their one chord).
        const float share = (i > 0 && i + 1 < kKeys) ? 1.0f / 6.0f : 1.0f / 3.0f;
        GcpKey key;
        key.name = std::string(kRecipes[std::size_t(index)].name) + "_" + std::to_string(i);
        // For overhead_lr the keys lie 5 apart in x: inner keys get 10 / 6 and the ends 5 / 3,
        // both about 1.67, so a straight flight has equal tangents throughout.
        key.tangent = Vec3{(after.x - before.x) * share, (after.y - before.y) * share,
                           (after.z - before.z) * share};
        key.position = positions[i];
        key.target = targets[i];
        keys.push_back(key);
    }
    return keys;
}

int runCameraPaths(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const CameraPathRecipe& recipe : kRecipes)
            std::printf("%-12s %s\n", recipe.name, recipe.what);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2]);
    // A leading '-' is refused so that a mistyped option does not become a folder name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: camerapaths OUTDIR | --list | --dump FILE\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!os::makeDirectories(folder)) {
        std::fprintf(stderr, "camerapaths: cannot create %s\n", folder.c_str());
        return 1;
    }
    for (int i = 0; i < int(kRecipes.size()); ++i) {
        const std::vector<GcpKey> keys = makeCameraPath(i);
        const std::vector<std::uint8_t> bytes = writeGcp(keys);
        const std::string path = folder + "/" + kRecipes[std::size_t(i)].name + ".gcp";
        if (!os::writeFileAtomically(path, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "camerapaths: cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<std::uint8_t> back;
        std::vector<GcpKey> parsed;
        std::string error;
        // The order matters: parsing runs only once the bytes match, so error stays empty when
        // reading or comparing fails. The first failure ends the run and leaves the files already
        // written in place.
        if (!readWhole(path, back) || back != bytes || !parseGcp(back, parsed, error) ||
            parsed.size() != keys.size()) {
            std::fprintf(stderr, "camerapaths: %s does not read back: %s\n", path.c_str(),
                         error.c_str());
            return 1;
        }
    }
    return 0;
}
