// d3d8bench [--draws N] [--backend gl|d3d8]: what one drawing operation costs through each
// renderer, offscreen over Mesa: the Direct3D 8 renderer over its device layer, and the OpenGL
// renderer. Cases:
// - "fill": N 2 x 2 colour rectangles in the 2D pass, each its own draw;
// - "image": N 4 x 4 images of a 16 x 16 texture, each its own draw;
// - "scene": the lit-materials scene (a 3D pass of ten lit, textured, blended and
//   environment-mapped items through the render queue), drawn N / 50 times.
// Each case is timed over five frames after one warm-up frame, from the first draw to the end of
// the next frame's begin (the frame shown); the figure is microseconds per operation: the median
// of the five with their range, and the ratio of the two. With --backend only that renderer
// runs (for a profiler). Exit status 0 when the renderers ran.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Renderer.h"
#include "render/Texture.h"
#include "tools/probe_support/ProbeRenderer.h"
#include "tools/sceneprobe/SceneProbeScenes.h"

namespace {

constexpr int kRuns = 5;

struct Figure {
    double median = 0.0, low = 0.0, high = 0.0; // microseconds per operation
};

// Times draw (which makes `operations` drawing operations) over kRuns frames after a warm-up.
Figure timeFrames(Renderer& renderer, int operations, const std::function<void()>& draw) {
    std::vector<double> perOperation;
    for (int run = -1; run < kRuns; ++run) {
        renderer.beginFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
        renderer.clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
        renderer.begin2D();
        const auto start = std::chrono::steady_clock::now();
        draw();
        renderer.endFrame();
        renderer.beginFrame(nullptr, 0xFF000000, kClearDepth);
        const auto end = std::chrono::steady_clock::now();
        renderer.endFrame();
        if (run >= 0) {
            perOperation.push_back(std::chrono::duration<double, std::micro>(end - start).count() /
                                   double(operations));
        }
    }
    std::sort(perOperation.begin(), perOperation.end());
    return Figure{perOperation[kRuns / 2], perOperation.front(), perOperation.back()};
}

bool benchBackend(ProbeBackend backend, int draws, std::vector<Figure>& out) {
    std::string error;
    const std::unique_ptr<Renderer> renderer = makeProbeRenderer(backend, nullptr, error);
    if (!renderer) {
        std::fprintf(stderr, "d3d8bench: %s: %s\n", probeBackendName(backend), error.c_str());
        return false;
    }
    std::vector<std::uint32_t> texels(16 * 16);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = (i & 1) ? 0xFFFFFFFFu : 0xFF4080C0u;
    }
    const std::unique_ptr<Texture> image(createTexture(16, 16, texels.data()));
    out.push_back(timeFrames(*renderer, draws, [&] {
        for (int i = 0; i < draws; ++i) {
            renderer->fillRectColor(0xFF000000u | std::uint32_t(i * 2654435761u >> 8),
                                    float(i % 400) * 2.0f, float(i / 400 % 300) * 2.0f, 2.0f, 2.0f);
        }
    }));
    out.push_back(timeFrames(*renderer, draws, [&] {
        for (int i = 0; i < draws; ++i) {
            renderer->drawImageRect(
                image.get(), RectF{float(i % 200) * 4.0f, float(i / 200 % 150) * 4.0f, 4.0f, 4.0f});
        }
    }));
    const int scenes = std::max(1, draws / 50);
    {
        SceneProbeScenes library;
        out.push_back(timeFrames(*renderer, scenes, [&] {
            for (int i = 0; i < scenes; ++i) {
                library.drawScene("lit_materials", *renderer);
            }
        }));
    }
    renderer->releaseDevice();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int draws = 4000;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--draws" && i + 1 < argc) {
            draws = std::atoi(argv[++i]);
        } else if (arg == "--backend" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "gl" || std::string(argv[i + 1]) == "d3d8")) {
            only = argv[++i];
        } else {
            draws = 0;
            break;
        }
    }
    if (draws < 50) {
        std::fprintf(stderr, "usage: d3d8bench [--draws N] [--backend gl|d3d8] (N at least 50)\n");
        return 2;
    }
    const char* const cases[] = {"fill", "image", "scene"};
    std::vector<Figure> gl, d3d;
    if ((!only || std::string(only) == "gl") && !benchBackend(ProbeBackend::OpenGL, draws, gl)) {
        return 1;
    }
    if ((!only || std::string(only) == "d3d8") &&
        !benchBackend(ProbeBackend::Direct3D8, draws, d3d)) {
        return 1;
    }
    if (only) {
        // One backend, for a profiler: its figures alone.
        for (std::size_t c = 0; c < 3; ++c) {
            const Figure& f = gl.empty() ? d3d[c] : gl[c];
            std::printf("%-6s %s %10.3f [%7.3f, %7.3f] us/op\n", cases[c], only, f.median, f.low,
                        f.high);
        }
        return 0;
    }
    std::printf("%-6s %28s %28s %8s\n", "case", "OpenGL us/op median [range]",
                "Direct3D 8 us/op median [range]", "ratio");
    for (std::size_t c = 0; c < 3; ++c) {
        std::printf("%-6s %10.3f [%7.3f, %7.3f] %10.3f [%7.3f, %7.3f] %8.2f\n", cases[c],
                    gl[c].median, gl[c].low, gl[c].high, d3d[c].median, d3d[c].low, d3d[c].high,
                    d3d[c].median / gl[c].median);
    }
    return 0;
}
