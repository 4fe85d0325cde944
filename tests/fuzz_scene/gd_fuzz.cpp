// Fuzz target for the model reader. Whatever the bytes, reading ends (true or false) without
// touching memory outside its buffers and without leaking; an accepted model's trees can be
// searched and cloned, which must end too.
#include <cstddef>
#include <cstdint>

#include "core/Stream.h"
#include "render/GLRenderer.h"
#include "scene/Model.h"
#include "scene/SceneNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Models are read for the OpenGL backend; no device is needed to read one.
    static GLRenderer* const renderer = new GLRenderer(800, 600);
    (void)renderer;
    if (size > 1 << 24) {
        return 0;
    }
    MemoryStream stream(data, 0, int(size));
    Model model;
    if (!model.read(stream)) {
        return 0;
    }
    const ModelDictionary& exports = model.section(ModelSection::Exports);
    for (std::size_t i = 0; i < exports.count(); ++i) {
        auto* const node = static_cast<SceneNode*>(exports.entry(i).object);
        node->findByName("\x01");
        if (SceneNode* const copy = node->cloneTree()) {
            copy->retain();
            copy->release();
        }
    }
    return 0;
}
