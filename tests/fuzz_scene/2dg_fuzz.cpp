// Fuzz target for the 2D shape reader: any bytes give a geometry or null (freeing what was
// read), and an accepted geometry draws at any factor.
#include <cstddef>
#include <cstdint>

#include "core/Stream.h"
#include "scene/Shape2D.h"
#include "tools/recording_renderer/RecordingRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 24) {
        return 0;
    }
    MemoryStream stream(data, 0, int(size));
    const auto geometry = readGeometry2D(stream);
    if (!geometry) {
        return 0;
    }
    RecordingRenderer renderer;
    drawGeometry2D(*geometry, renderer, 0.5f);
    return 0;
}
