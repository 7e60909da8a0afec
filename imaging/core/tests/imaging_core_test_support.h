// Test support of the image core: a fresh folder per test, and the pixel
// folder the temporary-file storage uses pointed at it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_memory_mapped.h"
#include "testing/temp_folder.h"

// A shared temporary folder that the temporary-file storage writes into
// while it lives.
class TTempFolder : public ztest::TTempFolder {
 public:
  TTempFolder() { imaging::SetPxTempFolder(Path()); }
  ~TTempFolder() { imaging::SetPxTempFolder(""); }

  static void WriteFile(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Name, std::ios::binary) << Bytes;
  }
  // The number of entries in the folder.
  int Count() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Path())) ++n;
    return n;
  }
};

// A 24-bit image whose pixel (x, y) is Colour(x, y). A MemoryThreshold of 1
// puts it in a temporary file (rows mapped one window at a time).
inline std::unique_ptr<imaging::TPxBitmap> MakeRGBImage(
    imaging::Integer W, imaging::Integer H,
    const std::function<imaging::TPxRGBTriple(imaging::Integer, imaging::Integer)>& Colour,
    uint64_t MemoryThreshold = 0) {
  auto b = std::make_unique<imaging::TPxBitmap>();
  if (MemoryThreshold) b->SetMemoryThreshold(MemoryThreshold);
  b->Allocate(W, H, imaging::pxpk24RGB);
  for (imaging::Integer y = 0; y < H; ++y) {
    auto* Row = reinterpret_cast<imaging::TPxRGBTriple*>(b->GetScanline(y));
    for (imaging::Integer x = 0; x < W; ++x) Row[x] = Colour(x, y);
  }
  return b;
}

inline imaging::TPxRGBTriple RGBAt(imaging::TPxBitmap& B, imaging::Integer X, imaging::Integer Y) {
  return reinterpret_cast<const imaging::TPxRGBTriple*>(B.GetScanline(Y))[X];
}

inline imaging::TPxRGBTriple Grey(imaging::Byte V) { return imaging::TPxRGBTriple{V, V, V}; }
