#include "platform/rtl/inifiles.h"

#include "platform/rtl/casefold.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/files.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TMemIniFile, TObject, nullptr)

namespace {

// Larger files are refused rather than read into memory.
constexpr int64_t kMaxIniFileSize = 64 << 20;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Integer text: optional blanks and sign, then decimal digits, or
// hexadecimal digits after "$", "0x" or "0X" (up to 32 bits, so that
// $FFFFFFFF is -1).
bool ParseInteger(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : !hex                 ? -1
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  if (hex) {
    uint32_t u = static_cast<uint32_t>(v);
    value = static_cast<int32_t>(negative ? 0u - u : u);
    return true;
  }
  if (v > (negative ? 2147483648u : 2147483647u)) return false;
  value = negative ? static_cast<int32_t>(0 - static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& FileName) : file_name_(FileName) {
  if (FileName.empty() || !FileExists(FileName)) return;
  std::string text;
  {
    TFileStream in(FileName, fmOpenRead | fmShareDenyWrite);
    int64_t size = in.GetSize();
    if (size < 0 || size > kMaxIniFileSize)
      throw EReadError("The file " + FileName + " is too large");
    text.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < text.size()) {
      int32_t n = in.Read(text.data() + got, static_cast<int32_t>(text.size() - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  TStringList lines;
  lines.SetText(text);
  Section* current = nullptr;
  for (int32_t i = 0; i < lines.GetCount(); ++i) {
    std::string s = Trim(lines.Get(i));
    if (s.empty() || s[0] == ';') continue;
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
      sections_.push_back(Section{Trim(s.substr(1, s.size() - 2)), {}});
      current = &sections_.back();
    } else if (current != nullptr) {
      size_t eq = s.find('=');
      if (eq == std::string::npos)
        current->Lines.push_back(Line{s, std::string(), false});
      else
        current->Lines.push_back(Line{Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)), true});
    }
  }
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& Name) {
  for (Section& s : sections_)
    if (detail::SameTextFolded(s.Name, Name)) return &s;
  return nullptr;
}

TMemIniFile::Line* TMemIniFile::FindLine(const std::string& Section, const std::string& Ident) {
  TMemIniFile::Section* s = FindSection(Section);
  if (s == nullptr) return nullptr;
  for (Line& l : s->Lines)
    if (l.HasValue && detail::SameTextFolded(l.Name, Ident)) return &l;
  return nullptr;
}

void TMemIniFile::ReadSections(TStrings* Strings) {
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const Section& s : sections_) Strings->Add(s.Name);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TMemIniFile::EraseSection(const std::string& Section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (detail::SameTextFolded(it->Name, Section)) {
      sections_.erase(it);
      return;
    }
  }
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  const Line* l = FindLine(Section, Ident);
  return l == nullptr ? Default : l->Value;
}

int32_t TMemIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                 int32_t Default) {
  int32_t value;
  return ParseInteger(ReadString(Section, Ident, std::string()), value) ? value : Default;
}

bool TMemIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  // What the file cannot hold would come back as other lines, keys or
  // sections on the next read.
  const auto HasBreak = [](const std::string& S) { return S.find_first_of("\r\n") != std::string::npos; };
  const std::string Key = Trim(Ident);
  if (HasBreak(Section) || HasBreak(Ident) || Ident.find('=') != std::string::npos ||
      (!Key.empty() && (Key[0] == ';' || Key[0] == '[')) || HasBreak(Value))
    throw EWriteError(Format(sIniCannotHold, {Section + "/" + Ident}));
  if (Line* l = FindLine(Section, Ident)) {
    l->Value = Value;
    return;
  }
  TMemIniFile::Section* s = FindSection(Section);
  if (s == nullptr) {
    sections_.push_back(TMemIniFile::Section{Section, {}});
    s = &sections_.back();
  }
  s->Lines.push_back(Line{Ident, Value, true});
}

void TMemIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                               int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TMemIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TMemIniFile::UpdateFile() {
  std::string text;
  for (const Section& s : sections_) {
    text += "[" + s.Name + "]\n";
    for (const Line& l : s.Lines)
      text += l.HasValue ? l.Name + "=" + l.Value + "\n" : l.Name + "\n";
    text += "\n";
  }
  // What could not be read back is not written.
  if (static_cast<int64_t>(text.size()) > kMaxIniFileSize)
    throw EWriteError("The file " + file_name_ + " would be too large");
  SafeSaveToFile(file_name_, [&](TStream& out) {
    out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  });
}

}  // namespace plat
