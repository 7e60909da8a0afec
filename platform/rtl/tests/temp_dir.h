// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/files.h"

// Each object makes a uniquely named folder under GetTempPath and removes it, with its contents,
// when destroyed. Copying is deleted, so only one object removes a given folder.
class TTestDir {
 public:
  TTestDir() {
    std::string tmpl = plat::GetTempPath() + "zltest.XXXXXX";
    // mkdtemp fills in the XXXXXX of the buffer in place, so tmpl holds the created name
    // afterwards. Failure throws before any object exists.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
  }
  ~TTestDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  TTestDir(const TTestDir&) = delete;
  TTestDir& operator=(const TTestDir&) = delete;

  // The folder with a trailing "/", or a name inside it.
  std::string operator/(const std::string& name) const { return path_ + name; }
  const std::string& Path() const { return path_; }

  // Takes a full path, as built with operator/, and replaces any existing content.
  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the folder, sorted.
  std::string Listing() const {
    std::string result;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Names are joined with single spaces, so an empty folder lists as empty text.
    for (const auto& n : names) result += (result.empty() ? "" : " ") + n;
    return result;
  }

 private:
  std::string path_;
};
