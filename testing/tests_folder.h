// Where the running test program's own tests stand in the source tree. Each
// test program has the folder compiled in (cmake/Zandrel.cmake generates the
// definition of kTestsFolder into it), so the files committed beside the
// tests, golden pictures first, are found whatever the working folder.
#pragma once

#include <string>

namespace ztest {

// The absolute path of the program's <folder>/tests/, without a final "/".
extern const char* const kTestsFolder;

// Name as given when it is absolute; otherwise Name inside the tests folder.
inline std::string TestsFile(const std::string& Name) {
  if (!Name.empty() && Name.front() == '/') return Name;
  return std::string(kTestsFolder) + "/" + Name;
}

}  // namespace ztest
