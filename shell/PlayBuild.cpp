/*
 * Connects the game code to the shell by installing adapters, resources and callbacks for play,
 * and takes them out again. The adapter classes forward the game's calls to the shell's
 * statistics, screens, sounds and UI animations. One PlayParts object owns them along with the
 * hull catalogue and the host, while the game side is given plain pointers to them. buildPlay
 * therefore creates the parts before it installs the seams, and releasePlay withdraws every such
 * pointer before it destroys the parts. The play field and the play screen are held by globals
 * instead and deleted explicitly.
 */
#include "shell/PlayBuild.h"

#include <utility>

#include "assets/ui/UiIds.h"
#include "game/EffectDrawing.h"
#include "game/Hud.h"
#include "game/Particles.h"
#include "game/PlayCamera.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/PlayScreen.h"
#include "game/PlayState.h"
#include "game/PowerUp.h"
#include "game/Sky.h"
#include "level/Level.h"
#include "level/draw/BlockCatalogue.h"
#include "level/draw/HutDrawing.h"
#include "platform/GameLoop.h"
#include "render/Texture.h"
#include "scene/RenderMaterial.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSound.h"
#include "shell/PlayStats.h"
#include "shell/ProfileList.h"
#include "shell/ShellPlayHost.h"
#include "ui/UiAnimation.h"
#include "ui/UiResources.h"

namespace {

// The name texts have consecutive ids in power-up type order: type n uses this id plus n.
constexpr int kFirstPowerUpName = uiid::text::kPowerUpMultiBall;
constexpr int kHudIconSheet = uiid::image::kPowerUpIcons;
constexpr int kCountFont = uiid::font::kTooltip;
constexpr int kBannerFont = uiid::font::kHighlight;
constexpr int kPopupFont = uiid::font::kTooltip;

// The play records: score, lives and statistics of shell/PlayStats.h; the level clock is the
// level's play time, which the play screen counts while the level runs.
class ShellPlayRecords final : public PlayRecords {
public:
    // The leading :: picks the global function. Without it the method would find its own name and
    // call itself without end, and the same holds for the other forwarding methods.
    void addScore(std::int32_t points) override { ::addScore(points); }
    std::int32_t score() const override { return gPlayStats.game.score; }
    std::int32_t lives() const override { return currentLives(); }
    void setLives(std::int32_t lives) override { ::setLives(lives); }
    void countBlockDestroyed(std::int32_t n) override { ::countBlockDestroyed(n); }
    void countCapsulesCaught(std::int32_t n) override { ::countCapsulesCaught(n); }
    void countNewBall() override { ::countNewBall(1); }
    void addBallDistance(float d) override { ::addBallDistance(d); }
    void addFreeBallDistance(float d) override { ::addFreeBallDistance(d); }
    void addBatDistance(float d) override { ::addBatDistance(d); }
    float levelSeconds() const override { return gPlayStats.level.playTime; }
    // The editor's player earns none (it keeps no game).
    std::int32_t extraLivesEarned() const override {
        const Profile* const player = gProfileList.current();
        return player != nullptr && !player->isEditorProfile() ? player->extraLives : 0;
    }
    void countExtraLifeEarned() override {
        Profile* const player = gProfileList.current();
        // The same test as in extraLivesEarned, so a count is never stored in a profile that
        // reports 0.
        if (player != nullptr && !player->isEditorProfile()) {
            ++player->extraLives;
        }
    }
};

class ShellPlayScreens final : public PlayScreens {
public:
    int requestedScreenId() const override { return ::requestedScreenId(); }
    void switchScreen(int screenId) override { ::switchScreen(screenId); }
};

class ShellPlaySounds final : public PlaySounds {
public:
    void playSound(GameSound sound, bool loop, float volume, float pitch) override {
        ::playSound(sampleOf(sound), loop, volume, pitch);
    }

private:
    static SoundSample* sampleOf(GameSound sound) {
        switch (sound) {
        case GameSound::PowerUpAppear:
            return gSfxPowerUpAppear;
        case GameSound::PowerUpPickup:
            return gSfxPowerUpPickup;
        case GameSound::Explode:
            return gSfxExplode;
        case GameSound::SmashGlass:
            return gSfxSmashGlass;
        case GameSound::WoodSnap:
            return gSfxWoodSnap;
        case GameSound::Shoot:
            return gSfxShoot;
        case GameSound::Boing:
            return gSfxBoing;
        case GameSound::PuckHit:
            return gSfxPuckHit;
        case GameSound::Thud:
            return gSfxThud;
        case GameSound::Whoosh:
            return gSfxWhoosh;
        case GameSound::Door:
            return gSfxDoor;
        case GameSound::FireStart:
            // This sound and the three below have no effect sample of their own and borrow the
            // sound of a power-up, indexed by its type.
            return gPowerUpSounds[kFireBall];
        case GameSound::Grow:
            return gPowerUpSounds[kBigBall];
        case GameSound::Shrink:
            return gPowerUpSounds[kSmallBall];
        case GameSound::Reload:
            return gPowerUpSounds[kLasers];
        }
        // Reached only by a value that none of the cases names, which has no sample.
        return nullptr;
    }
};

class ShellPlayUi final : public PlayUi {
public:
    void playUiAnimation(int n) override {
        if (gUiAnimations != nullptr && gUiResources != nullptr) {
            gUiAnimations->playNow(gUiResources->animations.get(n));
        }
    }
};

// The play field's drawing, its spinning blocks and bumper pulses on the millisecond clock.
class ClockedPlayDrawing final : public PlayDrawing {
public:
    void drawSolid(const PlayField& field) override {
        // Only this pass updates the clock. The other passes leave it alone, so they work with the
        // time of the latest drawSolid.
        m_drawing.clockMs = msClock();
        m_drawing.drawSolid(field);
    }
    void drawShadows(const PlayField& field) override { m_drawing.drawShadows(field); }
    void drawEffects(const PlayField& field) override { m_drawing.drawEffects(field); }
    void drawFaceLines(const PlayField& field) override { m_drawing.drawFaceLines(field); }
    void buildHutVisuals(Hut& hut) override { m_drawing.buildHutVisuals(hut); }

private:
    GamePlayDrawing m_drawing;
};

// Owns what the installed seams and catalogue pointer refer to, so it has to outlive them. Members
// are destroyed in reverse order, the host before the catalogue.
struct PlayParts {
    std::unique_ptr<HullCatalogue> catalogue;
    std::unique_ptr<ShellPlayHost> host;
    ShellPlayRecords records;
    ShellPlayScreens screens;
    ShellPlaySounds sounds;
    ShellPlayUi ui;
    GamePlayEffects effects;
    ClockedPlayDrawing drawing;
};
std::unique_ptr<PlayParts> sParts;

// Passes null through, so a texture that was not loaded becomes a null entry in the resources.
Texture* textureOf(const ModelTexture* texture) {
    return texture != nullptr ? texture->texture() : nullptr;
}

// The hut model shows the world of the player, or without one (or for the editor's player)
// the world of the level's theme.
void applyHutTexture() {
    const Profile* const player = gProfileList.current();
    int bank = 0;
    if (player != nullptr && !player->isEditorProfile()) {
        // A real player's current world wins over the level's theme, even when the level belongs
        // to another world.
        bank = player->currBank;
    } else {
        // Without a current level the theme is given as -1. The result is range-checked below
        // before it is used as an index.
        bank = themeWorldBank(gCurrentLevel != nullptr ? int(gCurrentLevel->theme) : -1);
    }
    // A bank outside the table or one without a texture leaves the hut model's present texture in
    // place.
    if (bank >= 0 && bank < kWorldBankCount && gHutTextures[bank] != nullptr) {
        setHutModelTexture(gHutTextures[bank]);
    }
}

void installDrawResources() {
    PlayDrawResources draw;
    draw.debris = textureOf(gEffectTextures[kEffectDebris]);
    draw.explode = textureOf(gEffectTextures[kEffectExplode]);
    draw.laserRing = textureOf(gEffectTextures[kEffectLaserRing]);
    draw.rainbow = textureOf(gEffectTextures[kEffectRainbow]);
    draw.shadowRound = textureOf(gShadowTextures[0]);
    draw.shadowSquare = textureOf(gShadowTextures[1]);
    draw.shadowTriangle = textureOf(gShadowTextures[2]);
    draw.ballModel = gBallModel;
    draw.ballMaterial = gBallMaterial;
    for (int slot = 0; slot < kBallTextureCount; ++slot) {
        draw.ballTextures[slot] = gBallTextures[slot];
    }
    draw.envMapper = gEnvMapper;
    draw.carModel = gCarModel;
    draw.batModel = gBatModel;
    draw.driverModel = gBlokeModel;
    draw.laserMount = gLaserMount;
    draw.gunMount = gGunMount;
    draw.missileMount = gMissileMount;
    draw.cartModel = gCartModel;
    draw.missileModel = gMissileModel;
    draw.bulletModel = gBulletModel;
    for (int type = 0; type < kPowerUpTypeCount; ++type) {
        draw.capsuleModels[type] = gCapsuleModels[type];
    }
    setPlayDrawResources(draw);

    HutResources huts;
    huts.hutModel = gHutModel;
    huts.hoopModel = gHoopModel;
    huts.doorClip = gHutDoorClip;
    huts.railTexture = gEnv1Texture;
    huts.slatTexture = gEffectTextures[kEffectSlats];
    // The huts share the square shadow that the play drawing uses.
    huts.shadowTexture = textureOf(gShadowTextures[1]);
    setHutResources(huts);

    HudResources hud;
    // Without UI resources the HUD is given default-constructed resources and the score pop-up
    // font is not set here.
    if (gUiResources != nullptr) {
        hud.iconSheet = gUiResources->images.get(kHudIconSheet);
        hud.countFont = gUiResources->fonts.get(kCountFont);
        hud.bannerFont = gUiResources->fonts.get(kBannerFont);
        setScorePopupFont(gUiResources->fonts.get(kPopupFont));
    }
    setHudResources(hud);
}

void installNamesAndBackdrop() {
    const char16_t* names[kPowerUpTypeCount] = {};
    // The array starts out all null, so without UI resources the loop ends at once and every name
    // is handed over as null.
    for (int type = 0; type < kPowerUpTypeCount && gUiResources != nullptr; ++type) {
        names[type] = gUiResources->strings.get(kFirstPowerUpName + type);
    }
    initPowerUpNames(names);
    // Backdrop modes 1..6 show the exports 0x512, 0x513, 0x511, 0x514, 0x515 and 0x516.
    SceneNode* const backdrops[6] = {gSkyModels[2], gSkyModels[3], gSkyModels[1],
                                     gSkyModels[4], gSkyModels[5], gSkyModels[6]};
    // The order is that of the modes, not of the sky models: mode 3 is the third entry and so
    // shows gSkyModels[1]. Model 0 is passed separately.
    setBackdropModels(gSkyModels[0], backdrops);
    // Follows setBackdropModels so that the backdrop is initialised with the models already in
    // place.
    initBackdrop();
    for (int i = 0; i < kCameraPathCount; ++i) {
        gPlayCameraPaths[i] = gCameraPaths[i];
    }
}

} // namespace

std::unique_ptr<HullCatalogue> makePlayCatalogue(const BlockCatalogue& catalogue) {
    auto play = std::make_unique<HullCatalogue>();
    // Each hull source becomes one block type, made from its mesh and hull triangles together with
    // its size class and shape code.
    for (const BlockHullSource& source : catalogue.hullSources()) {
        play->addBlockType(source.id, source.sizeClass, source.shapeCode, source.meshTriangles,
                           source.hullTriangles, source.radialNormals);
    }
    for (int i = 0; i < catalogue.materialCount(); ++i) {
        const BlockMaterial& m = catalogue.materialAt(i);
        PlayBlockMaterial material;
        // Material ids are narrowed to 16 bits, so an id above 65535 would collide with a lower
        // one.
        material.id = std::uint16_t(m.id);
        material.breakable = m.breakable;
        material.materialKind = m.materialKind;
        for (int k = 0; k < 8; ++k) {
            material.sampleTexels[k] = m.sampleTexels[k];
        }
        play->addMaterial(material);
    }
    return play;
}

void buildPlay() {
    // Makes a repeated build start from nothing; on the first call this returns at once.
    releasePlay();
    sParts = std::make_unique<PlayParts>();
    PlayParts& parts = *sParts;
    gPlayField = new PlayField;
    if (gBlockCatalogue != nullptr) {
        parts.catalogue = makePlayCatalogue(*gBlockCatalogue);
        // The game gets a bare pointer while parts keeps the ownership, so releasePlay must reset
        // this pointer before the parts go.
        setPlayCatalogue(parts.catalogue.get());
    }
    installDrawResources();
    installNamesAndBackdrop();
    // The present services are read, one entry is changed and the whole is written back, which
    // keeps the other services as they were.
    LevelServices services = levelServices();
    services.applyThemeHutTexture = applyHutTexture;
    setLevelServices(services);

    // The screen is constructed with the host's address, so the host must exist first and be
    // destroyed after the screen.
    parts.host = std::make_unique<ShellPlayHost>();
    auto* const screen = new PlayScreen(parts.host.get());
    gPlayScreen = screen;
    PlaySeams seams;
    seams.records = &parts.records;
    seams.screens = &parts.screens;
    seams.sounds = &parts.sounds;
    seams.ui = &parts.ui;
    seams.effects = &parts.effects;
    seams.powerUps = &gamePowerUps();
    seams.drawing = &parts.drawing;
    // This seam belongs to the screen itself, which is why the seams can only be completed after
    // the screen has been created.
    seams.shell = &screen->shellSeam();
    setPlaySeams(seams);
}

void releasePlay() {
    // sParts doubles as the mark that play is built, which makes a second release harmless.
    if (!sParts) {
        return;
    }
    // The screen goes first, while its host and the seams still exist. exchange sets the global to
    // null before the destructor runs, and deleting null does nothing if the screen is already
    // gone.
    delete std::exchange(gPlayScreen, nullptr);
    setCurrentLevel(nullptr);
    if (gPlayField != nullptr) {
        // Clearing comes before the delete, so gPlayField still points to a live field while its
        // contents are removed.
        gPlayField->clear();
        delete std::exchange(gPlayField, nullptr);
    }
    // From here on default or null values replace the installed pointers, so that none is left
    // referring to the parts destroyed at the end.
    setPlaySeams(PlaySeams{});
    setPlayCatalogue(nullptr);
    setPlayDrawResources(PlayDrawResources{});
    clearHutResources();
    setHudResources(HudResources{});
    setScorePopupFont(nullptr);
    initPowerUpNames(nullptr);
    // The loop variable is a reference to the pointer, so the assignment changes the global array
    // itself.
    for (const CameraPath*& path : gPlayCameraPaths) {
        path = nullptr;
    }
    LevelServices services = levelServices();
    services.applyThemeHutTexture = nullptr;
    setLevelServices(services);
    // Must stay last: the seams and the catalogue pointer refer to objects in here until the calls
    // above withdraw them.
    sParts.reset();
}

ShellPlayHost* shellPlayHost() {
    return sParts ? sParts->host.get() : nullptr;
}
