// Test support of the image core: a fresh folder per test, and the pixel
// folder the temporary-file storage uses pointed at it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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
