// Screenshots of the virtual screen or of one window, as PNG files.
#include <png.h>

#include <cstdio>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/system_library.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/internal/window.h"

namespace plat::headless {

namespace {

// libpng, loaded with the first picture read or written here: programs
// that take no screenshot start without it.
#define PLAT_PNG_FUNCTIONS(X)                                                              \
  X(png_image_write_to_file) X(png_image_begin_read_from_file) X(png_image_finish_read)    \
  X(png_image_free)

PLAT_PNG_FUNCTIONS(PLAT_LIBRARY_POINTER)

bool LoadPngLibrary() {
  static TNeverDestroyed<TSystemLibrary> library(
      "Screenshots as PNG files", "libpng16.so.16",
      TSystemLibrary::TFunctions{PLAT_PNG_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return library->Load();
}

}  // namespace

bool CaptureScreen(TScreenshot& shot) {
  return user::CapturePixels(nullptr, shot.Width, shot.Height, shot.Pixels);
}

bool CaptureWindow(HWND hWnd, TScreenshot& shot) {
  if (!hWnd) return false;
  return user::CapturePixels(hWnd, shot.Width, shot.Height, shot.Pixels);
}

bool SavePng(const TScreenshot& shot, const std::string& fileName) {
  if (shot.Width <= 0 || shot.Height <= 0 ||
      shot.Pixels.size() != size_t(shot.Width) * size_t(shot.Height))
    return false;
  if (!LoadPngLibrary()) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(shot.Width);
  image.height = png_uint_32(shot.Height);
  image.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0x00RRGGBB
  std::vector<uint32_t> opaque(shot.Pixels);
  for (auto& p : opaque) p |= 0xFF000000u;
  // Written beside the target first, so a failure leaves the old file alone.
  std::string temp = fileName + ".part";
  if (!png_image_write_to_file(&image, temp.c_str(), 0, opaque.data(), 0, nullptr)) {
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool LoadPng(const std::string& fileName, TScreenshot& shot) {
  if (!LoadPngLibrary()) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, fileName.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  // Bounded: a picture beyond the screen sizes this system uses is refused.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  for (auto& p : pixels) p &= 0x00FFFFFFu;
  shot.Width = int(image.width);
  shot.Height = int(image.height);
  shot.Pixels = std::move(pixels);
  return true;
}

bool SaveScreenshot(const std::string& fileName) {
  TScreenshot shot;
  return CaptureScreen(shot) && SavePng(shot, fileName);
}

bool SaveWindowScreenshot(HWND hWnd, const std::string& fileName) {
  TScreenshot shot;
  return CaptureWindow(hWnd, shot) && SavePng(shot, fileName);
}

}  // namespace plat::headless
