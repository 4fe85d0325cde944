// Fuzz target for the camera-path reader and follower: any bytes give a path or null, and a
// follower walking an accepted path stays inside its keys and ends.
#include <cstddef>
#include <cstdint>

#include "core/Stream.h"
#include "scene/CameraPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 24) {
        return 0;
    }
    MemoryStream stream(data, 0, int(size));
    const auto path = readCameraPath(stream);
    if (!path) {
        return 0;
    }
    CameraPathFollower follower;
    follower.start(path.get());
    for (int i = 0; i < 64 && follower.advance(0.75f); ++i) {
    }
    follower.start(path.get());
    follower.advance(1e30f);
    return 0;
}
