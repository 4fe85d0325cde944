#pragma once

#include <memory>
#include <string>
#include <vector>

class Renderer;
class Texture;

// Named test scenes drawn through the Renderer interface only, for the renderprobe tool and the
// golden-image tests. Each scene draws one whole 800 x 600 frame between begin2D and the end of
// the frame, the same on every run.
class ProbeScenes {
public:
    // Makes the scenes' textures for the current renderer (generated in code).
    ProbeScenes();
    ~ProbeScenes();

    // The names drawScene knows.
    static const std::vector<std::string>& names();
    // Draws scene name (frame is the frame number, for scenes that change over time); false for
    // an unknown name.
    bool drawScene(const std::string& name, Renderer& renderer, int frame);

private:
    void draw2dOps(Renderer& renderer);
    void drawClear(Renderer& renderer, int frame);

    std::unique_ptr<Texture> m_checker;  // 64 x 64 opaque checkerboard, orange and blue
    std::unique_ptr<Texture> m_disc;     // 64 x 64 soft white disc with alpha (blended)
    std::unique_ptr<Texture> m_gradient; // 100 x 60 colour ramp, padded to 128 x 64
};
