#pragma once

#include <cstdint>
#include <vector>

#include "tools/meshlib/Mesh.h"

// Scenery pieces for the theme grounds and the globe, built from the mesh library's bodies and
// coloured per vertex (the materials that draw them use the vertex colours). Each piece stands
// on y = 0 around the origin in world units; `seed` varies a piece's shape and shading.

// Meshes that would grow past the model file's 16-bit vertex and index counts are split into
// chunks of their own.
struct MeshChunks {
    std::vector<Mesh> chunks;
    void add(const Mesh& mesh);
    bool empty() const { return chunks.empty(); }
};

// A piece: lit solid parts and parts that shine by themselves (lamps, windows, lava, bulbs).
struct Prop {
    Mesh solid;
    Mesh glow;
};

// Places copies of props into chunks: turned about the vertical by `turn` radians, scaled, then
// moved to `at`.
struct PropSet {
    MeshChunks solid;
    MeshChunks glow;
    void add(const Prop& prop, const Vec3& at, float turn = 0.0f, float scale = 1.0f);
    void addMesh(const Mesh& mesh, bool shining = false);
};

// A mesh in one colour.
Mesh tinted(Mesh mesh, ColorRGBA colour);
// Colour c with its channels times k (clamped).
ColorRGBA shade(ColorRGBA c, float k);
// A uniform number in [0, 1) for (i, salt) and a seed.
float jitter(int i, int salt, std::uint32_t seed);

// Natural pieces.
Prop palmTree(float height, std::uint32_t seed);
Prop firTree(float height, bool snow, std::uint32_t seed);
Prop leafyTree(float height, ColorRGBA leaves, std::uint32_t seed);
Prop deadTree(float height, std::uint32_t seed);
Prop fern(float size, ColorRGBA colour, std::uint32_t seed);
Prop cactus(float height, std::uint32_t seed);
// A lumpy boulder of the given radius, flattened by `squash` (1 round).
Prop rock(float radius, float squash, ColorRGBA colour, std::uint32_t seed);
Prop volcano(float radius, float height);
Prop mesa(float radius, float height, std::uint32_t seed);
Prop ribcage(float length);
Prop coral(float size, ColorRGBA colour, std::uint32_t seed);
Prop starfish(float radius, ColorRGBA colour);
Prop bonsai(float height, std::uint32_t seed);
Prop pumpkin(float radius, bool lit);

// Built pieces.
Prop stripedTent(float radius, float height, ColorRGBA a, ColorRGBA b, int stripes);
Prop ferrisWheel(float radius);
Prop bulbString(const Vec3& from, const Vec3& to, int bulbs, float sag, ColorRGBA bulb);
Prop flag(float height, ColorRGBA cloth);
Prop woodenFront(float width, float height, float depth, ColorRGBA wall, ColorRGBA trim,
                 std::uint32_t seed);
Prop waterTower(float height);
Prop wagonWheel(float radius);
Prop barrel(float height);
Prop crate(float size);
Prop pyramid(float base, float height);
Prop obelisk(float height);
Prop column(float height);
Prop gravestone(std::uint32_t seed);
Prop hauntedHouse(float size);
Prop ironFence(const Vec3& from, const Vec3& to, float height);
Prop castleTower(float radius, float height, ColorRGBA roof);
// A battlemented wall from `from` to `to` (on the ground), of the given height and thickness.
Prop castleWall(const Vec3& from, const Vec3& to, float height, float thickness);
Prop pagoda(float size, int levels);
Prop stoneLantern(float height);
Prop paperLantern(float radius, ColorRGBA colour);
Prop archBridge(float length, float width);
Prop shrineGate(float width, float height);
Prop dome(float radius);
Prop radarDish(float size);
Prop rocket(float height);
Prop crystals(float size, ColorRGBA colour, std::uint32_t seed);
Prop lattice(float height, float width);
Prop shipwreck(float length);
Prop treasureChest(float size);
