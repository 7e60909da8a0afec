// Counts how often a file is replaced: each new version a safe save renames
// over it, while the counter lives. For tests of how many writes a piece of
// work costs.
#pragma once

#include <string>

namespace ztest {

class TFileReplacements {
 public:
  // Watches File (its folder must exist); the count starts at zero.
  explicit TFileReplacements(const std::string& File);
  ~TFileReplacements();
  TFileReplacements(const TFileReplacements&) = delete;
  TFileReplacements& operator=(const TFileReplacements&) = delete;

  // The versions renamed into File's place so far; -1 when the system
  // could not watch the folder or dropped some of its notices.
  int Count();

 private:
  std::string FName;
  int FFd = -1;
  int FCount = 0;
  bool FLost = false;
};

}  // namespace ztest
