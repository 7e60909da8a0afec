// TMemIniFile: an INI file held in memory. The constructor reads the whole
// file (a missing file is empty); changes stay in memory until UpdateFile
// writes them back through the safe save. Freeing the object writes
// nothing.
//
// Reading keeps the lines of each section (blank lines and lines starting
// with ';' are dropped, as is anything before the first section); keys and
// values are trimmed at the first "=". Section and key names compare
// ignoring case; the first of equal names wins. Sections and their keys are
// found through indexes of their folded names, so reading a file and every
// value in it takes time in step with its length.
#pragma once

#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/classes.h"

namespace plat {

class TMemIniFile : public TObject {
  PLAT_DECLARE_CLASS(TMemIniFile, TObject)
  // Raises EFOpenError when the file exists but cannot be read.
  explicit TMemIniFile(const std::string& FileName);
  // The section index points into this object's own list of sections.
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;
  const std::string& GetFileName() const { return FFileName; }

  // Fills Strings (cleared first) with the section names in file order.
  void ReadSections(TStrings* Strings);
  void EraseSection(const std::string& Section);

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default);
  // A decimal number, or hexadecimal after "$" or "0x"; anything else,
  // including a number out of range, gives Default.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  // True for any integer other than 0.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // Writes "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

  // Writes every section, each followed by a blank line; creates the file
  // when it is missing. A failure raises and leaves the old file.
  void UpdateFile();

 private:
  struct Line {
    std::string Name;
    std::string Value;
    bool HasValue;
  };
  struct Section {
    std::string Name;
    std::vector<Line> Lines;
    // Folded key -> the first line of that key with a value.
    std::unordered_map<std::string, size_t> Keys;
    void AddLine(Line L);
  };
  using TSectionList = std::list<Section>;
  Section* FindSection(const std::string& Name);
  Line* FindLine(const std::string& Section, const std::string& Ident);
  Section& AddSection(std::string Name);

  std::string FFileName;
  TSectionList FSections;  // in file order
  // Folded name -> the sections of that name, in file order (the first
  // leaves at once when erased).
  std::unordered_map<std::string, std::deque<TSectionList::iterator>> FSectionIndex;
};

}  // namespace plat
