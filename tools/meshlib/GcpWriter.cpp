/*
 * Flattens camera keys through a ByteWriter, in list order and with the count first; an empty list
 * gives just four zero bytes.
 */
#include "tools/meshlib/GcpWriter.h"

#include "tools/meshlib/ByteWriter.h"

std::vector<std::uint8_t> writeGcp(const std::vector<GcpKey>& keys) {
    ByteWriter out;
    out.s32(static_cast<std::int32_t>(keys.size()));
    for (const GcpKey& key : keys) {
        out.name(key.name);
        out.u8(0);
        for (const Vec3* v : {&key.tangent, &key.position, &key.target}) {
            out.f32(v->x);
            out.f32(v->y);
            out.f32(v->z);
        }
    }
    return out.take();
}
