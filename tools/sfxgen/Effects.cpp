/*
 * Synthesises game sound effects as 16-bit samples from seeded noise, oscillators, filters and
 * damped partials. A builder fills a Signal sample by sample, may mix short events into it at
 * later offsets, and ends in finish with a peak and a loop flag. Looping sounds are first closed
 * with loopCrossfade or loopFold, so that the end leads into the start. Noise, filters and
 * oscillators carry state from one sample to the next, so the order of calls shapes the sound.
 * effectRecipes ties the builders to their names and descriptions.
 */
#include "tools/sfxgen/Effects.h"

#include "tools/sfxgen/Synth.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

using namespace synth;

namespace {

constexpr double kPeak = 0.89; // about -1 dB

double timeOf(std::size_t i) {
    return double(i) / kRate;
}

// A hard strike: a noise burst and damped resonances (for knocks, snaps, metal).
Signal strike(std::uint32_t seed, double noiseCentre, double noiseTau,
              std::initializer_list<double> modes, double modeTau, double seconds) {
    Signal out(samplesOf(seconds));
    Noise noise(seed);
    BandPass band;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The noise part has its own time constant, so it can die away long before the resonances
        // do, or outlast them.
        out[i] = band.process(noise.next(), noiseCentre, 1.2) * float(decay(timeOf(i), noiseTau));
    }
    // Each mode is mixed at 70 percent of the one before: 0.6, 0.42, 0.294. The order of the list
    // therefore sets the balance, and an empty list leaves the noise burst alone.
    float level = 0.6f;
    for (const double hz : modes) {
        mixInto(out, partial(hz, modeTau, seconds), 0, level);
        level *= 0.7f;
    }
    return out;
}

std::vector<std::int16_t> click() {
    Signal out = strike(11, 4000.0, 0.002, {2200.0, 3400.0}, 0.006, 0.03);
    return finish(out, kPeak, false);
}

// One recipe for both key sounds: seed varies the noise, top sets the centre of its band and body
// the pitch of the knock beneath. That pitch starts about 30 percent high and settles at once, for
// body = 180 from near 234 Hz.
std::vector<std::int16_t> keyPress(std::uint32_t seed, double top, double body) {
    Signal out(samplesOf(0.07));
    Noise noise(seed);
    BandPass band;
    Oscillator thock;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        out[i] = band.process(noise.next(), top, 2.0) * float(decay(t, 0.006)) +
                 thock.sine(body * (1.0 + 0.3 * decay(t, 0.01))) * 0.5f * float(decay(t, 0.015));
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> keyPress1() {
    return keyPress(21, 3000.0, 180.0);
}
// Lower in both band and pitch than the first, and with another seed, so that alternating keys do
// not sound like one repeated sample.
std::vector<std::int16_t> keyPress2() {
    return keyPress(22, 2400.0, 150.0);
}

std::vector<std::int16_t> explode() {
    Signal out(samplesOf(1.5));
    Noise noise(31);
    // Two filters in series cut the highs more steeply than one. Each keeps its own history, so a
    // single object could not serve both stages.
    LowPass roar, roar2;
    Oscillator rumble;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The blast opens bright, near 3200 Hz, and darkens towards 200 Hz, while the sine under
        // it sinks from 60 towards 30 Hz.
        const double cutoff = 200.0 + 3000.0 * decay(t, 0.15);
        const float body = roar2.process(roar.process(noise.next(), cutoff), cutoff);
        const float sub = rumble.sine(30.0 + 30.0 * decay(t, 0.3));
        out[i] = float(attackDecay(t, 0.004, 0.35)) * (body * 2.5f + sub * 0.6f);
    }
    // Debris crackle in the first half second.
    Noise scatter(32);
    // Each crackle has its own seed and no modes, so it is a bare noise tick of 20 ms. Times and
    // pitches come from one generator in turn; adding a draw here would shift all later ones.
    // Ticks that fall late are mixed in more quietly.
    for (int k = 0; k < 30; ++k) {
        const double at = scatter.uniform(0.02, 0.6);
        const Signal bit = strike(100 + k, scatter.uniform(1500, 4000), 0.004, {}, 0.01, 0.02);
        mixInto(out, bit, samplesOf(at), float(0.3 * decay(at, 0.3)));
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> thud() {
    Signal out(samplesOf(0.3));
    Noise noise(41);
    LowPass soft;
    Oscillator body;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The tone drops from about 95 to 45 Hz and rings longer than the dull noise, which only
        // colours the moment of contact.
        out[i] = body.sine(45.0 + 50.0 * decay(t, 0.04)) * float(decay(t, 0.07)) +
                 soft.process(noise.next(), 400.0) * 2.0f * float(decay(t, 0.02));
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> whoosh() {
    const double length = 0.55;
    Signal out(samplesOf(length));
    Noise noise(51);
    BandPass band;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // t is a fraction of the whole length here, from 0 to 1, and not seconds as in most
        // builders.
        const double t = timeOf(i) / length;
        // The band rises and falls as the air passes by.
        const double centre = 250.0 + 1500.0 * std::sin(std::numbers::pi * t) * (1.0 - 0.5 * t);
        // The squared sine is 0 at both ends, so the sound starts and stops without a click.
        const double swell = std::pow(std::sin(std::numbers::pi * t), 2.0);
        out[i] = band.process(noise.next(), centre, 3.0) * float(swell);
    }
    return finish(out, kPeak * 0.9, false);
}

std::vector<std::int16_t> shoot() {
    Signal out(samplesOf(0.28));
    Oscillator zap;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The pitch falls from about 1650 towards 250 Hz faster than the loudness fades, which
        // makes the downward zap.
        out[i] = zap.square(250.0 + 1400.0 * decay(t, 0.06)) * float(attackDecay(t, 0.003, 0.09));
    }
    return finish(out, kPeak, false);
}

// Notes (Hz) one after another, each `each` seconds, ringing on with decay tau, with vibrato.
Signal arpeggio(std::initializer_list<double> notes, double each, double tau, double seconds,
                bool square) {
    Signal out(samplesOf(seconds));
    std::size_t n = 0;
    for (const double hz : notes) {
        // Each note gets a buffer of the full length and a fresh oscillator, so it starts at the
        // same phase and can ring on under the notes that follow.
        Signal note(out.size());
        Oscillator osc;
        for (std::size_t i = 0; i < note.size(); ++i) {
            const double t = timeOf(i);
            // The vibrato moves the pitch by 0.6 percent seven times a second, for 1046.5 Hz about
            // 6 Hz either way.
            const double f = hz * (1.0 + 0.006 * std::sin(2.0 * std::numbers::pi * 7.0 * t));
            const float v = square ? osc.square(f) : osc.sine(f);
            note[i] = v * float(attackDecay(t, 0.004, tau));
        }
        mixInto(out, note, samplesOf(each * double(n)), 0.5f);
        ++n;
    }
    // Late notes reach past the end: with a spacing of 0.08 s the fifth starts at 0.32 s and would
    // run to 1.07 s. The resize cuts the result back to the requested length.
    out.resize(samplesOf(seconds));
    return out;
}

std::vector<std::int16_t> powerupAppear() {
    Signal out = arpeggio({1046.5, 1318.5, 1568.0, 2093.0, 2637.0}, 0.08, 0.18, 0.75, false);
    Noise sparkle(61);
    // Sparkles start by 0.55 s and last 0.08 s, so they end inside the 0.75 s buffer.
    for (int k = 0; k < 16; ++k) {
        const double at = sparkle.uniform(0.0, 0.55);
        mixInto(out, partial(sparkle.uniform(3000.0, 6000.0), 0.02, 0.08), samplesOf(at), 0.15f);
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> powerupPickup() {
    // Square waves and closer spacing make this brisker than the appearing sound: the last note
    // starts at 0.22 s.
    const Signal out = arpeggio({784.0, 987.8, 1174.7, 1568.0, 1975.5}, 0.055, 0.12, 0.5, true);
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> boing() {
    Signal out(samplesOf(0.7));
    Oscillator spring;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // Two movements are added to the 150 Hz base: a quick drop from about 410 Hz and an 11 Hz
        // wobble of up to 40 Hz. The wobble fades more slowly, so the spring still quivers after
        // the drop.
        const double f = 150.0 + 260.0 * decay(t, 0.06) +
                         40.0 * std::sin(2.0 * std::numbers::pi * 11.0 * t) * decay(t, 0.3);
        out[i] = spring.sine(f) * float(attackDecay(t, 0.002, 0.22));
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> smashGlass() {
    Signal out(samplesOf(0.9));
    Noise noise(71);
    BandPass band;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        out[i] = band.process(noise.next(), 5000.0, 0.8) * float(decay(t, 0.04));
    }
    Noise shards(72);
    for (int k = 0; k < 45; ++k) {
        // Squaring crowds the shards towards the start: a draw of 0.5 gives 0.15 s, so about half
        // of them fall in the first quarter of the 0.6 s span. The latest still ends by 0.85 s,
        // inside the buffer.
        const double at = std::pow(shards.uniform(0.0, 1.0), 2.0) * 0.6;
        const Signal shard =
            partial(shards.uniform(2500.0, 7500.0), shards.uniform(0.015, 0.08), 0.25);
        mixInto(out, shard, samplesOf(at), float(shards.uniform(0.1, 0.35) * decay(at, 0.35)));
    }
    out.resize(samplesOf(0.9));
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> siren() {
    const double length = 1.6;
    Signal out(samplesOf(length));
    Oscillator tone;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The tone changes every 0.2 s, beginning high, which makes four high and four low spells
        // in 1.6 s. One oscillator plays both, so its phase runs on across the changes.
        const bool high = int(t / 0.2) % 2 == 0;
        out[i] = tone.saw(high ? 880.0 : 660.0, 6) * float(attackDecay(t, 0.01, 10.0));
    }
    return finish(out, kPeak * 0.9, false);
}

std::vector<std::int16_t> woodSnap() {
    Signal out = strike(81, 900.0, 0.03, {450.0, 1300.0, 2100.0}, 0.025, 0.35);
    Noise noise(82);
    // Adds a loud 3 ms crack on top of the strike. The strike lasts 0.35 s, so these indices
    // exist.
    for (std::size_t i = 0; i < samplesOf(0.003); ++i) {
        out[i] += noise.next() * 1.5f;
    }
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> puckHit() {
    // The noise is gone within a few milliseconds and the high modes ring only briefly, which
    // keeps the hit short when it repeats often.
    Signal out = strike(91, 2500.0, 0.004, {1200.0, 2100.0, 3300.0}, 0.02, 0.2);
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> crackWood() {
    Signal out = strike(101, 700.0, 0.04, {380.0, 1100.0}, 0.03, 0.6);
    Noise splinter(102);
    for (int k = 0; k < 18; ++k) {
        // The power of 1.5 favours early splinters, though less strongly than a square would: a
        // draw of 0.5 gives about 0.19 s. The latest starts at 0.48 s and ends by 0.53 s.
        const double at = 0.03 + std::pow(splinter.uniform(0.0, 1.0), 1.5) * 0.45;
        const Signal bit = strike(200 + k, splinter.uniform(600.0, 2500.0), 0.006,
                                  {splinter.uniform(300.0, 1500.0)}, 0.01, 0.05);
        mixInto(out, bit, samplesOf(at), float(0.5 * decay(at, 0.25)));
    }
    out.resize(samplesOf(0.6));
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> door() {
    Signal out(samplesOf(0.95));
    Noise jitter(111);
    Oscillator hinge;
    BandPass wood;
    LowPass wobble;
    // The creak fills only the first 0.6 s; the rest of the 0.95 s buffer is room for the slam,
    // which lasts exactly the remaining 0.35 s.
    for (std::size_t i = 0; i < samplesOf(0.6); ++i) {
        const double t = timeOf(i);
        // The hinge climbs from 70 to 130 Hz with an irregular waver. Noise filtered at 8 Hz is
        // very weak, hence the large factors on it.
        const double f = 70.0 + 60.0 * t / 0.6 + 25.0 * wobble.process(jitter.next(), 8.0) * 8.0;
        // The half sine returns to 0 at 0.6 s, so the creak is silent when the slam comes in.
        const double swell = std::sin(std::numbers::pi * t / 0.6);
        out[i] = wood.process(hinge.saw(f, 40), 750.0, 3.0) * 3.0f * float(swell);
    }
    const Signal slam = strike(112, 300.0, 0.05, {70.0, 140.0, 230.0}, 0.09, 0.35);
    mixInto(out, slam, samplesOf(0.6), 1.2f);
    return finish(out, kPeak, false);
}

std::vector<std::int16_t> fireCrackle() {
    const std::size_t length = samplesOf(1.0);
    const std::size_t fade = samplesOf(0.1);
    // The loop is 1.0 s; the extra 0.1 s is material for loopCrossfade to blend across the seam.
    Signal out(length + fade);
    Noise noise(121);
    LowPass roar;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = roar.process(noise.next(), 500.0) * 1.2f;
    }
    Noise pops(122);
    for (int k = 0; k < 28; ++k) {
        // Pops may fall beyond 1.0 s, so the blended stretch crackles like the rest. The latest
        // ends by 1.07 s, within the 1.1 s buffer.
        const double at = pops.uniform(0.0, 1.05);
        const Signal pop = strike(300 + k, pops.uniform(1000.0, 4500.0), 0.003, {}, 0.01, 0.02);
        mixInto(out, pop, samplesOf(at), float(pops.uniform(0.3, 1.0)));
    }
    // loopCrossfade is given a buffer of exactly length + fade samples, whatever the mixing did to
    // its size.
    out.resize(length + fade);
    return finish(loopCrossfade(out, length, fade), kPeak, true);
}

std::vector<std::int16_t> rollerCoaster() {
    const std::size_t length = samplesOf(1.0);
    const std::size_t fade = samplesOf(0.1);
    Signal out(length + fade);
    Noise noise(131);
    LowPass rumble, rumble2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = rumble2.process(rumble.process(noise.next(), 250.0), 250.0) * 3.0f;
    }
    // The clacks have a buffer of their own because the seam is treated differently: the rumble is
    // crossfaded, while distinct hits are folded and keep their strength.
    Signal clacks(length, 0.0f);
    for (int k = 0; k < 8; ++k) { // track joints, wheels in pairs
        const Signal clack = strike(400 + k, 1800.0, 0.004, {900.0, 1500.0}, 0.012, 0.05);
        // Eight pairs 0.125 s apart fill the second evenly. The last pair starts at 0.875 s and
        // the next would be at 1.0 s, which is the start of the following pass, so the rhythm
        // holds across the seam.
        mixInto(clacks, clack, samplesOf(k * 0.125), 0.8f);
        mixInto(clacks, clack, samplesOf(k * 0.125 + 0.035), 0.6f);
    }
    Signal looped = loopCrossfade(out, length, fade);
    const Signal folded = loopFold(clacks, length);
    for (std::size_t i = 0; i < length; ++i) {
        looped[i] += folded[i];
    }
    return finish(looped, kPeak, true);
}

std::vector<std::int16_t> sonar() {
    const std::size_t length = samplesOf(1.0);
    // The first ping lasts 1.2 s and the echo runs to 1.42 s, both longer than the 1.0 s loop. The
    // spare 0.6 s catches these tails, and loopFold lays them over the start, as if the previous
    // ping were still ringing.
    Signal out(length + samplesOf(0.6), 0.0f);
    mixInto(out, partial(1400.0, 0.22, 1.2), 0, 1.0f);
    mixInto(out, partial(1400.0, 0.18, 1.0), samplesOf(0.42), 0.3f);
    return finish(loopFold(out, length), kPeak, true);
}

std::vector<std::int16_t> bowling() {
    const std::size_t length = samplesOf(1.0);
    const std::size_t fade = samplesOf(0.15);
    Signal out(length + fade);
    Noise noise(141);
    LowPass roll, roll2;
    Oscillator drone;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The sway moves between 0.5 and 1.0. Its 3 Hz and the drone's 60 Hz both complete whole
        // cycles in the 1.0 s loop, so the two sides of the crossfade are in step; a fractional
        // rate would break that.
        const double sway = 0.75 + 0.25 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
        out[i] = (roll2.process(roll.process(noise.next(), 160.0), 160.0) * 4.0f +
                  drone.sine(60.0) * 0.25f) *
                 float(sway);
    }
    return finish(loopCrossfade(out, length, fade), kPeak, true);
}

std::vector<std::int16_t> forceField() {
    const std::size_t length = samplesOf(1.0);
    const std::size_t fade = samplesOf(0.1);
    Signal out(length + fade);
    Oscillator hum, beat;
    Noise noise(151);
    BandPass fizz;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double pulse = 0.8 + 0.2 * std::sin(2.0 * std::numbers::pi * 6.0 * t);
        // The saws at 110 and 113 Hz beat three times a second. The beat, the 6 Hz pulse and both
        // tones fit the 1.0 s loop in whole cycles, so new pitches should be whole numbers of Hz
        // too.
        out[i] = (hum.saw(110.0, 12) + beat.saw(113.0, 8) * 0.6f) * float(pulse) +
                 fizz.process(noise.next(), 3500.0, 2.0) * 0.15f;
    }
    return finish(loopCrossfade(out, length, fade), kPeak * 0.8, true);
}

std::vector<std::int16_t> fireStart() {
    const double length = 0.8;
    Signal out(samplesOf(length));
    Noise noise(161);
    BandPass band;
    Oscillator foomp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The band climbs from 300 to 3000 Hz in 0.35 s, passing 1650 Hz halfway, and the min then
        // holds it there for the rest of the sound.
        const double centre = 300.0 + 2700.0 * std::min(1.0, t / 0.35);
        out[i] = band.process(noise.next(), centre, 0.9) * float(attackDecay(t, 0.12, 0.25)) +
                 foomp.sine(80.0 + 60.0 * decay(t, 0.1)) * 0.7f * float(attackDecay(t, 0.02, 0.12));
    }
    Noise pops(162);
    for (int k = 0; k < 10; ++k) {
        const double at = pops.uniform(0.15, 0.7);
        mixInto(out, strike(500 + k, pops.uniform(1500.0, 4000.0), 0.003, {}, 0.01, 0.02),
                samplesOf(at), 0.4f);
    }
    out.resize(samplesOf(length));
    return finish(out, kPeak, false);
}

Signal sweep(double from, double to, double seconds) {
    Signal out(samplesOf(seconds));
    Oscillator osc;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The pitch moves by equal ratios in equal times: from 300 to 1200 Hz it is at 600 Hz
        // halfway, one octave on. Both ends must be above 0 and seconds must not be 0. The second
        // factor adds a fast vibrato of 3 percent.
        const double f = from * std::pow(to / from, t / seconds) *
                         (1.0 + 0.03 * std::sin(2.0 * std::numbers::pi * 18.0 * t));
        out[i] = osc.square(f) * float(attackDecay(t, 0.01, seconds * 0.8));
    }
    return out;
}

std::vector<std::int16_t> grow() {
    return finish(sweep(300.0, 1200.0, 0.6), kPeak, false);
}
// The same two pitches as grow in reverse order, so the pair is heard as opposites.
std::vector<std::int16_t> shrink() {
    return finish(sweep(1200.0, 300.0, 0.6), kPeak, false);
}

std::vector<std::int16_t> reload() {
    Signal out(samplesOf(0.55), 0.0f);
    mixInto(out, strike(171, 4000.0, 0.003, {3200.0, 4700.0}, 0.01, 0.05), 0, 0.8f);
    Noise noise(172);
    BandPass slide;
    for (std::size_t i = samplesOf(0.06); i < samplesOf(0.26); ++i) {
        // Time is counted from the start of the slide, so both the rising band and the half-sine
        // swell run over its 0.2 s and the swell is silent at each end.
        const double t = timeOf(i) - 0.06;
        out[i] += slide.process(noise.next(), 2500.0 + 1500.0 * t / 0.2, 2.0) * 0.5f *
                  float(std::sin(std::numbers::pi * t / 0.2));
    }
    // The closing clunk follows a pause of 0.04 s. Its 200 Hz mode adds weight but stands last in
    // the list, so it is the quietest of the three.
    mixInto(out, strike(173, 2500.0, 0.004, {1800.0, 2900.0, 200.0}, 0.03, 0.2), samplesOf(0.3),
            1.0f);
    out.resize(samplesOf(0.55));
    return finish(out, kPeak, false);
}

} // namespace

const std::vector<EffectRecipe>& effectRecipes() {
    // Each row holds a name, a description, the loop flag and the builder. The flag must agree
    // with the one that the builder passes to finish; a new loop also needs its ends joined.
    static const std::vector<EffectRecipe> recipes = {
        {"click", "a UI button press", false, click},
        {"keyPress1", "typing a key (first of two)", false, keyPress1},
        {"keyPress2", "typing a key (second of two)", false, keyPress2},
        {"explode", "a plain block breaking", false, explode},
        {"thud", "the ball hitting a block without breaking it", false, thud},
        {"whoosh", "a panel or page sliding", false, whoosh},
        {"shoot", "a weapon shot", false, shoot},
        {"powerup_appear", "a power-up capsule appearing", false, powerupAppear},
        {"powerup_pickup", "catching a capsule", false, powerupPickup},
        {"boing", "a bumper kick", false, boing},
        {"smashglass", "a glass block breaking", false, smashGlass},
        {"siren", "a warning question", false, siren},
        {"wood_snap2", "a wooden block breaking", false, woodSnap},
        {"puck_hit", "the ball hitting the bat", false, puckHit},
        {"crack_wood", "wood cracking", false, crackWood},
        {"door", "a hut door opening", false, door},
        {"fireCrackle", "a fire ball burning (loop)", true, fireCrackle},
        {"rollerCoaster", "a ball riding a hut path (loop)", true, rollerCoaster},
        {"sonar", "a homing ball seeking (loop)", true, sonar},
        {"bowling", "a big ball rolling (loop)", true, bowling},
        {"forcefield", "the shield humming (loop)", true, forceField},
        {"firestart", "the fire ball power-up", false, fireStart},
        {"grow", "a grow power-up", false, grow},
        {"shrink", "a shrink power-up", false, shrink},
        {"reload", "a weapon power-up", false, reload},
    };
    return recipes;
}
