// The programs keep all their text as GB2312: narrow literals written in the
// UTF-8 sources must come out as GB2312 bytes.
#include <gtest/gtest.h>

#include <cstring>

TEST(Charset, NarrowLiteralsAreGb2312) {
    const char* a = "啊";
    ASSERT_EQ(std::strlen(a), 2u);
    EXPECT_EQ(static_cast<unsigned char>(a[0]), 0xB0);
    EXPECT_EQ(static_cast<unsigned char>(a[1]), 0xA1);
    const char* title = "『天 鹤』";
    EXPECT_EQ(std::strlen(title), 9u);  // four Chinese characters of 2 bytes, one blank
    EXPECT_EQ(static_cast<unsigned char>(title[0]), 0xA1);
    EXPECT_EQ(static_cast<unsigned char>(title[1]), 0xBA);
}
