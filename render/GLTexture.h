#pragma once

#include <cstdint>
#include <vector>

#include "render/Texture.h"

// A texture uploaded to OpenGL on demand: the first bind (and every bind while dirty) takes a
// name from gGLTextureNames and uploads the padded pixels as RGBA bytes. Names are not deleted
// with the texture; they go back only with the whole pool (releaseGLTextures).
class GLTexture final : public Texture {
public:
    // The OpenGL texture name, -1 while none is assigned.
    std::int32_t name = -1;

    GLTexture();
    ~GLTexture() override;
    GLTexture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels);

    Texture* recolouredCopy(const float matrix[9]) const override;
    Texture* clone() const override;
    // Uploads when dirty or without a name, binds the name; without flag bit 0 also sets the
    // renderer's blend mode to the texture's. Nothing without a current OpenGL context.
    void bind(std::uint32_t flags) override;

private:
    GLTexture(const GLTexture& source, std::uint32_t* ownPixels);
    template <typename T> friend Texture* makeRecolouredCopy(const T&, const float[9]);
    template <typename T> friend Texture* makeClone(const T&);
};

// The names handed to OpenGL textures. They are generated 256 at a time on first use; when a
// block runs out another block of 256 is generated, so every texture gets a valid name.
struct GLTextureNamePool {
    static constexpr std::uint32_t kBlockSize = 256;
    std::vector<std::uint32_t> names; // every name generated since the last release
    std::uint32_t next = 0;           // index of the next free name
    bool made = false;
};
extern GLTextureNamePool gGLTextureNames;

// Deletes every generated name, sets every texture's name to -1 (so each is uploaded again at its
// next bind), makes the renderer forget its current texture and empties the pool. Without a current
// context the names are deleted at the next deletePendingGLTextureNames with one.
void releaseGLTextures();
// Deletes names released while no context was current; called with the context current.
void deletePendingGLTextureNames();
