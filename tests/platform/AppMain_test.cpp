#include <string>

#include <gtest/gtest.h>

#include "os/window/WebLink.h"
#include "platform/AppMain.h"

namespace {

TEST(RendererChoice, FollowsTheWholeCommandLine) {
    struct Row {
        const char* commandLine;
        bool direct3DStarts;
        RendererPath path;
    };
    const Row rows[] = {
        {"", true, RendererPath::Direct3D},
        {"", false, RendererPath::OpenGL},
        {"-opengl", true, RendererPath::OpenGL},
        {"-OpenGL", true, RendererPath::OpenGL},
        {"-forcegl", true, RendererPath::OpenGL},
        {"-FORCEGL", false, RendererPath::OpenGL},
        {"-opengl x", true, RendererPath::Direct3D},
        {"-opengl x", false, RendererPath::OpenGL},
        {" -opengl", true, RendererPath::Direct3D},
        {"-dx", true, RendererPath::Direct3D},
        {"-dx", false, RendererPath::Direct3DOnlyError},
        {"-FORCEDX", false, RendererPath::Direct3DOnlyError},
        {"-forcedx", true, RendererPath::Direct3D},
        {"-dx -opengl", false, RendererPath::OpenGL},
        {"-dxx", false, RendererPath::OpenGL},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(chooseRendererPath(row.commandLine, row.direct3DStarts), row.path)
            << '"' << row.commandLine << "\" direct3D " << row.direct3DStarts;
    }
}

TEST(ForcedFullScreen, SmallOrShallowDesktopsForbidAWindow) {
    struct Row {
        int w;
        int h;
        int bits;
        bool forced;
    };
    const Row rows[] = {
        {800, 600, 32, true},   {801, 601, 32, false}, {1024, 768, 8, true},
        {1280, 1024, 24, false}, {1280, 600, 32, true}, {800, 1024, 32, true},
        {1024, 768, 16, false},  {1024, 768, 15, true}, {640, 480, 32, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(desktopForcesFullScreen(row.w, row.h, row.bits), row.forced)
            << row.w << "x" << row.h << "x" << row.bits;
    }
}

TEST(ColorDepthSetting, MapsOneAndZeroAndKeepsOtherDepths) {
    EXPECT_EQ(colorDepthFromSetting(1), 32);
    EXPECT_EQ(colorDepthFromSetting(0), 16);
    EXPECT_EQ(colorDepthFromSetting(24), 24);
    EXPECT_EQ(colorDepthFromSetting(16), 16);
}

TEST(WebLinkCheck, OpensOnlyPlainWebAddresses) {
    struct Row {
        std::string link;
        bool openable;
    };
    const Row rows[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c&d=e#f", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"hTtP://x", true},
        {"https://", false},
        {"http:/example.org", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"-e http://example.org", false},
        {"javascript:alert(1)", false},
        {" https://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {std::string("https://example.org/\0x", 22), false},
        {"https://example.org/\x7f", false},
        {"https://example.org/caf\xc3\xa9", true},
        {"", false},
        {"https://" + std::string(os::kMaxWebLinkBytes - 8, 'a'), true},
        {"https://" + std::string(os::kMaxWebLinkBytes - 7, 'a'), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(os::isOpenableWebLink(row.link), row.openable) << row.link.substr(0, 40);
    }
}

TEST(WebLinkCheck, RefusedLinksNeverReachTheLauncher) {
    std::vector<std::string> launched;
    os::setWebLinkLauncherForTest([&](const std::string& link) {
        launched.push_back(link);
        return true;
    });
    EXPECT_FALSE(os::openWebLink("file:///etc/passwd"));
    EXPECT_FALSE(os::openWebLink("xterm"));
    EXPECT_TRUE(os::openWebLink("https://example.org/"));
    os::setWebLinkLauncherForTest({});
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "https://example.org/");
}

TEST(MainMapping, NormalRunExitsZeroAndTheTailIsJoined) {
    EXPECT_EQ(exitStatusFromAppMain(1, false), 0);
    EXPECT_EQ(exitStatusFromAppMain(0, false), 1);
    // A failed asset load is reported after a normal shut-down, and is no success either.
    EXPECT_EQ(exitStatusFromAppMain(1, true), 1);
    EXPECT_EQ(exitStatusFromAppMain(0, true), 1);
    const char* argv[] = {"tumblewisp", "-dx", "extra"};
    EXPECT_EQ(commandLineTail(3, argv), "-dx extra");
    EXPECT_EQ(commandLineTail(1, argv), "");
}

} // namespace
