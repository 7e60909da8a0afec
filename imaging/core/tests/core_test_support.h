// Test support of the image core: a fresh folder per test, and the pixel
// folder the temporary-file storage uses pointed at it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "imaging/core/px_memory_mapped.h"
#include "platform/rtl/files.h"

class TTempFolder {
 public:
  TTempFolder() {
    std::string tmpl = plat::GetTempPath() + "zlcore.XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl + "/";
    imaging::SetPxTempFolder(FPath);
  }
  ~TTempFolder() {
    imaging::SetPxTempFolder("");
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + Name; }
  static void WriteFile(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Name, std::ios::binary) << Bytes;
  }
  // The number of entries in the folder.
  int Count() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(FPath)) ++n;
    return n;
  }

 private:
  std::string FPath;
};
