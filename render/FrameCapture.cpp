#include "platform/GameLoop.h"
#include "render/Texture.h"

// Here, where Texture is complete: the request owns its target.
FrameCaptureRequest::~FrameCaptureRequest() {
    delete target;
}
