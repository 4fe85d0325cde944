#include "tools/sfxgen/Effects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// No effect carries a DC offset: its mean stays under 1/500 of full scale (-54 dB). An offset
// would sit under every voice that plays the effect, and a loop holds it for as long as it runs.
TEST(SoundEffects, NoEffectCarriesADcOffset) {
    for (const EffectRecipe& recipe : effectRecipes()) {
        SCOPED_TRACE(recipe.name);
        const std::vector<std::int16_t> samples = recipe.make();
        ASSERT_FALSE(samples.empty());
        double sum = 0.0;
        for (const std::int16_t s : samples) {
            sum += s;
        }
        EXPECT_LT(std::fabs(sum / double(samples.size()) / 32768.0), 0.002);
    }
}

} // namespace
