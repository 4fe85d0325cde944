/*
 * Holds the ordered list of texture names and hands it out as one shared vector, built on the
 * first call.
 */
#include "level/BlockTextureNames.h"

#include <iterator>

namespace {

// The position fixes the material id, so "white" at index 48 is material 49. Reordering changes
// what a stored plain id means, and a 55th name would move the untextured materials up by one.
constexpr const char* kNames[] = {
    "blue_glass",       "cactus_wood_2tex",   "catseye",          "crate_wood",
    "crate_wood2",      "cyan_glass",         "fir_tree_wood",    "fir_tree_wood_snow",
    "framework",        "ghost_tree_wood_2tex", "grass_2tex",     "green_glass",
    "grey",             "grey_stone_block",   "grog1_glass_2tex", "leather_2tex",
    "magenta_glass",    "marble",             "marble_col_base",  "marble_col_mid",
    "marble_col_top",   "marble_lined",       "metal_blue",       "metal_green",
    "metal_red",        "mud_2tex",           "mummy",            "mummy_h",
    "orange_glass",     "pirates",            "pumpkin_wood",     "purple_glass",
    "red_glass",        "reptile",            "rock1",            "roofTiles1",
    "scrubgrass2_2tex", "scrubgrass_2tex",    "snow",             "snow_2tex",
    "solid_dark_rock",  "solid_metal_base",   "solid_wood_base",  "stone_aztec1",
    "stone_block",      "stone_egypt1_2tex",  "tree_wood_2tex",   "web",
    "white",            "wood_plank",         "wood_roof",        "wood_wheel",
    "yellow_glass",     "tiles_2tex",
};

// Catches a wrong number of names, but not a changed order.
static_assert(std::size(kNames) == kBlockTextureCount);

} // namespace

const std::vector<const char*>& blockTextureNames() {
    static const std::vector<const char*> names(std::begin(kNames), std::end(kNames));
    return names;
}
