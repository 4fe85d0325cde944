#pragma once

#include <cstdint>
#include <vector>

// The game's sound effects, each synthesised from scratch at 22000 Hz.
struct EffectRecipe {
    const char* name; // file name without ".wav", as the game loads it from "sfx\"
    const char* what; // what it accompanies
    bool loops;       // an ambient loop: seamless end to start
    std::vector<std::int16_t> (*make)();
};

// Every effect the game loads, in a fixed order.
const std::vector<EffectRecipe>& effectRecipes();
