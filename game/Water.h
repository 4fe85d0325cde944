#pragma once

#include "core/Random.h"

#include <cstdint>
#include <vector>

class TransformNode;
class ModelTexture;
class VertexBuffer;

// Themes that show water below the play field.
constexpr int kWaterThemeSpace = 2;
constexpr int kWaterThemeOriental = 8;
constexpr int kWaterThemeSea = 9;

// The rippling water of the water themes: a height field of nodes over a 16 x 16 square (a torus:
// every neighbour look-up wraps) with a flat mesh of one vertex per node. The simulation never
// moves a vertex; each step rewrites every vertex's texture coordinates from the local slope,
// so ripples show as a distortion of the water image. Main thread only.
class WaterSurface {
public:
    struct Node {
        float height = 0.0f;   // mean over the grid kept at 0 by every step
        float velocity = 0.0f; // change of height per step
        float baseU = 0.0f;    // column / columns
        float baseV = 0.0f;    // 2 x row / rows
    };

    WaterSurface() = default;
    ~WaterSurface();
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // a cells along x, b along z (each at least 1): the grid, the mesh (positions at height
    // 0.15, normals up, texture coordinates (k / columns, i / rows)), its one strip with
    // degenerate joins, the material (blended, material colour 0x80FFFFFF, the water texture)
    // and the scene tree under node(). Then 7 random drips and 256 steps for `theme` (-1: no
    // level, the steps do nothing). Building again frees the old surface first.
    void build(int a, int b, ModelTexture* waterTexture, int theme, int capabilityLevel);
    // Releases the tree and frees the grid.
    void free();
    bool built() const { return !m_grid.empty(); }

    // Heights and velocities 0, then 7 random drips and 256 steps. Nothing without a grid.
    void reset(int theme, int capabilityLevel);
    // One simulation step for the level theme (-1: no level). Themes 2 and 9 drip at random
    // only at capability level 0; theme 8 splashes at random; other themes change nothing.
    void step(int theme, int capabilityLevel);
    // A drop at (x, z) of the water's own plane: the node's velocity - 0.125; nothing outside
    // the square (its edges count as inside) or without a grid.
    void drop(float x, float z);
    // The node's velocity x 1/64, its four side neighbours' velocities - 1/64.
    void drip(int column, int row);
    // The node's velocity - 0.25, side neighbours - 0.125, diagonal neighbours - 0.0625.
    void splash(int column, int row);
    // Places the root node for the theme and queues it (the caller flushes): theme 2 at
    // (0, -0.3, 0), 9 at (0, -0.1, 0), 8 at (0, -0.7, -0.75) scaled 1.65; other themes (and no
    // grid) draw nothing. Returns whether it queued.
    bool draw(int theme);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int nodeCount() const { return m_columns * m_rows; }
    float cellWidth() const { return m_cellWidth; }
    float cellDepth() const { return m_cellDepth; }
    int indexCount() const { return m_indexCount; }
    // Node (column, row) after the wrap of the drop functions.
    Node& node(int column, int row);
    TransformNode* rootNode() const { return m_root; }
    // The buffer whose texture coordinates the steps rewrite (the backend's, or the code-side
    // array when no 3D backend is current).
    VertexBuffer* vertexBuffer() const { return m_vertices; }

    // The generator of the random drips and splashes (draw-only: never the gameplay stream),
    // restarted by every build.
    RandomSource& random() { return m_random; }

private:
    int wrapColumn(int c) const { return (c % m_columns + m_columns) % m_columns; }
    int wrapRow(int r) const { return (r % m_rows + m_rows) % m_rows; }
    float heightAt(int c, int r) const {
        return m_grid[std::size_t(wrapRow(r) * m_columns + wrapColumn(c))].height;
    }

    std::vector<Node> m_grid;
    int m_columns = 0;
    int m_rows = 0;
    int m_cellsZ = 0;
    float m_cellWidth = 0.0f;
    float m_cellDepth = 0.0f;
    float m_halfWidth = 0.0f;
    float m_halfDepth = 0.0f;
    int m_indexCount = 0;
    RandomSource m_random{0x3A7Fu};
    VertexBuffer* m_vertices = nullptr; // retained
    TransformNode* m_root = nullptr;    // retained
};

// The one water surface of the program and its operations for the current level (gCurrentLevel,
// its theme; no current level: steps and drawing do nothing). The capability level is the
// drawing detail level of setDrawCapabilityLevel (Sky.h).
extern WaterSurface gWaterSurface;
void buildWaterSurface(int a, int b, ModelTexture* waterTexture);
void resetWaterSurface();
void stepWaterSurface(int elapsedMs);
void dropOnWater(float x, float z);
void drawWaterSurface();
void freeWaterSurface();
