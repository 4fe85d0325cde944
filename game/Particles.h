#pragma once

#include "core/Math.h"

#include <cstdint>
#include <vector>

class BitmapFont;
class Texture;

// One particle of the play field's particle lists: block debris, rings, streaks, smoke, fire and
// trail sprites share this record; each list's kind decides which fields its motion and drawing
// use.
struct Particle {
    Vec3 position;
    Vec3 velocity; // units per second
    ColorRGBA colour = 0xFFFFFFFFu;
    float size = 1.0f;  // half the side of its quad; debris also bounces at this height
    float life = 1.0f;  // seconds left
    float delay = 0.0f; // seconds before it starts to move, fade and show
    float drag = 0.0f;  // per second (sprites)
    float lifeTotal = 1.0f; // the life given when added
    float spinX = 0.0f;     // debris animation phases
    float spinZ = 0.0f;
};

// How a list's particles move and are drawn.
enum class ParticleKind : std::uint8_t {
    Debris, // gravity 5, floor bounce x -0.7, walls at x -8 and 8 and z 8; 8 x 4 picture cells
    Ring,   // straight line; a growing square that fades in and out
    Streak, // straight line; a flat strip stretching along +z
    Sprite, // drag; 4 x 4 animation frames
};

// A fixed-capacity particle list. Adding to a full list drops the particle; removal moves the
// last particle into the freed slot. Nothing is allocated after construction.
class ParticleList {
public:
    // blendMode is the sprite lists' blend mode (8 keeps the mode in force).
    ParticleList(int capacity, int blendMode);

    // Copies p in with lifeTotal = life and both spins 0; false (and nothing added) when the
    // list is full.
    bool add(const Particle& p);
    // Removes particle i by moving the last one into its place.
    void removeAt(int i);
    void clear() { m_count = 0; }

    int count() const { return m_count; }
    int capacity() const { return int(m_items.size()); }
    int blendMode() const { return m_blendMode; }
    Particle& at(int i) { return m_items[std::size_t(i)]; }
    const Particle& at(int i) const { return m_items[std::size_t(i)]; }

private:
    std::vector<Particle> m_items;
    int m_count = 0;
    int m_blendMode;
};

// One step of dt seconds for every particle of the list by its kind. A particle with a delay
// only counts the delay down; one whose life reaches 0 is removed (the last particle takes its
// place and is processed in the same step).
void updateParticles(ParticleList& list, ParticleKind kind, float dt);
// Draws the list's particles with the current renderer as textured quads facing the current
// camera (gCameraStack); particles still waiting on their delay are skipped. Debris sets the
// locked alpha blend, rings and streaks the locked additive blend without culling (cull mode 2
// after), sprites the list's blend mode; the lock is released (mode 8) after. Debris writes its
// faded alpha back into the entries. Nothing without a renderer or a camera.
void drawParticles(ParticleList& list, ParticleKind kind, Texture* texture);

// A floating score number.
struct ScorePopup {
    std::int32_t value = 0;
    ColorRGBA colour = 0xFFFFFFFFu;
    Vec3 position;
    Vec3 velocity;
    float scale = 0.03f;
    float life = 3.0f;      // seconds
    float delay = 0.0f;     // seconds before it moves and shows
    // Filled by ScorePopupList::add:
    char16_t text[16] = {}; // value with thousands commas, terminated
    float phase = 0.0f;     // wobble phase 0..1
    float halfWidth = 0.0f; // half the text's width in the pop-up font at scale
    float lifeTotal = 3.0f;
};

// A fixed-capacity list of score pop-ups with the same full-list and removal rules.
class ScorePopupList {
public:
    explicit ScorePopupList(int capacity);

    // Copies the pop-up in, formats its text, measures its half width in the pop-up font
    // (0 without one), draws a random wobble phase (from the drawing's own generator) and sets
    // lifeTotal = life; false when full.
    bool add(const ScorePopup& popup);
    void removeAt(int i);
    void clear() { m_count = 0; }

    int count() const { return m_count; }
    int capacity() const { return int(m_items.size()); }
    ScorePopup& at(int i) { return m_items[std::size_t(i)]; }
    const ScorePopup& at(int i) const { return m_items[std::size_t(i)]; }

private:
    std::vector<ScorePopup> m_items;
    int m_count = 0;
};

// life -= dt (removed at 0 or below), position += velocity x dt, phase += dt wrapped into 0..1;
// pop-ups with a delay only count it down.
void updateScorePopups(ScorePopupList& list, float dt);
// Draws each pop-up's text in 3D facing the camera with the pop-up font, additive and locked
// (released after), its alpha fading over the second half of its life (stored back) and
// wobbling sideways. Nothing without a renderer, a camera or a font.
void drawScorePopups(ScorePopupList& list);
// The font of the pop-ups (UI font 3), set by the game shell; not owned; null for none.
void setScorePopupFont(const BitmapFont* font);
const BitmapFont* scorePopupFont();
