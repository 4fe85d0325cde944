/*
 * Simulates water as a grid of heights and velocities, and shows it by shifting texture
 * coordinates on a flat mesh. build() makes the grid, the mesh and the scene tree; after that each
 * step() may add a random disturbance, pulls the nodes towards their neighbours and writes new
 * coordinates. drip(), splash() and drop() change velocities alone, so their effect shows only
 * after a later step(). The functions at the end run the one shared surface with the current
 * level's theme.
 */
#include "game/Water.h"

#include "core/Random.h"
#include "game/Sky.h"
#include "level/Level.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"

#include <cmath>

WaterSurface gWaterSurface;

WaterSurface::~WaterSurface() {
    free();
}

// Clearing m_grid makes built() false, which turns later steps, drops and draws into no-ops until
// the next build().
void WaterSurface::free() {
    releaseRef(m_root);
    releaseRef(m_vertices);
    m_grid.clear();
    m_columns = m_rows = m_cellsZ = m_indexCount = 0;
}

// Needs a built grid, because the wrap divides by the column and row counts. With 17 columns,
// column -1 becomes 16 and column 17 becomes 0.
WaterSurface::Node& WaterSurface::node(int column, int row) {
    return m_grid[std::size_t(wrapRow(row) * m_columns + wrapColumn(column))];
}

void WaterSurface::build(int a, int b, ModelTexture* waterTexture, int theme,
                         int capabilityLevel) {
    free();
    // A fixed seed makes equal arguments give the same ripples on every build.
    m_random.reset(0x3A7Fu);
    // A size below 1 leaves no surface at all, since the old one is already freed.
    if (a < 1 || b < 1)
        return;
    m_columns = a + 1;
    m_rows = b + 1;
    m_cellWidth = 16.0f / float(a);
    m_cellDepth = 16.0f / float(b);
    m_halfWidth = float(a) * m_cellWidth / 2.0f;
    m_halfDepth = float(b) * m_cellDepth / 2.0f;
    m_cellsZ = b;
    // Each of the b strips has 2 * (a + 1) indices, and each of the b - 1 joins adds 2. For a = b
    // = 2 that is 12 + 2 = 14.
    m_indexCount = 2 * b * (a + 2) - 2;
    m_grid.assign(std::size_t(m_columns * m_rows), Node{});

    Ref<IndexBuffer> indices(new IndexBuffer(m_indexCount));
    Ref<VertexArray> array(new VertexArray);
    array->allocate(nodeCount(), kVertexPosition3, 0, true, true);
    for (int i = 0; i < m_rows; ++i) {
        for (int k = 0; k < m_columns; ++k) {
            const int j = i * m_columns + k;
            array->setPosition(j, Vec3{float(k) * m_cellWidth - m_halfWidth, 0.15f,
                                       float(i) * m_cellDepth - m_halfDepth});
            array->setNormal(j, Vec3{0.0f, 1.0f, 0.0f});
            array->setTexCoord(j, float(k) / float(m_columns), float(i) / float(m_rows));
            Node& n = m_grid[std::size_t(j)];
            n.baseU = float(k) / float(m_columns);
            n.baseV = 2.0f * float(i) / float(m_rows);
        }
    }
    std::size_t at = 0;
    for (int r = 0; r < b; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            // Indices are 16-bit, so the grid may hold at most 65536 nodes.
            indices->indices[at++] = std::uint16_t(r * m_columns + c);
            indices->indices[at++] = std::uint16_t((r + 1) * m_columns + c);
        }
        if (r < b - 1) {
            // Repeating the last index of this row and the first of the next gives triangles
            // without area, which carry the strip across. With 3 columns, row 0 is 0 3 1 4 2 5,
            // the join is 5 3, and row 1 starts at 3.
            indices->indices[at++] = std::uint16_t((r + 2) * m_columns - 1);
            indices->indices[at++] = std::uint16_t((r + 1) * m_columns);
        }
    }
    indices->computeRange();
    VertexBuffer* backend = array->toBackendBuffer();
    // The local reference to the array ends with this method, so the surface holds its own on
    // whichever buffer it keeps.
    m_vertices = retainRef(backend ? backend : static_cast<VertexBuffer*>(array.get()));

    Ref<Primitive> strip(new TriangleList(m_vertices, indices.get()));
    Ref<RenderMaterial> material(new RenderMaterial);
    material->flags = kMaterialBlended | kMaterialColour;
    material->colour = 0x80FFFFFFu;
    material->specularPower = 20.0f;
    material->setTexture(waterTexture);
    GeometryNode* geometry = new GeometryNode;
    geometry->addItem(material.get(), strip.get());
    m_root = retainRef(new TransformNode);
    m_root->addChildFront(geometry);

    for (int i = 0; i < 7; ++i) {
        // The column is drawn in its own statement because C++ leaves the order of argument
        // evaluation open. Any size of number will do, as node() wraps it.
        const int c = random().next();
        drip(c, random().next());
    }
    // Lets the drips spread before the first draw. For a theme without water these steps return at
    // once and the drips remain as velocities.
    for (int i = 0; i < 256; ++i)
        step(theme, capabilityLevel);
}

void WaterSurface::reset(int theme, int capabilityLevel) {
    if (!built())
        return;
    for (Node& n : m_grid) {
        n.height = 0.0f;
        n.velocity = 0.0f;
    }
    // The generator is not restarted here, so a reset continues its sequence and gives other
    // ripples than the build did.
    for (int i = 0; i < 7; ++i) {
        const int c = random().next();
        drip(c, random().next());
    }
    for (int i = 0; i < 256; ++i)
        step(theme, capabilityLevel);
}

void WaterSurface::drip(int column, int row) {
    if (!built())
        return;
    node(column, row).velocity *= 0.015625f;
    node(column - 1, row).velocity -= 0.015625f;
    node(column + 1, row).velocity -= 0.015625f;
    node(column, row - 1).velocity -= 0.015625f;
    node(column, row + 1).velocity -= 0.015625f;
}

void WaterSurface::splash(int column, int row) {
    if (!built())
        return;
    node(column, row).velocity -= 0.25f;
    node(column - 1, row).velocity -= 0.125f;
    node(column + 1, row).velocity -= 0.125f;
    node(column, row - 1).velocity -= 0.125f;
    node(column, row + 1).velocity -= 0.125f;
    node(column - 1, row - 1).velocity -= 0.0625f;
    node(column + 1, row - 1).velocity -= 0.0625f;
    node(column - 1, row + 1).velocity -= 0.0625f;
    node(column + 1, row + 1).velocity -= 0.0625f;
}

void WaterSurface::drop(float x, float z) {
    if (!built())
        return;
    // Written as a negated test so that NaN is rejected too, before the conversion to int.
    if (!(x >= -m_halfWidth && x <= m_halfWidth && z >= -m_halfDepth && z <= m_halfDepth))
        return;
    // Truncation picks the node at the low corner of the cell. With 16 cells, x = 0.5 gives column
    // 8, and the edge x = 8 gives 16, the last one.
    const int column = int((x + m_halfWidth) / m_cellWidth);
    const int row = int((z + m_halfDepth) / m_cellDepth);
    node(column, row).velocity -= 0.125f;
}

void WaterSurface::step(int theme, int capabilityLevel) {
    if (theme < 0 || !built())
        return;
    RandomSource& rng = random();
    if (theme == kWaterThemeSpace || theme == kWaterThemeSea) {
        // At other capability levels the test stops before next(), so no number is used up.
        if (capabilityLevel == 0 && float(rng.next()) / 32767.0f < 0.05f) {
            // Dividing by 32768 keeps numbers up to 32767 below 1: with 17 columns the largest
            // gives 16, still inside the grid.
            const int c = int(float(rng.next()) / 32768.0f * float(m_columns));
            drip(c, int(float(rng.next()) / 32768.0f * float(m_rows)));
        }
    } else if (theme == kWaterThemeOriental) {
        if (float(rng.next()) / 32767.0f < 0.05f) {
            const int c = int(float(rng.next()) / 32768.0f * float(m_columns));
            splash(c, int(float(rng.next()) / 32768.0f * float(m_rows)));
        }
    } else {
        return;
    }

    // The first pass changes velocities only, so every node is pulled by the heights of the
    // previous step. The sum already adds up the heights that the second pass will set.
    float sum = 0.0f;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            Node& n = m_grid[std::size_t(r * m_columns + c)];
            // Row 0 and column 0 lose the velocity they carried, so they move by this step's pull
            // alone.
            if (r == 0 || c == 0)
                n.velocity = 0.0f;
            // Only fast motion is damped; ripples at or below 0.01 keep their velocity.
            if (n.velocity > 0.01f || n.velocity < -0.01f)
                n.velocity *= 0.9f;
            const float sides =
                heightAt(c - 1, r) + heightAt(c + 1, r) + heightAt(c, r - 1) + heightAt(c, r + 1);
            const float diagonals = heightAt(c - 1, r - 1) + heightAt(c + 1, r - 1) +
                                    heightAt(c - 1, r + 1) + heightAt(c + 1, r + 1);
            // The weights add up to 1 (4/6 + 4/12), so level water feels no pull.
            const float average = sides * 0.16666667f + diagonals * 0.083333336f;
            n.velocity += (average - n.height) * 0.01f;
            sum += n.height + n.velocity;
        }
    }
    const float mean = sum / float(nodeCount());

    const bool hasUv = m_vertices && m_vertices->hasTexCoords();
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const int j = r * m_columns + c;
            Node& n = m_grid[std::size_t(j)];
            // Taking off the mean stops the whole surface from sinking under drops, which only
            // push down.
            n.height = n.height + n.velocity - mean;
            float sx = 0.0f;
            float sz = 0.0f;
            for (int d = -1; d <= 1; ++d) {
                sx += heightAt(c - 1, r + d) - heightAt(c + 1, r + d);
                sz += heightAt(c + d, r - 1) - heightAt(c + d, r + 1);
            }
            // The 16 keeps the divisor at 4 or more and each shift below 0.5. A slope sum sx of 3
            // with sz 0 gives length 5 and a shift of -0.3; level water gives none.
            const float len = std::sqrt(sx * sx + sz * sz + 16.0f);
            const float u = -0.5f * sx / len + 0.1f * n.baseU;
            const float v = -0.5f * sz / len + 0.1f * n.baseV;
            if (hasUv && j < m_vertices->count)
                m_vertices->setTexCoord(j, u, v);
        }
    }
    if (m_vertices)
        m_vertices->commit(0, 0);
}

bool WaterSurface::draw(int theme) {
    if (!m_root || !built())
        return false;
    Vec3 position;
    float scale = 1.0f;
    switch (theme) {
    case kWaterThemeSpace:
        position = Vec3{0.0f, -0.3f, 0.0f};
        break;
    case kWaterThemeSea:
        position = Vec3{0.0f, -0.1f, 0.0f};
        break;
    case kWaterThemeOriental:
        position = Vec3{0.0f, -0.7f, -0.75f};
        scale = 1.65f;
        break;
    default:
        return false;
    }
    m_root->transform.translation = position;
    m_root->transform.scale = Vec3{scale, scale, scale};
    m_root->draw(kDrawQueue);
    return true;
}

namespace {
// The -1 makes step() return at its first test and draw() reach its default case.
int currentTheme() {
    return gCurrentLevel ? int(gCurrentLevel->theme) : -1;
}
} // namespace

void buildWaterSurface(int a, int b, ModelTexture* waterTexture) {
    gWaterSurface.build(a, b, waterTexture, currentTheme(), drawCapabilityLevel());
}

void resetWaterSurface() {
    gWaterSurface.reset(currentTheme(), drawCapabilityLevel());
}

void stepWaterSurface(int) {
    gWaterSurface.step(currentTheme(), drawCapabilityLevel());
}

// The point goes through unchanged, so it must not include the offset and scale that draw() sets
// on the root node.
void dropOnWater(float x, float z) {
    gWaterSurface.drop(x, z);
}

void drawWaterSurface() {
    if (gCurrentLevel)
        gWaterSurface.draw(currentTheme());
}

void freeWaterSurface() {
    gWaterSurface.free();
}
