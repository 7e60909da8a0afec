// Resources compiled into the program: form descriptions, bitmaps,
// cursors, icons and string tables, found by type and name (names compare
// case-insensitively) or, for strings, by id. A missing resource is
// reported to the caller, never fatal.
//
// Every library keeps its resources as files in its resources/ folder; the
// build embeds them (cmake/Zandrel.cmake) and the library's units start the
// resource unit that registers them. A file's extension gives its type,
// its name without folder and extension the resource name:
//   .bmp      RT_BITMAP   the bitmap file as it is, with its file header
//   .cur      RT_CURSOR   the cursor file as it is
//   .ico      RT_ICON     the icon file as it is
//   .strings  string table entries (below), found with LoadStr
//   other     RT_RCDATA   the bytes as they are (form descriptions by form
//                         class name, templates)
//
// A string table is UTF-8 text, one entry per line: the decimal id (0 to
// 65535), one space, and the text up to the end of the line. Empty lines
// and lines starting with '#' are skipped. In the text, the escapes \n,
// \r, \t, \\ (backslash), \" and \xHH (two hex digits) stand for the
// characters they name; write a trailing blank as \x20 so that editors keep
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/streams.h"

namespace plat {

constexpr WORD RT_CURSOR = 1;
constexpr WORD RT_BITMAP = 2;
constexpr WORD RT_ICON = 3;
constexpr WORD RT_STRING = 6;
constexpr WORD RT_RCDATA = 10;

// The program's module. Every module handle finds the program's resources:
// there is one table for the whole program.
inline constexpr HINSTANCE HInstance = nullptr;

// One embedded file, as the generated sources list them.
struct TResourceFile {
  const char* Path;  // relative to the resource folder
  const unsigned char* Data;
  uint32_t Size;
};

// Adds the files of one table (from a resource unit's start-up) and removes
// them again. Raises Exception for a malformed string table and for a type
// and name, or a string id, that another table registered already; nothing
// of the table is registered then.
void RegisterResourceFiles(const TResourceFile* Files, size_t Count);
void UnregisterResourceFiles(const TResourceFile* Files, size_t Count);

struct TResourceEntry {
  WORD Type;
  std::string Name;
  const unsigned char* Data;
  uint32_t Size;
};
using HRSRC = const TResourceEntry*;

// Nil when there is no such resource. The data stays valid until the
// resource unit that registered it stops.
HRSRC FindResource(HMODULE Module, const std::string& Name, WORD Type);
HGLOBAL LoadResource(HMODULE Module, HRSRC ResInfo);  // nil for nil
const void* LockResource(HGLOBAL ResData);
DWORD SizeofResource(HMODULE Module, HRSRC ResInfo);  // 0 for nil

// The string with the given id, "" when there is none.
std::string LoadStr(Integer Ident);
// Copies the string into Buffer (at most BufferMax - 1 bytes and a
// terminating zero) and returns the count copied; 0 when there is none.
Integer LoadString(HINSTANCE Instance, UINT Ident, char* Buffer, Integer BufferMax);

// A read-only stream over a resource. Raises EResNotFound when the resource
// does not exist; writing raises EStreamError.
class TResourceStream : public TStream {
  PLAT_DECLARE_CLASS(TResourceStream, TStream)
  TResourceStream(HINSTANCE Instance, const std::string& ResName, WORD ResType);
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  const void* GetMemory() const { return FData; }

 private:
  const unsigned char* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

}  // namespace plat

// Declares the resource unit of a library (or of its tests, NAME_tests),
// at namespace scope: plat::res::ResourcesUnit_NAME().
#define PLAT_DECLARE_RESOURCES(NAME)               \
  namespace plat {                                 \
  struct TUnitInfo;                                \
  namespace res {                                  \
  const ::plat::TUnitInfo* ResourcesUnit_##NAME(); \
  }                                                \
  }
