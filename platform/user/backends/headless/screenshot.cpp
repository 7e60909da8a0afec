// Screenshots of the virtual screen or of one window, as PNG files.
#include <png.h>

#include <cstdio>

#include "platform/rtl/sysutils.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/internal/window.h"

namespace plat::headless {

bool CaptureScreen(TScreenshot& Shot) {
  return user::CapturePixels(nullptr, Shot.Width, Shot.Height, Shot.Pixels);
}

bool CaptureWindow(HWND hWnd, TScreenshot& Shot) {
  if (!hWnd) return false;
  return user::CapturePixels(hWnd, Shot.Width, Shot.Height, Shot.Pixels);
}

bool SavePng(const TScreenshot& Shot, const std::string& FileName) {
  if (Shot.Width <= 0 || Shot.Height <= 0 ||
      Shot.Pixels.size() != size_t(Shot.Width) * size_t(Shot.Height))
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(Shot.Width);
  image.height = png_uint_32(Shot.Height);
  image.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0x00RRGGBB
  std::vector<uint32_t> opaque(Shot.Pixels);
  for (auto& p : opaque) p |= 0xFF000000u;
  // Written beside the target first, so a failure leaves the old file alone.
  std::string temp = FileName + ".part";
  if (!png_image_write_to_file(&image, temp.c_str(), 0, opaque.data(), 0, nullptr)) {
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool LoadPng(const std::string& FileName, TScreenshot& Shot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, FileName.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  // Bounded: a picture beyond the screen sizes this system uses is refused.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  for (auto& p : pixels) p &= 0x00FFFFFFu;
  Shot.Width = int(image.width);
  Shot.Height = int(image.height);
  Shot.Pixels = std::move(pixels);
  return true;
}

bool SaveScreenshot(const std::string& FileName) {
  TScreenshot shot;
  return CaptureScreen(shot) && SavePng(shot, FileName);
}

bool SaveWindowScreenshot(HWND hWnd, const std::string& FileName) {
  TScreenshot shot;
  return CaptureWindow(hWnd, shot) && SavePng(shot, FileName);
}

}  // namespace plat::headless
