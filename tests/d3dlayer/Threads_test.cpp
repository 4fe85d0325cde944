// Resources made and filled on a worker thread, as the asset loader does, while the main thread
// draws frames: nothing the worker does reaches OpenGL, and everything it made draws right.

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/d3dlayer/DeviceTestSupport.h"

namespace d3dtest {
namespace {

constexpr int kCount = 120;
constexpr int kCell = 40;
constexpr int kColumns = 800 / kCell;
constexpr std::uint32_t kFvf = kFvfXyzRhw | kFvfTex1;

// One cell's colour, made of whole nibbles so that both texture formats hold it exactly.
std::uint32_t cellColour(int i) {
    const std::uint32_t r = std::uint32_t((i * 3 + 1) % 16) * 17;
    const std::uint32_t g = std::uint32_t((i * 5 + 2) % 16) * 17;
    const std::uint32_t b = std::uint32_t((i * 7 + 3) % 16) * 17;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

struct Made {
    Texture* texture = nullptr;
    VertexBuffer* quad = nullptr;
    IndexBuffer* strip = nullptr;
};

// What the loader does for one asset: a texture in one colour, a quad over its cell and the
// indices of its strip, all created, locked, written and unlocked here. Also a vertex buffer
// without a system copy, written here and let go a few assets later, while the main thread's
// presents take up what such buffers wait to upload (passing holds the ones not let go yet).
Made makeAsset(Device& device, int i, std::vector<VertexBuffer*>& passing) {
    Made m;
    const std::uint32_t size = std::uint32_t(8 << (i % 4));
    const Format format = (i % 2) ? Format::A4R4G4B4 : Format::A8R8G8B8;
    EXPECT_EQ(device.createTexture(size, size, 0, 0, format, Pool::Managed, m.texture), Result::Ok);
    LockedRect locked;
    EXPECT_EQ(m.texture->lockRect(0, locked, nullptr, 0), Result::Ok);
    const std::uint32_t c = cellColour(i);
    const std::uint16_t small = static_cast<std::uint16_t>(
        0xF000 | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF));
    for (std::uint32_t y = 0; y < size; ++y) {
        auto* row = static_cast<std::uint8_t*>(locked.bits) + y * std::size_t(locked.pitch);
        for (std::uint32_t x = 0; x < size; ++x) {
            if (format == Format::A8R8G8B8) {
                std::memcpy(row + x * 4, &c, 4);
            } else {
                std::memcpy(row + x * 2, &small, 2);
            }
        }
    }
    EXPECT_EQ(m.texture->unlockRect(0), Result::Ok);

    const float x = float((i % kColumns) * kCell) - 0.5f;
    const float y = float((i / kColumns) * kCell) - 0.5f;
    const std::vector<std::uint8_t> bytes = pack(kFvf, {{x, y, 0, 1, {}, 0, 0, 0},
                                                        {x + kCell, y, 0, 1, {}, 0, 1, 0},
                                                        {x, y + kCell, 0, 1, {}, 0, 0, 1},
                                                        {x + kCell, y + kCell, 0, 1, {}, 0, 1, 1}});
    EXPECT_EQ(device.createVertexBuffer(std::uint32_t(bytes.size()), kUsageWriteOnly, kFvf,
                                        Pool::Managed, m.quad),
              Result::Ok);
    void* data = nullptr;
    EXPECT_EQ(m.quad->lock(0, 0, data, 0), Result::Ok);
    std::memcpy(data, bytes.data(), bytes.size());
    EXPECT_EQ(m.quad->unlock(), Result::Ok);

    const std::uint16_t indices[4] = {0, 1, 2, 3};
    EXPECT_EQ(device.createIndexBuffer(8, kUsageWriteOnly, Format::Index16, Pool::Managed, m.strip),
              Result::Ok);
    EXPECT_EQ(m.strip->lock(0, 0, data, 0), Result::Ok);
    std::memcpy(data, indices, 8);
    EXPECT_EQ(m.strip->unlock(), Result::Ok);

    // Something made and let go on this thread as well.
    Texture* scratch = nullptr;
    EXPECT_EQ(device.createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, scratch),
              Result::Ok);
    scratch->release();

    VertexBuffer* unseen = nullptr;
    EXPECT_EQ(device.createVertexBuffer(4096, kUsageWriteOnly | kUsageNoSystemCopy, kFvf,
                                        Pool::Managed, unseen),
              Result::Ok);
    EXPECT_EQ(unseen->lock(std::uint32_t(i % 8) * 256, std::uint32_t(bytes.size()), data, 0),
              Result::Ok);
    std::memcpy(data, bytes.data(), bytes.size());
    EXPECT_EQ(unseen->unlock(), Result::Ok);
    passing.push_back(unseen);
    if (passing.size() > 3) {
        passing.front()->release();
        passing.erase(passing.begin());
    }
    return m;
}

using Threads = DeviceTest;

TEST_F(Threads, WorkerMakesAndFillsResourcesWhileTheMainThreadDraws) {
    std::mutex handOver;
    std::vector<Made> made;
    std::atomic<bool> finished{false};
    std::atomic<int> frames{0};
    std::thread loader([&] {
        std::vector<VertexBuffer*> passing;
        for (int i = 0; i < kCount; ++i) {
            // Every tenth asset waits for one more frame, so making and drawing interleave.
            while (i % 10 == 0 && frames.load() < i / 10) {
                std::this_thread::yield();
            }
            const Made m = makeAsset(*device, i, passing);
            const std::lock_guard<std::mutex> lock(handOver);
            made.push_back(m);
        }
        for (VertexBuffer* buffer : passing) {
            buffer->release();
        }
        finished = true;
    });

    const auto drawFrame = [&] {
        std::vector<Made> ready;
        {
            const std::lock_guard<std::mutex> lock(handOver);
            ready = made;
        }
        device->setRenderState(RenderState::ZEnable, 0);
        ASSERT_EQ(device->clear(kClearTarget, 0xFF000000, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->beginScene(), Result::Ok);
        device->setVertexFormat(kFvf);
        for (const Made& m : ready) {
            device->setTexture(0, m.texture);
            device->setStreamSource(0, m.quad, vertexStride(kFvf));
            device->setIndices(m.strip, 0);
            EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 0, 2),
                      Result::Ok);
        }
        ASSERT_EQ(device->endScene(), Result::Ok);
        ASSERT_EQ(device->present(nullptr), Result::Ok);
        // The game drops every uploaded copy at each screen switch; here at every frame, while
        // the worker adds to the same lists.
        ASSERT_EQ(device->resourceManagerDiscardBytes(0), Result::Ok);
    };
    while (!finished.load()) {
        drawFrame();
        ++frames;
    }
    loader.join();
    EXPECT_GE(frames.load(), kCount / 10);
    drawFrame();

    const golden::Image image = frame();
    for (int i = 0; i < kCount; ++i) {
        const int x = (i % kColumns) * kCell + kCell / 2;
        const int y = (i / kColumns) * kCell + kCell / 2;
        EXPECT_EQ(pixelAt(image, x, y), (cellColour(i) << 8 | 0xFF)) << i;
    }
    EXPECT_EQ(device->counters().invalidCalls, 0u);

    device->setTexture(0, nullptr);
    device->setStreamSource(0, nullptr, 0);
    device->setIndices(nullptr, 0);
    std::thread([&] {
        for (const Made& m : made) {
            m.texture->release();
            m.quad->release();
            m.strip->release();
        }
        // The one kind of call the worker must not make: it would reach OpenGL. It is refused
        // and counted instead.
        EXPECT_EQ(device->clear(kClearTarget, 0, 1.0f, 0), Result::InvalidCall);
    }).join();
    expectedCallsOffDeviceThread = 1;
    ASSERT_EQ(device->present(nullptr), Result::Ok); // deletes what the worker released
}

} // namespace
} // namespace d3dtest
