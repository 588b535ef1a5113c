#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace veridon {
namespace {

// A baseline JPEG of one colour, written with libjpeg.
std::string SolidJpeg(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::string row;
  for (int x = 0; x < width; ++x) row += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return bytes;
}

// The same picture with the size its frame header promises changed.
std::string WithFrameSize(std::string jpeg, unsigned width, unsigned height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

TEST(DecodeJpegRgb, GivesTheRowsOfAPicture) {
  RgbPicture picture;
  ASSERT_TRUE(DecodeJpegRgb(SolidJpeg(5, 3, 200, 40, 10), picture));
  EXPECT_EQ(picture.width, 5u);
  EXPECT_EQ(picture.height, 3u);
  ASSERT_EQ(picture.pixels.size(), 5u * 3u * 3u);
  const std::size_t last = picture.pixels.size() - 3;  // JPEG is lossy: near the colour
  EXPECT_NEAR(picture.pixels[last], 200, 8);
  EXPECT_NEAR(picture.pixels[last + 1], 40, 8);
  EXPECT_NEAR(picture.pixels[last + 2], 10, 8);
}

// A header may promise up to 65500 x 65500 pixels (12 GB) in a few bytes; such
// a picture is refused before anything is allocated, and so is data that is
// no picture at all.
TEST(DecodeJpegRgb, RefusesHugeAndBrokenPictures) {
  const std::string small = SolidJpeg(16, 16, 0, 0, 0);
  const std::string cases[] = {
      WithFrameSize(small, 65500, 65500),
      WithFrameSize(small, 10000, 10000),  // 300 MB
      WithFrameSize(small, 0, 16),
      "",
      "not a picture",
      std::string("\xFF\xD8\xFF\xE0 broken", 12),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RgbPicture picture;
    EXPECT_FALSE(DecodeJpegRgb(cases[i], picture)) << "case " << i;
    EXPECT_TRUE(picture.pixels.empty()) << "case " << i;
  }
}

}  // namespace
}  // namespace veridon
