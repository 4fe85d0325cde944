#pragma once

#include "tools/levelc/parts/LevelSource.h"

#include <memory>
#include <string>

// Draws a level's preview the way the play screen's thumbnail takes it: the level as play shows
// it at its start (backdrop, the theme's ground, the bricks with their shapes and textures, the
// huts with their tracks and doors) from the first camera preset, grabbed into the preview's
// 128 x 92 pixels with the renderer's box scaling and reduced to at most 256 colours with the
// thumbnail's quantiser. Headless: the OpenGL renderer draws into its own frame (Mesa's software
// rasteriser and SDL's offscreen video driver need no display). The clock stands still, so every
// run draws the same picture.
//
// Reads from the data folder: "models/themes.gd" (block shapes; the sky, backdrops and theme
// grounds when it holds them), the block textures, "images/env1.png" and
// "images/scrolly_water.png", "models/bat.gd" (hut and hoop) and the hut textures. Main thread
// only; one painter at a time.
class LevelPreviewPainter : public levelc::PreviewPainter {
public:
    // The painter over the data in dataDir; null with a message when the renderer cannot start or
    // the block shapes or textures are missing.
    static std::unique_ptr<LevelPreviewPainter> create(const std::string& dataDir,
                                                       std::string& error);
    ~LevelPreviewPainter() override;

    bool paint(Level& level, std::string& error) override;
    // Also writes every frame a picture is taken from, at full size, as
    // "<prefix><slot>.png" (slot being the number of pictures painted before), for looking at
    // the levels as play shows them.
    void keepFrames(const std::string& prefix);

private:
    struct State;
    explicit LevelPreviewPainter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
