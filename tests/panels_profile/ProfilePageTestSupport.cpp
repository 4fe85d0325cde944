/*
 * Builds the setting that the profile page tests run in. The fixture's constructor clears the
 * page's globals, loads the built UI definition, points the UI globals at its own members, moves
 * the start directory to a temporary folder and fills the world banks. The widgets and the panel
 * come last, because they are made from the loaded trees and fonts. The destructor takes the
 * globals away again while the objects behind them still exist. FakeCar is separate: it installs
 * small scene trees and textures as the game's models, and a probe in them logs each draw.
 */
#include "tests/panels_profile/ProfilePageTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "os/files/Files.h"
#include "platform/InputState.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/MessageBox.h"
#include "shell/NameCharacters.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "ui/UiLabel.h"
#include "ui/UiWidgets.h"

namespace {

constexpr int kLevelsPerBank = 10;

// mkdtemp creates the folder and overwrites the six X's in place, so the pattern has to be a
// writable string that ends in them. The pointer it returns leads into that local string, and the
// return value copies the text out.
std::string makeTempFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data());
}

// Runs at both ends of a test: first to drop what an earlier test left, then to drop pointers into
// this fixture before its members are destroyed.
void resetPageGlobals() {
    gProfileList.freeAll();
    gDefaultProfileName.assign("");
    gSelectedProfileName.assign("");
    gShownProfile = nullptr;
    gLastShownProfile = nullptr;
    gItemSlide = ItemSlide{};
    gProfileRowsGroup = nullptr;
    gProfileNameEntry = nullptr;
    gUiFocusedEntry = nullptr;
    freeMessageAnswer();
    setProfilePanelHooks(ProfilePanelHooks{});
    // Bound by reference so that the table's own entries are cleared. Nothing is deleted here, as
    // the fixture's m_banks owns the sets.
    for (LevelSet*& bank : gWorldSets) {
        bank = nullptr;
    }
    gWorldLevelCount = 0;
}

// Draws record where the car stands and what it wears.
class CarProbe : public SceneNode {
public:
    explicit CarProbe(FakeCar& car) : m_car(car) {}
    void draw(std::uint32_t) override {
        // The probe is a direct child of the car node, so the world translation at this point is
        // the car's. Without a render state the origin is recorded.
        const Vec3 at = gCurrentRenderState ? gCurrentRenderState->world.translation : Vec3{};
        m_car.draws.push_back(FakeCar::Draw{
            at.x, at.y, at.z, m_car.skinMaterial->texture, m_car.helmetMaterial->texture,
            m_car.uniformMaterial->texture, m_car.helmetMaterial->animator != nullptr});
    }

private:
    FakeCar& m_car;
};

// Items keep the order of the list, and that order counts: the skin material is expected at item
// 1.
GeometryNode* geometryWith(std::initializer_list<RenderMaterial*> materials) {
    auto* const node = new GeometryNode;
    for (RenderMaterial* const m : materials) {
        node->addItem(m, nullptr);
    }
    return node;
}

} // namespace

void FrontEndRecorder::onCommand(int id) {
    // Recorded before the refill, so a command sent from within show() would come after this one
    // in ids.
    ids.push_back(id);
    if (id == uiid::command::kProfileRefill && gProfilePanel != nullptr) {
        gProfilePanel->show();
    }
}

ProfilePageTest::ProfilePageTest() {
    resetPageGlobals();
    std::ifstream in(TW_BINARY_DIR "/data/ui/ui.uie", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    // A file that can't be opened leaves bytes empty, which counts as not loaded without asking
    // the parser.
    const bool loaded = !bytes.empty() && resources.read(stream);
    EXPECT_TRUE(loaded) << "build the data target first";

    gUiResources = &resources;
    context.resources = &resources;
    context.scheduler = &scheduler;
    context.setHandler(&frontEnd);
    gUiContext = &context;
    gUiAnimations = &scheduler;
    gInput = std::make_unique<InputState>();
    startUiRoot(800, 600);

    startDir = makeTempFolder("tw-profile-page");
    std::filesystem::create_directory(startDir + "/profiles");
    // Read before it is replaced, so that the destructor can put it back.
    m_oldStart = os::startDirectory();
    os::setStartDirectory(startDir);

    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        m_banks[bank] = std::make_unique<LevelSet>();
        const std::u16string setName = u"World " + std::u16string(1, char16_t(u'0' + bank));
        m_banks[bank]->setName(setName.c_str());
        for (int slot = 0; slot < kLevelsPerBank; ++slot) {
            auto level = std::make_unique<Level>();
            // Bank 3, slot 7 gives "W3L7". Adding to the character '0' makes one digit, so this
            // holds only for numbers below ten.
            const std::u16string name{u'W', char16_t(u'0' + bank), u'L', char16_t(u'0' + slot)};
            level->setName(name.c_str());
            level->loaded = true;
            level->preview.width = 8;
            level->preview.height = 6;
            // One value for each of the 8 x 6 preview pixels, zeroed by make_unique.
            level->preview.pixels = std::make_unique<std::uint32_t[]>(48);
            m_banks[bank]->setLevelAt(slot, std::move(level));
        }
        // The global table only borrows the set.
        gWorldSets[bank] = m_banks[bank].get();
    }
    gWorldLevelCount = kWorldBankCount * kLevelsPerBank;

    // With no definition there are no trees to build on. The three widget pointers stay null,
    // which the tests check through panel before they use the page.
    if (!loaded) {
        return;
    }
    // The page as the game's build makes it.
    UiElement* const list = resources.trees.get(uiid::tree::kProfileRows);
    // The group's callback does nothing; tests pick a row by calling the panel's pickRow
    // themselves.
    rows = new UiOptionGroup(
        list, [](UiElement*, int) {}, 1);
    rows->clickToSelect = true;
    for (int id :
         {uiid::element::kProfileRow0, uiid::element::kProfileRow1, uiid::element::kProfileRow2}) {
        new UiOptionItem(find(id), rows, 0);
    }
    gProfileRowsGroup = rows;
    UiElement* const entryHost = find(uiid::element::kNameEntryBox);
    // Placed at the host's corner with the host's size, so the entry covers the whole box.
    entry = new UiTextEntry(0.0f, 0.0f, entryHost->w, entryHost->h,
                            resources.fonts.get(uiid::font::kHighlight), Profile::kMaxNameLength);
    entry->allowedChars = kNameCharacters;
    entryHost->addChild(entry);
    gProfileNameEntry = entry;
    panel = new ProfilePanel(*resources.trees.get(uiid::tree::kProfilePage));
}

ProfilePageTest::~ProfilePageTest() {
    // Goes first, while the banks, widgets and resources that the globals point to are still
    // alive; the members are destroyed only after this body.
    resetPageGlobals();
    scheduler.clear();
    stopUiRoot();
    gInput.reset();
    gUiAnimations = nullptr;
    gUiContext = nullptr;
    gUiResources = nullptr;
    os::setStartDirectory(m_oldStart);
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(startDir, ignored);
}

void ProfilePageTest::saveProfiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        Profile p(name.c_str());
        EXPECT_TRUE(p.save()) << name;
    }
    // Rescanning frees the profiles listed before, so pointers taken from the list earlier must
    // not be used after this call.
    gProfileList.rescan();
}

UiElement* ProfilePageTest::find(int id) const {
    return resources.findElement(id);
}

UiLabel* ProfilePageTest::label(int id) const {
    UiElement* const e = find(id);
    // The type is checked before the static_cast; a missing element or one of another type gives
    // null.
    const bool isLabel = e && (e->typeId() == kUiTypeLabel || e->typeId() == kUiTypeWaveLabel);
    return isLabel ? static_cast<UiLabel*>(e) : nullptr;
}

std::u16string ProfilePageTest::textOf(int id) const {
    const UiLabel* const l = label(id);
    return l ? std::u16string(l->text()) : std::u16string();
}

std::u16string ProfilePageTest::rowText(int k) const {
    static constexpr int kRows[3] = {uiid::element::kProfileRow0, uiid::element::kProfileRow1,
                                     uiid::element::kProfileRow2};
    const UiElement* const row = find(kRows[k]);
    // The row's text is its second child. k must be 0 to 2, and the row must have both children.
    const UiElement* const second = row->firstChild()->nextSibling();
    return std::u16string(static_cast<const UiLabel*>(second)->text());
}

bool ProfilePageTest::enabled(int id) const {
    const UiElement* const e = find(id);
    return e && (e->flags & kUiEnabled) != 0;
}

std::u16string ProfilePageTest::uiText(int n) const {
    const char16_t* const t = resources.strings.get(n);
    return t ? std::u16string(t) : std::u16string();
}

void ProfilePageTest::run(int ms) {
    // Both get the same time, so ten calls of run(100) move the page on by one second in ten
    // steps.
    scheduler.advance(ms);
    gUiRoot->update(ms);
}

bool ProfilePageTest::playing(int anim) const {
    return scheduler.isPlaying(resources.animations.get(anim));
}

std::u16string ProfilePageTest::messageTitle() const {
    return textOf(uiid::element::kMessageTitle);
}

std::u16string ProfilePageTest::messageText() const {
    return textOf(uiid::element::kMessageText);
}

std::string ProfilePageTest::profilesPath(const std::string& file) const {
    return startDir + "/profiles/" + file;
}

// The car holds the probe, the bat and the bloke, and the bloke holds a head and then the
// uniform's geometry. Child and item order is part of the structure, since the materials are found
// by position.
FakeCar::FakeCar() {
    skinMaterial = new RenderMaterial;
    helmetMaterial = new RenderMaterial;
    uniformMaterial = new RenderMaterial;

    auto* const car = new LocalTransformNode;
    m_car.reset(car);
    car->appendChild(new CarProbe(*this));
    auto* const bat = new LocalTransformNode;
    m_bat.reset(bat);
    // The plain material takes item 0, which puts the skin at item 1.
    bat->appendChild(geometryWith({new RenderMaterial, skinMaterial}));
    car->appendChild(bat);
    auto* const bloke = new LocalTransformNode;
    m_bloke.reset(bloke);
    auto* const head = new LocalTransformNode;
    head->appendChild(geometryWith({helmetMaterial}));
    bloke->appendChild(head);
    bloke->appendChild(geometryWith({uniformMaterial}));
    car->appendChild(bloke);
    gCarModel = car;
    gBatModel = bat;
    gBlokeModel = bloke;

    for (int i = 0; i < kCarSkinCount; ++i) {
        m_skins.emplace_back(new ModelTexture);
        gCarSkins[i] = m_skins.back().get();
    }
    for (int i = 0; i < kUniformTextureCount; ++i) {
        m_uniforms.emplace_back(new ModelTexture);
        gUniformTextures[i] = m_uniforms.back().get();
    }
    // Holds a reference of its own, which the destructor gives back.
    gEnvMapper = retainRef(new TexCoordEnvMapper);
}

FakeCar::~FakeCar() {
    gCarModel = nullptr;
    gBatModel = nullptr;
    gBlokeModel = nullptr;
    for (ModelTexture*& skin : gCarSkins) {
        skin = nullptr;
    }
    for (ModelTexture*& uniform : gUniformTextures) {
        uniform = nullptr;
    }
    releaseRef(gEnvMapper);
    // Flushed inside the body, while the Ref members still hold the nodes and textures.
    RenderQueue::flushFrame();
}
