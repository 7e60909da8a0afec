/*
 * Makes a uniquely named folder under the system temporary directory, or under /tmp when that
 * lookup fails, and removes it with all its contents on destruction. It can also list the folder's
 * entries and read or write whole files as raw bytes.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace ztest {

TTempFolder::TTempFolder() {
  std::error_code Error;
  std::filesystem::path Base = std::filesystem::temp_directory_path(Error);
  if (Error) Base = "/tmp";
  std::string Template = (Base / "zandrel-test.XXXXXX").string();
  // mkdtemp replaces the six X's in place, so Template then holds the new folder's name. A failure
  // throws rather than leaving FPath unset.
  if (::mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = Template + "/";
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

std::string TTempFolder::Listing() const {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(FPath))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  std::string Result;
  // Names are joined by single spaces with none at either end: entries b and a give "a b".
  for (const auto& Name : Names) Result += (Result.empty() ? "" : " ") + Name;
  return Result;
}

void WriteFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
  Out << Bytes;
}

std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

}  // namespace ztest
