/*
 * Sets up two directional lights once; installing clears the old light sets first, so repeated
 * installs do not pile up.
 */
#include "tools/probe_support/GameLights.h"

GameLights::GameLights() {
    key.red = key.green = key.blue = 0.9f;
    key.specularFactor = 0.5f;
    key.setDirection(2.0f, -3.0f, 1.0f);
    fill.red = 0.1f;
    fill.green = 0.3f;
    fill.blue = 0.5f;
    fill.setDirection(-2.0f, 3.0f, 1.0f);
}

void GameLights::install() {
    clearLightSets();
    setAmbientLight(0xFF202020u);
    addLight(&key, 0);
    addLight(&fill, 0);
}
