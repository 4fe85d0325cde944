/*
 * Uploads textures to OpenGL when they are bound and takes all their names back together. bind()
 * draws names in order from gGLTextureNames, which grows by whole blocks. releaseGLTextures()
 * moves the pool to sPendingDeletes and resets the listed textures, so later binds start a new
 * pool. The actual deletion waits until a context is current.
 */
#include "render/GLTexture.h"

#include <GL/gl.h>

#include "os/gl/GLContext.h"
#include "platform/Renderer.h"
#include "render/TextureCopy.h"

GLTextureNamePool gGLTextureNames;

namespace {

// Names released while no context was current; they still belong to the renderer's context.
std::vector<std::uint32_t> sPendingDeletes;

void generateNameBlock() {
    // Appends after the existing names, so those already handed out stay in the pool and are
    // released with it: a second block fills indices 256 to 511.
    const std::size_t first = gGLTextureNames.names.size();
    gGLTextureNames.names.resize(first + GLTextureNamePool::kBlockSize, 0);
    glGenTextures(GLTextureNamePool::kBlockSize, gGLTextureNames.names.data() + first);
}

void deleteNames(std::vector<std::uint32_t>& names) {
    if (!names.empty()) {
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    }
    names.clear();
}

} // namespace

GLTexture::GLTexture(std::uint32_t imageWidth, std::uint32_t imageHeight,
                     std::uint32_t* imagePixels)
    : Texture(imageWidth, imageHeight, imagePixels) {
    dirty = 1;
    joinTextureList();
}

GLTexture::GLTexture() {
    joinTextureList();
}

GLTexture::GLTexture(const GLTexture& source, std::uint32_t* ownPixels) : Texture(source, ownPixels) {
    joinTextureList();
}

// The constructors join the list that releaseGLTextures() walks, so leaving it here keeps that
// walk from reaching a destroyed texture.
GLTexture::~GLTexture() {
    leaveTextureList();
}

Texture* GLTexture::recolouredCopy(const float matrix[9]) const {
    return makeRecolouredCopy(*this, matrix);
}

Texture* GLTexture::clone() const {
    return makeClone(*this);
}

void GLTexture::bind(std::uint32_t flags) {
    if (!os::currentContext()) {
        return;
    }
    if (name == -1 || dirty) {
        if (!gGLTextureNames.made) {
            generateNameBlock();
            gGLTextureNames.made = true;
        }
        // A dirty texture that already has a name keeps it, and the new pixels replace the old
        // image.
        if (name == -1) {
            if (gGLTextureNames.next >= gGLTextureNames.names.size()) {
                generateNameBlock();
            }
            name = static_cast<std::int32_t>(gGLTextureNames.names[gGLTextureNames.next++]);
        }
        dirty = 0;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        const GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Only level 0 is uploaded, and OpenGL's default minifying filter expects mipmaps; without
        // this call the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(paddedWidth),
                     static_cast<GLsizei>(paddedHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Upload errors (an empty texture, an oversized one) leave the name without an image,
        // which samples as white; nothing else depends on them.
        glGetError();
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    if (!(flags & 1)) {
        if (Renderer* renderer = Renderer::current()) {
            renderer->setBlendMode(blendMode);
        }
    }
}

void releaseGLTextures() {
    if (gGLTextureNames.made) {
        sPendingDeletes.insert(sPendingDeletes.end(), gGLTextureNames.names.begin(),
                               gGLTextureNames.names.end());
        gGLTextureNames.names.clear();
        gGLTextureNames.next = 0;
        gGLTextureNames.made = false;
        {
            // Held during the walk so that no texture joins or leaves the list meanwhile.
            const TextureListLock lock;
            for (Texture* texture = gTextureList; texture; texture = texture->next) {
                // The list can also hold other kinds, such as MemoryTexture, which have no name to
                // reset.
                if (auto* glTexture = dynamic_cast<GLTexture*>(texture)) {
                    glTexture->name = -1;
                }
            }
        }
        // The bound name is gone: the next draw of the current texture must bind it again.
        if (Renderer* renderer = Renderer::current()) {
            renderer->currentTexture = nullptr;
        }
    }
    if (os::currentContext()) {
        deleteNames(sPendingDeletes);
    }
}

void deletePendingGLTextureNames() {
    if (os::currentContext()) {
        deleteNames(sPendingDeletes);
    }
}
