#include "platform/Renderer.h"

namespace {

// The one renderer alive at a time; set by each backend's constructor.
Renderer* sCurrentRenderer = nullptr;

// The blend-mode word shared by both backends: the last mode accepted by setBlendMode.
int sBlendModeWord = 0;

} // namespace

Renderer::Renderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight)
    : width(surfaceWidth), height(surfaceHeight) {
    clip.w = static_cast<std::int32_t>(surfaceWidth);
    clip.h = static_cast<std::int32_t>(surfaceHeight);
    sCurrentRenderer = this;
}

// The renderer is deleted at shut-down before the UI and its textures; clearing the current
// pointer keeps their late clean-up from reaching a dead object.
Renderer::~Renderer() {
    if (sCurrentRenderer == this) {
        sCurrentRenderer = nullptr;
    }
}

Renderer* Renderer::current() {
    return sCurrentRenderer;
}

int Renderer::currentKind() {
    return sCurrentRenderer ? sCurrentRenderer->kind() : 0;
}

void Renderer::clipRect(ClipRect& out) {
    out = sCurrentRenderer ? sCurrentRenderer->clip : ClipRect{};
}

int Renderer::blendModeWord() {
    return sBlendModeWord;
}

bool Renderer::acceptBlendMode(int mode) {
    if (mode == kBlendUnlock) {
        sBlendModeWord &= ~kBlendLocked;
        return false;
    }
    if ((sBlendModeWord & kBlendLocked) && !(mode & kBlendLocked)) {
        return false;
    }
    if (mode == sBlendModeWord) {
        return false;
    }
    sBlendModeWord = mode;
    return true;
}

Renderer::ClearPlan Renderer::planClear(ColorRGBA colour, std::uint32_t flags) {
    ClearPlan plan;
    const std::uint32_t a = colour >> 24;
    if (a >= 0xF5) {
        plan.clearColor = (flags & kClearColor) != 0;
        plan.clearDepth = (flags & kClearDepth) != 0;
    } else if (flags & kClearColor) {
        plan.clearDepth = (flags & kClearDepth) != 0;
        plan.wash = a >= 6;
    }
    return plan;
}

void Renderer::reset(std::uint32_t newWidth, std::uint32_t newHeight) {
    width = newWidth;
    height = newHeight;
    setDepth(0.0f);
    setDepthMode(kDepthLessEqual);
    scale = defaultScale;
    originX = 0.0f;
    originY = 0.0f;
    moveOrigin(defaultOriginX, defaultOriginY);
    alpha = 255;
    setColor(0xFFFFFFFF);
    setBlendMode(0);
    setClipRect(0, 0, static_cast<std::int32_t>(newWidth), static_cast<std::int32_t>(newHeight));
    disableLighting();
    setCullMode(0);
    currentTexture = nullptr;
    setAlphaTest(2, 1);
}
