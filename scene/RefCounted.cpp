/*
 * Drops references and deletes the object at zero.
 */
#include "scene/RefCounted.h"

std::int32_t RefCounted::release() {
    // Kept in a local because the object may be gone by the return.
    const std::int32_t count = --m_refCount;
    if (count == 0) {
        delete this;
    }
    return count;
}
