/*
 * Pins the capacity, conversion, comparison and ownership rules of the narrow and wide strings.
 * Each test builds its own objects, so tests share no state. Within a test the steps build on one
 * another, since capacity depends on what the string held before.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <string>

TEST(String, CapacityRules) {
    String s;
    EXPECT_EQ(s.capacity(), 128);
    EXPECT_EQ(s.length(), 0);

    // Growth is exact: 200 characters and a terminator make 201. The shorter text assigned next
    // does not shrink it.
    s.assign(std::string(200, 'x').c_str());
    EXPECT_EQ(s.capacity(), 201);
    s.assign("0123456789");
    EXPECT_EQ(s.capacity(), 201);
    EXPECT_STREQ(s.c_str(), "0123456789");

    String t;
    // With the terminator, 127 characters just fill the initial 128, so one more forces growth.
    t.append(std::string(127, 'y').c_str());
    EXPECT_EQ(t.capacity(), 128);
    t.append("z");
    EXPECT_EQ(t.capacity(), 129);
    EXPECT_EQ(t.length(), 128);
    t.append(nullptr);
    EXPECT_EQ(t.length(), 128);

    const String fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.capacity(), 128);
    EXPECT_STREQ(fromNull.c_str(), "");
    const String exact("abc");
    EXPECT_EQ(exact.capacity(), 4);

    s.assign(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.c_str(), "");
}

TEST(String, ByteWiseConversions) {
    // Narrowing keeps the low byte, so 0x0141 becomes 0x41.
    const char16_t wide[] = {0x0141, 0x00e9, 0};
    const String narrow(wide);
    EXPECT_EQ(static_cast<unsigned char>(narrow.c_str()[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(narrow.c_str()[1]), 0xe9);

    const char bytes[] = {0x41, char(0xe9), 0};
    const WideString w(bytes);
    EXPECT_EQ(w.length(), 2);
    EXPECT_EQ(w.c_str()[0], 0x0041);
    // The byte is widened as unsigned; sign extension would give 0xffe9.
    EXPECT_EQ(w.c_str()[1], 0x00e9);
}

TEST(String, CaseInsensitiveComparisonFoldsAsciiOnly) {
    EXPECT_EQ(String("FullScreen").compareNoCase("fullscreen"), 0);
    EXPECT_LT(String("a.plb").compareNoCase("B.plb"), 0);
    // These are the two cases of one Latin-1 letter and must stay different.
    EXPECT_NE(compareNoCase("\xc9", "\xe9"), 0);
    EXPECT_EQ(WideString(u"Music").compareNoCase(u"MUSIC"), 0);
}

TEST(String, CopiesAndMovesOwnTheirText) {
    String a("hello");
    String b = a;
    b.append(" world");
    EXPECT_STREQ(a.c_str(), "hello");
    String c = std::move(b);
    EXPECT_STREQ(c.c_str(), "hello world");
    // A moved-from string reads as empty and can be assigned again.
    EXPECT_STREQ(b.c_str(), "");
    b = c;
    EXPECT_STREQ(b.c_str(), "hello world");

    WideString w(u"x");
    WideString v = w;
    v.append(u"y");
    EXPECT_EQ(w.view(), u"x");
    EXPECT_EQ(v.view(), u"xy");
}

TEST(String, BufferReservesForWritingInPlace) {
    String s;
    char* p = s.buffer(300);
    EXPECT_GE(s.capacity(), 300);
    std::snprintf(p, 300, "%s", "written");
    EXPECT_STREQ(s.c_str(), "written");
}
