#pragma once

#include <string>

#include "tools/golden_support/Golden.h"
#include "tools/probe_support/ProbeRenderer.h"

// What modelprobe draws: a scene name and its parameter.
struct ModelProbeRequest {
    std::string scene;     // "wipe", "morph_door" or "model"
    float factor = 0.0f;   // wipe: the opening factor, 0 closed to 1 open
    int timeMs = 0;        // morph_door: ms the door has been opening
    std::string modelPath; // model: a ".gd" file to show; empty for the built-in test model
    ProbeBackend backend = ProbeBackend::OpenGL;
};

// Draws the scene through the request's backend into a headless frame of 800 x 600 and grabs it the way the game grabs
// a frame. False with a message when the device, the model or the frame fails.
bool renderModelProbe(const ModelProbeRequest& request, golden::Image& out, std::string& error);
