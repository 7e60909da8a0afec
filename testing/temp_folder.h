// A fresh temporary folder for one test or benchmark, removed with
// everything in it when the object goes.
#pragma once

#include <string>

namespace ztest {

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with a trailing "/", or a name inside it.
  std::string operator/(const std::string& Name) const { return FPath + Name; }
  const std::string& Path() const { return FPath; }
  // The names in the folder, sorted, separated by spaces.
  std::string Listing() const;

 private:
  std::string FPath;
};

// Whole files as bytes; reading a missing file gives "".
void WriteFile(const std::string& Name, const std::string& Bytes);
std::string ReadFile(const std::string& Name);

}  // namespace ztest
