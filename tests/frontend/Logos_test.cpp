#include <cstdio>
#include <vector>

#include "assets/ui/UiIds.h"
#include "core/PixelImage.h"
#include "platform/AppMain.h"
#include "platform/AppSettings.h"
#include "render/Texture.h"
#include "shell/BuildAfterLoading.h"
#include "shell/FrontEndScreen.h"
#include "shell/SwingingImage.h"
#include "tests/frontend/FrontEndFixture.h"
#include "ui/UiElements.h"

namespace {

class LogosTest : public FrontEndTest {
public:
    ~LogosTest() override {
        gShowLink = 0;
        gILink.assign("");
        gVisitURL.assign("");
        setWebLink(nullptr);
    }

    // A w x h PNG of one colour in the start folder.
    void writePicture(const char* name, int w, int h) {
        std::FILE* const file = std::fopen((startFolder() + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0xFF80C0FFu);
        EXPECT_GT(savePngFile(file, w, h, pixels.data()), 0);
        std::fclose(file);
    }

    UiImage* image(int id) const {
        return static_cast<UiImage*>(gUiResources->trees.findElement(id));
    }
};

// The start-up logo and the link logo take the places of UI images 20 and 21: their elements
// take the pictures' sizes, every element that showed an old image shows the new one (the
// swinging title too), and the old images stay alive with the definition, where looks and
// actions may still point at them.
TEST_F(LogosTest, LoadedLogosReplaceTheirImagesAndKeepTheOldOnesAlive) {
    ASSERT_TRUE(resources);
    writePicture("logo.png", 96, 48);
    writePicture("link.png", 64, 16);
    gShowLink = 1;
    gILink.assign("link.png");
    Texture* const oldLogo = resources->images.get(uiid::image::kFrontLogo);
    Texture* const oldLink = resources->images.get(uiid::image::kFrontLink);
    ASSERT_NE(oldLogo, nullptr);
    ASSERT_NE(oldLink, nullptr);
    ASSERT_EQ(image(uiid::element::kSwingingTitle)->texture, oldLogo);

    buildTitleAndLogos();

    Texture* const logo = resources->images.get(uiid::image::kFrontLogo);
    Texture* const link = resources->images.get(uiid::image::kFrontLink);
    ASSERT_NE(logo, oldLogo);
    ASSERT_NE(link, oldLink);
    EXPECT_EQ(logo->width, 96u);
    EXPECT_EQ(link->height, 16u);
    UiImage* const logoMark = image(uiid::tree::kLogoMark);
    EXPECT_EQ(logoMark->texture, logo);
    EXPECT_EQ(logoMark->w, 96.0f);
    EXPECT_EQ(logoMark->h, 48.0f);
    UiImage* const linkLogo = image(uiid::tree::kLinkLogo);
    EXPECT_EQ(linkLogo->texture, link);
    EXPECT_NE(linkLogo->flags & kUiVisible, 0u);
    EXPECT_EQ(linkLogo->commandId, uiid::command::kOpenWebLink);
    // The title is the swinging picture now, and it shows the loaded logo.
    const UiElement* const title = gUiResources->trees.findElement(uiid::element::kSwingingTitle);
    ASSERT_EQ(title->typeId(), kUiTypeSwingingImage);
    EXPECT_EQ(static_cast<const UiImage*>(title)->texture, logo);
    EXPECT_EQ(static_cast<const SwingingImage*>(title)->pivotX, 128.0f);
    // The old pictures are still whole (the sanitizers see any use after free).
    EXPECT_EQ(oldLogo->width, 256u);
    EXPECT_EQ(oldLink->width, 128u);
}

// A missing logo, or a link picture named with a path, leaves the definition's own pictures.
TEST_F(LogosTest, MissingOrUnsafePicturesChangeNothing) {
    ASSERT_TRUE(resources);
    writePicture("elsewhere.png", 8, 8);
    gShowLink = 1;
    for (const char* name :
         {"../elsewhere.png", "/tmp/elsewhere.png", "sub/elsewhere.png", "missing.png"}) {
        SCOPED_TRACE(name);
        gILink.assign(name);
        Texture* const oldLink = resources->images.get(uiid::image::kFrontLink);
        Texture* const oldLogo = resources->images.get(uiid::image::kFrontLogo);
        buildTitleAndLogos();
        EXPECT_EQ(resources->images.get(uiid::image::kFrontLink), oldLink);
        EXPECT_EQ(resources->images.get(uiid::image::kFrontLogo), oldLogo);
        EXPECT_EQ(image(uiid::tree::kLinkLogo)->texture, oldLink);
    }
}

// With the link shown, the logo rises by the link's height once and the link stays centred
// below it, however many steps run; the link opens the stored address, and without one it has
// no command.
TEST_F(LogosTest, TheLinkIsPlacedOnceBelowTheLogoAndOpensTheStoredAddress) {
    writePicture("link.png", 64, 16);
    gShowLink = 1;
    gILink.assign("link.png");
    gVisitURL.assign("https://example.org/tumble");
    ASSERT_TRUE(build());
    buildTitleAndLogos();
    UiImage* const logo = image(uiid::tree::kLogoMark);
    UiImage* const link = image(uiid::tree::kLinkLogo);
    const float logoY = logo->y;
    for (int step = 0; step < 100; ++step) {
        screen().update(16);
    }
    EXPECT_EQ(logo->y, logoY - link->h);
    EXPECT_EQ(link->y, logo->y + logo->h);
    EXPECT_EQ(link->x + link->w * 0.5f, logo->x + logo->w * 0.5f);
    EXPECT_EQ(link->parent(), gUiRoot);

    screen().onCommand(uiid::command::kOpenWebLink);
    EXPECT_STREQ(gWebLink.c_str(), "https://example.org/tumble");

    setWebLink(nullptr);
    gVisitURL.assign("");
    screen().update(16);
    EXPECT_EQ(link->commandId, -1);
    screen().onCommand(uiid::command::kOpenWebLink);
    EXPECT_STREQ(gWebLink.c_str(), "");
}

} // namespace
