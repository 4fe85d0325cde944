/*
 * Writes models in memory, reads them back through the model reader and checks what was
 * registered, linked, shared or refused. A small valid model is the common base: most tables
 * change one thing in a fresh copy of it, so the outcome can be put down to that change. Other
 * tests cover reference counts and live textures when exports are handed over or a set is freed,
 * files at the largest counts, and damaged bytes. The reader marks its work in a global pointer,
 * which has to be null again after a failed read too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/VertexBuffer.h"
#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/GdWriter.h"

namespace {

// Model files are read for the OpenGL backend: a renderer of kind 1 must be current (no device
// is needed; textures and buffers live in client memory until they are drawn).
class ModelReadTest : public ::testing::Test {
protected:
    void SetUp() override { gl = std::make_unique<GLRenderer>(800, 600); }
    void TearDown() override { gl.reset(); }

    // Reads through a stream laid over the caller's bytes, which have to outlive the call. The
    // model is the caller's, so a test can look inside it even after a refusal.
    static bool read(const std::vector<std::uint8_t>& bytes, Model& model) {
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        return model.read(stream);
    }
    // Answers only whether the model is accepted; the model itself is destroyed on return.
    static bool readsWhole(const GdModel& source) {
        Model model;
        return read(writeGd(source), model);
    }
    // Counts by walking the global texture list, holding its lock so that the list can't change on
    // the way. Tests compare two counts rather than expect an absolute number.
    static int liveTextures() {
        int n = 0;
        const TextureListLock lock;
        for (const Texture* t = gTextureList; t; t = t->next) {
            ++n;
        }
        return n;
    }

    std::unique_ptr<GLRenderer> gl;
};

std::vector<std::uint32_t> solidPixels(int w, int h, std::uint32_t colour) {
    return std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h), colour);
}

Mesh quadMesh() {
    Mesh quad;
    addQuad(quad, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0f, 1.0f);
    return quad;
}

// One exported root (node 1) over a geometry node (node 2) with a plain and a morphable quad,
// one 8 x 8 texture, one environment mapper, and a clip that moves the morphable quad.
GdModel smallModel() {
    GdModel m;
    const auto pixels = solidPixels(8, 8, 0xFF3366CCu);
    const std::uint16_t texture = m.addTexture(8, 8, pixels.data());
    m.addEnvMapper();
    // Ids are handed out from 1 within each kind, so texture, material and plain primitive are all
    // number 1 here, and the morphable primitive is 2. The tables below rely on these numbers.
    const std::uint16_t material = m.addMaterial(0x01, 0xFFFFFFFF, texture);
    const std::uint16_t plain = m.addMesh(quadMesh());
    const std::uint16_t morphable = m.addMesh(quadMesh(), kGdMorphTriangleList);
    const std::uint16_t root = m.addTransformNode(kGdTransformNode, Transform{}, "root", 0);
    m.addGeometryNode({{material, plain}, {material, morphable}}, "geo", root);
    m.addExport(0x600, root);
    GdAnimation animation;
    animation.id = 1;
    animation.type = 1;
    animation.clip.targetSetName = "set";
    GdMorphTarget target;
    target.name = "lift";
    GdDeltaSet deltas;
    // One delta per quad vertex, 0 to 3, which makes 4 the first vertex index out of range.
    for (std::uint16_t v = 0; v < 4; ++v) {
        deltas.deltas.push_back({v, {0.0f, 1.0f, 0.0f}});
    }
    target.deltaSets.push_back(deltas);
    animation.clip.targets.push_back(target);
    // A single primitive gives the target set a single buffer, so buffer index 0 is the only valid
    // one.
    animation.clip.primitiveIds = {morphable};
    GdChannel channel;
    channel.name = "c";
    // Clips are looked up by this second name, not by "c".
    channel.secondName = "hut";
    channel.rate = 10;
    channel.length = 10;
    channel.tracks.push_back({0, {{0, 0.0f}, {10, 1.0f}}});
    animation.clip.channels.push_back(channel);
    m.animations.push_back(animation);
    return m;
}

// A type-1 node record with explicit links and no transform to speak of.
GdNode rawNode(std::uint16_t id, std::uint16_t child = 0, std::uint16_t sibling = 0,
               std::uint16_t parent = 0) {
    GdNode node;
    node.id = id;
    node.type = kGdTransformNode;
    node.firstChildId = child;
    node.nextSiblingId = sibling;
    node.parentId = parent;
    node.name = "n" + std::to_string(id);
    return node;
}

} // namespace

TEST_F(ModelReadTest, NineZeroCountsAreAnEmptyModel) {
    Model model;
    // Nine 16-bit counts take 18 bytes. With 17, the last count is cut in half and the file is
    // refused.
    EXPECT_TRUE(read(std::vector<std::uint8_t>(18, 0), model));
    EXPECT_EQ(model.exportCount(), 0);
    EXPECT_EQ(model.animationCount(), 0);
    Model shorter;
    EXPECT_FALSE(read(std::vector<std::uint8_t>(17, 0), shorter));
    EXPECT_EQ(gModelBeingRead, nullptr);
}

// The writer's test model read back through a memory stream and through a file: two inline
// textures back to back, the GL conversion of vertices, material fields, the morphable door.
TEST_F(ModelReadTest, TestModelReadsBackThroughMemoryAndFile) {
    const GdModel source = makeTestModel();
    const std::vector<std::uint8_t> bytes = writeGd(source);
    const std::string pathText = ::testing::TempDir() + "model_read_test.gd";
    const char* const path = pathText.c_str();
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);

    // The same bytes go through both kinds of stream, so a difference between the two passes comes
    // from the stream and not from the model.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        Model model;
        if (fromFile) {
            FileStream stream(path, false);
            ASSERT_TRUE(stream.isOpen());
            ASSERT_TRUE(model.read(stream));
            // The reader has to stop exactly at the end of the file, with nothing left over.
            EXPECT_EQ(stream.position, int(bytes.size()));
        } else {
            ASSERT_TRUE(read(bytes, model));
        }
        ASSERT_EQ(model.exportCount(), 2);
        SceneNode* const root = model.findExport(kTestModelExport, false);
        ASSERT_TRUE(root);
        EXPECT_STREQ(root->name(), "testmodel");
        EXPECT_EQ(root->typeId(), kNodeTransform);
        for (const char* name : {"box", "WEDGE", "cylinder", "sphere", "cone"}) {
            SceneNode* const part = root->findByName(name);
            ASSERT_TRUE(part) << name;
            EXPECT_EQ(part->typeId(), kNodeLocalTransform);
            EXPECT_EQ(part->parent, root);
            ASSERT_TRUE(part->firstChild);
            EXPECT_EQ(part->firstChild->typeId(), kNodeGeometry);
        }
        // Both textures decode from the same stream, one right after the other.
        ASSERT_TRUE(model.findTexture(1) && model.findTexture(1)->texture());
        ASSERT_TRUE(model.findTexture(2) && model.findTexture(2)->texture());
        EXPECT_EQ(model.findTexture(1)->texture()->width, 64u);
        EXPECT_EQ(model.findTexture(2)->texture()->width, 32u);
        const std::uint32_t* texels = model.findTexture(1)->texture()->pixels;
        // Comparing the first texel with the generator's shows that the channel order survives the
        // PNG and the decoding.
        EXPECT_EQ(texels[0], makeCheckerPixels(64)[0]);

        RenderMaterial* const door = model.findMaterial(5);
        ASSERT_TRUE(door);
        // This power arrives as a fraction of 255, 128 / 255 or about 0.502, while material 2
        // below keeps a plain 20.
        EXPECT_NEAR(door->specularPower, 128.0f / 255.0f, 1e-6f);
        // Compared as pointers: the material has to refer to the registered texture, not to an
        // equal copy.
        EXPECT_EQ(door->texture, model.findTexture(2));
        EXPECT_EQ(model.findMaterial(2)->specularPower, 20.0f);
        EXPECT_EQ(model.findMaterial(3)->animator, model.findAnimator(1));

        // OpenGL keeps normals negated.
        VertexBuffer* const box = model.findVertexBuffer(1);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->count, source.vertexBuffers[0].count);
        const Mesh boxMesh = makeBox({1.2f, 1.2f, 1.2f});
        EXPECT_FLOAT_EQ(box->normal(0).z, -boxMesh.vertices[0].normal.z);
        // Positions keep their sign, unlike the normals.
        EXPECT_FLOAT_EQ(box->position(3).x, boxMesh.vertices[3].position.x);

        Primitive* const doorPanel = model.findPrimitive(7);
        ASSERT_TRUE(doorPanel);
        // The type is checked first, because the cast below is valid only for this kind of
        // primitive.
        ASSERT_EQ(doorPanel->typeId(), kPrimitiveMorphTriangleList);
        const auto* morphable = static_cast<MorphTriangleList*>(doorPanel);
        EXPECT_EQ(morphable->morphSlot, 0);
        // Three floats per vertex: the unmorphed positions are kept beside the buffer.
        EXPECT_EQ(morphable->basePositions.size(), std::size_t(3 * morphable->vertices()->count));

        ASSERT_EQ(model.animationCount(), 1);
        auto* const clip = static_cast<MorphClip*>(
            model.section(ModelSection::Animations).entry(0).object);
        ASSERT_EQ(clip->animationType(), kAnimationMorphClip);
        ASSERT_TRUE(clip->findChannel("HUT"));
        EXPECT_EQ(clip->findChannel("hut")->length, 20);
        // Slot 0 of the target set is the very buffer the door panel draws, so a morph applied to
        // it would move the drawn door.
        EXPECT_EQ(clip->targetSet->buffers->at(0), morphable->vertices());
    }
    std::remove(path);
}

// Ids with the high bit set may repeat and plain ids may not, but a node may be exported only once
// whatever the export ids are.
TEST_F(ModelReadTest, RegistrationRefusesRepeatedPlainIdsAndAllowsHighBitRepeats) {
    struct Case {
        const char* what;
        std::function<void(GdModel&)> change;
        bool accepted;
    };
    const Case cases[] = {
        {"one extra node 5", [](GdModel& m) { m.nodes.push_back(rawNode(5)); }, true},
        {"two nodes 5",
         [](GdModel& m) {
             // Ids 1 and 2 are taken by the base model, so 5 clashes only with its own repeat.
             m.nodes.push_back(rawNode(5));
             m.nodes.push_back(rawNode(5));
         },
         false},
        {"two animators 0x8005",
         [](GdModel& m) {
             GdAnimator a;
             a.id = 0x8005;
             // Different scales tell the two animators apart, so the test can see which one a
             // lookup returns.
             a.scaleU = 0.25f;
             m.animators.push_back(a);
             a.scaleU = 0.75f;
             m.animators.push_back(a);
         },
         true},
        {"two animators 5",
         [](GdModel& m) {
             GdAnimator a;
             a.id = 5;
             m.animators.push_back(a);
             m.animators.push_back(a);
         },
         false},
        // Linked into a scene twice, the node would close a loop of siblings.
        {"node exported twice under plain ids",
         [](GdModel& m) {
             // The base model already exports node 1 as 0x600, so even a single further export of
             // it is a repeat, as the next case shows.
             m.addExport(0x0001, 1);
             m.addExport(0x0002, 1);
         },
         false},
        {"node exported again beside its first export", [](GdModel& m) { m.addExport(0x0001, 1); },
         false},
        {"node exported twice under high-bit ids",
         [](GdModel& m) {
             m.addExport(0x8001, 1);
             m.addExport(0x8002, 1);
         },
         false},
        {"export id 0x600 twice",
         [](GdModel& m) {
             // Node 9 is new and not yet exported, which leaves the repeated export id as the only
             // reason for a refusal.
             m.nodes.push_back(rawNode(9));
             m.addExport(0x600, 9);
         },
         false},
    };
    for (const Case& c : cases) {
        GdModel m = smallModel();
        c.change(m);
        Model model;
        EXPECT_EQ(read(writeGd(m), model), c.accepted) << c.what;
        if (std::string(c.what) == "two animators 0x8005") {
            ASSERT_TRUE(model.findAnimator(0x8005));
            // Among repeated high-bit ids the first one registered is found: 0.25, not 0.75.
            EXPECT_EQ(static_cast<TexCoordEnvMapper*>(model.findAnimator(0x8005))->scaleU, 0.25f);
        }
    }
}

// Node links: required child and sibling ids, an informational parent id, and link shapes that
// would recurse forever, nest too deep, or be released too often or never.
TEST_F(ModelReadTest, LinkTable) {
    // Makes n nodes, each the first child of the one before. The ids start at 100, and the last
    // node gets child id 0, which means none.
    auto chain = [](int n) {
        std::vector<GdNode> nodes;
        for (int i = 0; i < n; ++i) {
            nodes.push_back(rawNode(std::uint16_t(100 + i), i + 1 < n ? std::uint16_t(101 + i) : 0));
        }
        return nodes;
    };
    // Makes three nodes per level, while the number of paths doubles with each level. Ten levels
    // are 30 nodes and 2^10 = 1024 paths; 25 levels are only 75 nodes but about 33.5 million
    // paths, far too many to walk.
    auto doubling = [](int levels) {
        // Level k: node L with children A and B, both of whose first child is the next L.
        std::vector<GdNode> nodes;
        for (int k = 0; k < levels; ++k) {
            // Level 0 is 1000 with children 1001 and 1002, both leading to 1003, which is the top
            // of level 1.
            const auto l = std::uint16_t(1000 + 3 * k);
            const auto next = std::uint16_t(k + 1 < levels ? l + 3 : 0);
            nodes.push_back(rawNode(l, std::uint16_t(l + 1)));
            nodes.push_back(rawNode(std::uint16_t(l + 1), next, std::uint16_t(l + 2)));
            nodes.push_back(rawNode(std::uint16_t(l + 2), next));
        }
        return nodes;
    };
    struct Case {
        const char* what;
        std::vector<GdNode> nodes;
        bool accepted;
    };
    // Two parents may share a child only if that child has no sibling, since the sibling link
    // belongs to the node and would pull the rest of the chain into both families. The depth limit
    // lies between 256 and 257 levels.
    const Case cases[] = {
        {"child", {rawNode(10, 11), rawNode(11)}, true},
        {"child and sibling", {rawNode(10, 11), rawNode(11, 0, 12), rawNode(12)}, true},
        {"missing child", {rawNode(10, 99)}, false},
        {"missing sibling", {rawNode(10, 11), rawNode(11, 0, 99)}, false},
        {"missing parent", {rawNode(10, 0, 0, 99)}, true},
        {"self child", {rawNode(10, 10)}, false},
        {"two-node cycle", {rawNode(10, 11), rawNode(11, 10)}, false},
        {"sibling loop", {rawNode(10, 11), rawNode(11, 0, 11)}, false},
        {"child back up through a sibling", {rawNode(10, 11), rawNode(11, 0, 12), rawNode(12, 10)},
         false},
        {"root with a sibling", {rawNode(10, 0, 11), rawNode(11)}, false},
        {"shared leaf", {rawNode(10, 12), rawNode(11, 12), rawNode(12)}, true},
        {"shared child with a sibling", {rawNode(10, 12), rawNode(11, 12), rawNode(12, 0, 13),
                                         rawNode(13)},
         false},
        {"256 levels", chain(256), true},
        {"257 levels", chain(257), false},
        {"shared subtrees doubling 10 times", doubling(10), true},
        {"shared subtrees doubling 25 times", doubling(25), false},
    };
    for (const Case& c : cases) {
        GdModel m = smallModel();
        // The added nodes are not exported, so bad links have to be found among all registered
        // nodes and not just along the exported trees.
        m.nodes.insert(m.nodes.end(), c.nodes.begin(), c.nodes.end());
        Model model;
        EXPECT_EQ(read(writeGd(m), model), c.accepted) << c.what;
        if (std::string(c.what) == "missing parent") {
            // The unknown parent id is dropped rather than refused; a node's parent is set by
            // whoever links it as a child.
            EXPECT_EQ(model.findNode(10)->parent, nullptr);
        }
        if (std::string(c.what) == "child and sibling") {
            EXPECT_EQ(model.findNode(10)->firstChild, model.findNode(11));
            EXPECT_EQ(model.findNode(11)->nextSibling, model.findNode(12));
            EXPECT_EQ(model.findNode(2)->parent, model.findNode(1));
        }
    }
}

TEST_F(ModelReadTest, ModelSetKeepsExportsAndAnimationsAndFreesTheRest) {
    GdModel m = smallModel();
    // An unexported root drawing with a second texture, reachable from no export.
    const auto pixels = solidPixels(16, 16, 0xFF00FF00u);
    const std::uint16_t texture = m.addTexture(16, 16, pixels.data());
    const std::uint16_t material = m.addMaterial(0x01, 0xFFFFFFFF, texture);
    const std::uint16_t hidden = m.addTransformNode(kGdTransformNode, Transform{}, "hidden", 0);
    // Draws primitive 1, the plain quad that the exported tree uses as well, so freeing the hidden
    // tree must leave that quad intact.
    m.addGeometryNode({{material, 1}}, "", hidden);
    const std::vector<std::uint8_t> bytes = writeGd(m);

    // Textures may be alive already, so the later counts are taken relative to this one.
    const int before = liveTextures();
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    std::unique_ptr<ModelSet> set = readModelSet(stream);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->meshes.size(), 1u);
    ASSERT_EQ(set->animations.size(), 1u);
    // Two textures were read, but the 16 x 16 one was used only by the hidden tree and went with
    // it.
    EXPECT_EQ(liveTextures(), before + 1);
    {
        const TextureListLock lock;
        EXPECT_EQ(gTextureList->width, 8u);
    }
    // Names match regardless of case: the node is called "geo".
    EXPECT_TRUE(set->findMesh("GEO"));
    EXPECT_FALSE(set->findMesh("hidden"));
    EXPECT_TRUE(set->findClipByChannel("Hut"));
    // "c" is the channel's first name, which this lookup does not search.
    EXPECT_FALSE(set->findClipByChannel("c"));
    // With the model gone, the set holds the only reference.
    EXPECT_EQ(set->meshes[0]->refCount(), 1);
    freeModelSet(*set);
    EXPECT_TRUE(set->meshes.empty());
    EXPECT_EQ(liveTextures(), before);

    std::vector<std::uint8_t> damaged = bytes;
    // One missing byte at the very end is enough for a refusal, by which time the textures have
    // been read; the count below shows that they are freed again.
    damaged.resize(damaged.size() - 1);
    MemoryStream cut(damaged.data(), 0, int(damaged.size()));
    EXPECT_FALSE(readModelSet(cut));
    EXPECT_EQ(liveTextures(), before);
}

TEST_F(ModelReadTest, FindExportWithRemoveHandsTheNodeOverOnce) {
    Model model;
    ASSERT_TRUE(read(writeGd(smallModel()), model));
    Ref<SceneNode> taken;
    SceneNode* const node = model.findExport(0x600, true);
    ASSERT_TRUE(node);
    // The entry's reference now belongs to the caller.
    EXPECT_EQ(node->refCount(), 2);
    // The holder takes a reference of its own, so the one handed over by the export entry is
    // released by hand right after. Without that release the node would never be freed.
    taken.reset(node);
    node->release();
    EXPECT_EQ(model.findExport(0x600, true), nullptr);
    EXPECT_EQ(model.exportCount(), 0);
    EXPECT_EQ(model.takeFirstExport(), nullptr);
    // This too hands its reference to the caller, which is why the animation is released at the
    // end.
    Animation* const animation = model.takeFirstAnimation();
    ASSERT_TRUE(animation);
    EXPECT_EQ(model.takeFirstAnimation(), nullptr);
    animation->release();
}

// Each damaged model is refused, without a crash or a leak (the sanitizer build checks both).
TEST_F(ModelReadTest, DamagedModelTable) {
    struct Case {
        const char* what;
        std::function<void(GdModel&)> change;
    };
    const auto npotPixels = solidPixels(12, 8, 0xFFFFFFFFu);
    // Both sides, 4096 and 1, are powers of two, so only the width can be the reason for refusing
    // this one.
    const auto wideRow = solidPixels(4096, 1, 0xFFFFFFFFu);
    const auto bigPixels = solidPixels(2048, 2048, 0xFF102030u);
    // Encoded once out here and shared, because the case that uses it needs the same large image
    // five times.
    const std::vector<std::uint8_t> bigPng = encodePng(2048, 2048, bigPixels.data());
    const Case cases[] = {
        {"position past the stride", [](GdModel& m) { m.vertexBuffers[0].offsets = 0x0237; }},
        {"texture coordinates past the stride",
         [](GdModel& m) { m.vertexBuffers[0].offsets = 0x8236; }},
        {"stride 0", [](GdModel& m) { m.vertexBuffers[0].strideWords = 0; }},
        {"more vertices than bytes", [](GdModel& m) { m.vertexBuffers[0].count = 60000; }},
        {"index past the vertices", [](GdModel& m) { m.indexBuffers[0].indices[0] = 4; }},
        {"primitive type 3", [](GdModel& m) { m.primitives[0].type = 3; }},
        {"primitive without its vertex buffer",
         [](GdModel& m) { m.primitives[0].vertexBufferId = 9; }},
        {"primitive without its index buffer",
         [](GdModel& m) { m.primitives[0].indexBufferId = 9; }},
        {"node type 0", [](GdModel& m) { m.nodes[0].type = 0; }},
        {"node type 3", [](GdModel& m) { m.nodes[0].type = 3; }},
        {"node type 5", [](GdModel& m) { m.nodes[0].type = 5; }},
        {"geometry item without its material", [](GdModel& m) { m.nodes[1].items[0][0] = 9; }},
        {"geometry item without its primitive", [](GdModel& m) { m.nodes[1].items[0][1] = 9; }},
        {"animator type 1", [](GdModel& m) { m.animators[0].type = 1; }},
        {"texture kind 2", [](GdModel& m) { m.textures[0].kind = 2; }},
        {"texture sides not powers of two",
         [&](GdModel& m) { m.textures[0].png = encodePng(12, 8, npotPixels.data()); }},
        {"texture cut inside its PNG", [](GdModel& m) { m.textures[0].png.resize(40); }},
        {"texture that is no PNG", [](GdModel& m) { m.textures[0].png.assign(64, 0x42); }},
        {"PNG chunk claiming 2 GB",
         [](GdModel& m) {
             std::vector<std::uint8_t>& png = m.textures[0].png;
             // Bytes 8 to 11 of a PNG, right after its signature, hold the length of the first
             // chunk, high byte first. They now say 0x7FFFFFFF, or 2147483647 bytes.
             png[8] = 0x7F;
             png[9] = png[10] = png[11] = 0xFF;
         }},
        {"texture wider than a model texture may be",
         [&](GdModel& m) { m.textures[0].png = encodePng(4096, 1, wideRow.data()); }},
        {"textures holding more texels than a model file may",
         [&](GdModel& m) {
             // Five of 2048 x 2048: each within the side limit, together past the file's.
             m.textures[0].png = bigPng;
             for (int i = 0; i < 4; ++i) {
                 m.textures.push_back(m.textures[0]);
                 // Each copy gets an id of its own; a repeated id would be refused before the
                 // texel total could matter.
                 m.textures.back().id = std::uint16_t(100 + i);
             }
         }},
        {"export of a missing node", [](GdModel& m) { m.exports[0].nodeId = 9; }},
        {"animation type 3", [](GdModel& m) { m.animations[0].type = 3; }},
        {"delta set naming a second buffer",
         [](GdModel& m) { m.animations[0].clip.targets[0].deltaSets[0].bufferIndex = 1; }},
        {"delta past the vertices",
         [](GdModel& m) {
             // The quad has vertices 0 to 3, so 4 is the nearest index past the end.
             m.animations[0].clip.targets[0].deltaSets[0].deltas[3].vertexIndex = 4;
         }},
        {"track naming a second target",
         [](GdModel& m) { m.animations[0].clip.channels[0].tracks[0].targetIndex = 1; }},
        {"track without keys",
         [](GdModel& m) { m.animations[0].clip.channels[0].tracks[0].keys.clear(); }},
        {"target set naming a plain triangle list",
         [](GdModel& m) { m.animations[0].clip.primitiveIds = {1}; }},
        {"target set naming a missing primitive",
         [](GdModel& m) { m.animations[0].clip.primitiveIds = {9}; }},
    };
    // The unchanged model has to be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(readsWhole(smallModel()));
    for (const Case& c : cases) {
        GdModel m = smallModel();
        c.change(m);
        EXPECT_FALSE(readsWhole(m)) << c.what;
        EXPECT_EQ(gModelBeingRead, nullptr);
    }
    // A material whose texture names nothing is drawn untextured: no error.
    GdModel m = smallModel();
    // Id 9 names neither a texture nor an animator. Both links become null, whereas a missing
    // primitive, node or buffer is refused in the table above.
    m.materials[0].textureId = 9;
    m.materials[0].animatorId = 9;
    Model model;
    ASSERT_TRUE(read(writeGd(m), model));
    EXPECT_EQ(model.findMaterial(1)->texture, nullptr);
    EXPECT_EQ(model.findMaterial(1)->animator, nullptr);
}

// Files at the counts the format allows: every item is registered, found and linked. Reading,
// cloning and freeing take time in proportion to the items (the lists behind them used to be
// walked once per item).
TEST_F(ModelReadTest, FilesAtTheFormatsCountsReadWhole) {
    {
        SCOPED_TRACE("32767 nodes, 30000 of them children of one");
        GdModel m = smallModel();
        const std::uint16_t first = 10;
        const int children = 30000;
        // Node 9 is the common parent. Its children get the ids 10 to 30009, joined by sibling
        // links, with 0 ending the chain.
        m.nodes.push_back(rawNode(first - 1, first));
        for (int i = 0; i < children; ++i) {
            const auto id = std::uint16_t(first + i);
            m.nodes.push_back(rawNode(id, 0, i + 1 < children ? std::uint16_t(id + 1) : 0,
                                      first - 1));
            // The position in the chain is stored as x, so the clone's order can be checked below.
            m.nodes.back().transform.translation.x = float(i);
        }
        while (m.nodes.size() < 32767) {
            // The list holds 30003 nodes here, so the filler ids start at 30013, clear of the
            // children's.
            m.nodes.push_back(rawNode(std::uint16_t(first + m.nodes.size())));
        }
        m.addExport(0x700, first - 1);
        Model model;
        ASSERT_TRUE(read(writeGd(m), model));
        EXPECT_EQ(model.section(ModelSection::Nodes).count(), 32767u);
        SceneNode* const parent = model.findExport(0x700, false);
        ASSERT_NE(parent, nullptr);
        SceneNode* const copy = parent->cloneTree();
        ASSERT_NE(copy, nullptr);
        // The clone comes without a reference for the caller; this one keeps it alive, and the
        // release at the end frees the whole tree.
        copy->retain();
        int n = 0;
        for (const SceneNode* c = copy->firstChild; c; c = c->nextSibling, ++n) {
            ASSERT_EQ(c->parent, copy);
            ASSERT_EQ(c->typeId(), kNodeTransform);
            // Child n has to carry x = n, which shows that the clone kept both the order and the
            // transforms.
            ASSERT_EQ(static_cast<const TransformNode*>(c)->transform.translation.x, float(n));
        }
        EXPECT_EQ(n, children);
        copy->release();
    }
    {
        SCOPED_TRACE("65535 index buffers, primitives and exports");
        GdModel m = smallModel();
        const GdIndexBuffer indices = m.indexBuffers[0];
        while (m.indexBuffers.size() < 65535) {
            m.indexBuffers.push_back(indices);
            // The size after the push serves as the id, so ids match positions: the third buffer
            // gets id 3 and the last one 65535.
            m.indexBuffers.back().id = std::uint16_t(m.indexBuffers.size());
        }
        // Ties a primitive to the highest id, so the read succeeds only if that last buffer can be
        // found.
        m.primitives.back().indexBufferId = 65535;
        // 65535 primitives drawing one buffer of 65535 indices (each within the quad's four
        // vertices): checking the indices once per primitive would be four billion steps.
        std::vector<std::uint16_t>& longIndices = m.indexBuffers[0].indices;
        while (longIndices.size() < 65535) {
            longIndices.push_back(std::uint16_t(longIndices.size() % 4));
        }
        const GdPrimitive plain = m.primitives[0];
        while (m.primitives.size() < 65535) {
            m.primitives.push_back(plain);
            m.primitives.back().id = std::uint16_t(m.primitives.size());
        }
        // Node ids from 3 up to 65535, each exported once under the shared id 0x8000.
        while (m.nodes.size() < 65535) {
            const auto id = std::uint16_t(m.nodes.size() + 1);
            m.nodes.push_back(rawNode(id));
            // The export id repeats, which its high bit allows, while each node is exported just
            // once.
            m.addExport(0x8000, id);
        }
        std::unique_ptr<ModelSet> set;
        {
            // The bytes and the stream end with this block, so the name read below has to be held
            // by the set itself.
            const std::vector<std::uint8_t> bytes = writeGd(m);
            MemoryStream stream(bytes.data(), 0, int(bytes.size()));
            set = readModelSet(stream);
        }
        ASSERT_NE(set, nullptr);
        // The 65535 - 2 raw nodes plus the base model's own root make 65534 exports; the geometry
        // node is not exported.
        ASSERT_EQ(set->meshes.size(), 65535u - 2 + 1);
        EXPECT_STREQ(set->meshes.back()->name(), "n65535");
    }
}

// Every prefix of a whole model is refused; flipped bytes anywhere never break the reader.
TEST_F(ModelReadTest, EveryPrefixAndByteFlipsFailCleanly) {
    const std::vector<std::uint8_t> bytes = writeGd(smallModel());
    // The full length is left out, as that file is valid.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Model model;
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(read(prefix, model)) << length;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Two masks flip a single bit for small errors, and 0xFF inverts the whole byte.
        for (const std::uint8_t mask : {0x01, 0x10, 0xFF}) {
            std::vector<std::uint8_t> damaged = bytes;
            damaged[at] ^= mask;
            Model model;
            // The result is ignored on purpose: a flip inside a name or a coordinate can still
            // leave a valid model.
            read(damaged, model);
            for (std::size_t i = 0; i < model.section(ModelSection::Exports).count(); ++i) {
                auto* const node =
                    static_cast<SceneNode*>(model.section(ModelSection::Exports).entry(i).object);
                // A name that is not there forces a search of the whole tree, which would not end
                // if a damaged link had closed a loop.
                node->findByName("no such node");
            }
        }
    }
}
