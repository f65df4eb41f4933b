// PNG output, read back through libpng.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/snapshot.h"

namespace pc {
namespace {

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests running in parallel out of each
        // other's directory, which TearDown removes whole.
        dir = std::filesystem::temp_directory_path() /
              ("hx_png_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(PngTest, PixelsComeBackAsEightBitRgb) {
    const int width = 3, height = 2;
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0x123456, 0xFFFFFF, 0x000000};
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(write_png(path, pixels, width, height));

    // libpng's simplified reader needs the struct zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The format checks must come before the assignment below, which replaces the format found in
    // the file with the layout wanted from png_image_finish_read.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    EXPECT_EQ(PNG_IMAGE_SAMPLE_COMPONENT_SIZE(image.format), 1u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so pixel i starts at byte i * 3: 0x123456 at
    // index 3 must appear as 0x12, 0x34, 0x56 in bytes 9 to 11.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(rgb[i * 3], (pixels[i] >> 16) & 0xFF) << i;
        EXPECT_EQ(rgb[i * 3 + 1], (pixels[i] >> 8) & 0xFF) << i;
        EXPECT_EQ(rgb[i * 3 + 2], pixels[i] & 0xFF) << i;
    }
}

TEST_F(PngTest, RefusesWhatCannotBeWritten) {
    const std::vector<uint32_t> pixels(4, 0);
    EXPECT_FALSE(write_png((dir / "no" / "such" / "dir.png").string(), pixels, 2, 2));
    EXPECT_FALSE(write_png((dir / "short.png").string(), pixels, 3, 2));  // too few pixels
    EXPECT_FALSE(write_png((dir / "empty.png").string(), pixels, 0, 2));
    // 3 x 2 needs six pixels and only four were given; that refusal must leave no partial file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
}

}  // namespace
}  // namespace pc
