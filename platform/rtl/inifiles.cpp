/*
 * Holds an INI file as a std::list of sections, each with its lines in order and an index from
 * folded key names to line positions, plus an index from folded section names to list iterators.
 * The constructor reads the file whole, splits it into lines and feeds them through AddSection and
 * AddLine. Reads go through FindSection and FindLine, which take the first match of a folded name.
 * Writes change a found line in place or append to its section, adding the section at the end when
 * missing. Nothing reaches the disk until UpdateFile rebuilds the whole text and saves it.
 */
#include "platform/rtl/inifiles.h"

#include "platform/rtl/utf8.h"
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

// Every byte up to and including the space counts as blank, so tabs and control characters are
// cut, while bytes above 127 are kept.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Integer text: optional blanks and sign, then decimal digits, or
// hexadecimal digits after "$", "0x" or "0X" (up to 32 bits, so that
// $FFFFFFFF is -1).
bool ParseInteger(const std::string& Text, int32_t& Value) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  bool Negative = false;
  // The sign comes before the hex prefix, so "-$10" gives -16 while "$-10" fails at the minus.
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) Negative = Text[i++] == '-';
  bool Hex = false;
  if (i < Text.size() && Text[i] == '$') {
    Hex = true;
    ++i;
  } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
    Hex = true;
    i += 2;
  }
  // A text with no digits is refused: empty, a lone sign, or a bare "$" or "0x".
  if (i == Text.size()) return false;
  uint64_t v = 0;
  for (; i < Text.size(); ++i) {
    char c = Text[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : !Hex                 ? -1
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return false;
    v = v * (Hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checking after each digit keeps v from overflowing on long digit strings; both bases stop at
    // 32 bits, and the signed range is checked below.
    if (v > 0xFFFFFFFFu) return false;
  }
  if (Hex) {
    uint32_t u = static_cast<uint32_t>(v);
    // Hex keeps the 32-bit pattern: $FFFFFFFF reads as -1, and "-$1" negates in unsigned
    // arithmetic to 0xFFFFFFFF, also -1.
    Value = static_cast<int32_t>(Negative ? 0u - u : u);
    return true;
  }
  // The negative side allows one more, so "-2147483648" gives INT32_MIN while "2147483648" is
  // refused.
  if (v > (Negative ? 2147483648u : 2147483647u)) return false;
  // The negation is done in 64 bits so that 2147483648 can be negated without overflowing int32_t.
  Value = Negative ? static_cast<int32_t>(0 - static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& FileName) : FFileName(FileName) {
  // A missing file leaves the object with no sections.
  if (FileName.empty() || !FileExists(FileName)) return;
  std::string Text;
  {
    TFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
    int64_t Size = In.GetSize();
    // A negative size is treated as unreadable, and anything over 64 MiB is refused before memory
    // is set aside for it.
    if (Size < 0 || Size > kMaxIniFileSize)
      throw EReadError("The file " + FileName + " is too large");
    Text.resize(static_cast<size_t>(Size));
    size_t Got = 0;
    // The loop stops at the first short or failed read, and Text is cut to what was actually read.
    while (Got < Text.size()) {
      int32_t n = In.Read(Text.data() + Got, static_cast<int32_t>(Text.size() - Got));
      if (n <= 0) break;
      Got += static_cast<size_t>(n);
    }
    Text.resize(Got);
  }
  TStringList Lines;
  Lines.SetText(Text);
  Section* Current = nullptr;
  for (int32_t i = 0; i < Lines.GetCount(); ++i) {
    std::string s = Trim(Lines.Get(i));
    // Lines are trimmed before the ';' test, so an indented comment is dropped too; lines before
    // the first header are skipped because Current is still null.
    if (s.empty() || s[0] == ';') continue;
    // The test runs after trimming, so "[]" makes a section with an empty name and "[a]b" is kept
    // as a line without a value.
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
      Current = &AddSection(Trim(s.substr(1, s.size() - 2)));
    } else if (Current != nullptr) {
      size_t Eq = s.find('=');
      // A line with no '=' is kept so that UpdateFile writes it back, but it never enters the key
      // index.
      if (Eq == std::string::npos)
        Current->AddLine(Line{s, std::string(), false});
      else
        Current->AddLine(Line{Trim(s.substr(0, Eq)), Trim(s.substr(Eq + 1)), true});
    }
  }
}

// Keys holds indexes into Lines, which stay correct because lines are only appended; emplace keeps
// an existing entry.
void TMemIniFile::Section::AddLine(Line L) {
  // A later line of the same key stays in the file but is never found.
  if (L.HasValue) Keys.emplace(FoldedText(L.Name), Lines.size());
  Lines.push_back(std::move(L));
}

TMemIniFile::Section& TMemIniFile::AddSection(std::string Name) {
  std::string Key = FoldedText(Name);
  // New sections go at the end and their iterator is queued under the folded name, so the earliest
  // section of a name stays at the front of its deque.
  const auto It = FSections.insert(FSections.end(), Section{std::move(Name), {}, {}});
  FSectionIndex[std::move(Key)].push_back(It);
  return *It;
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& Name) {
  const auto It = FSectionIndex.find(FoldedText(Name));
  // An index entry is dropped when its deque empties, so front() always exists here.
  return It == FSectionIndex.end() ? nullptr : &*It->second.front();
}

TMemIniFile::Line* TMemIniFile::FindLine(const std::string& Section, const std::string& Ident) {
  TMemIniFile::Section* s = FindSection(Section);
  if (s == nullptr) return nullptr;
  const auto It = s->Keys.find(FoldedText(Ident));
  return It == s->Keys.end() ? nullptr : &s->Lines[It->second];
}

// BeginUpdate and EndUpdate stay paired even when Clear or Add throws; the exception is then
// passed on.
void TMemIniFile::ReadSections(TStrings* Strings) {
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const Section& s : FSections) Strings->Add(s.Name);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TMemIniFile::EraseSection(const std::string& Section) {
  // The first section of the name goes; a later one of the same name is
  // found from then on.
  const auto It = FSectionIndex.find(FoldedText(Section));
  if (It == FSectionIndex.end()) return;
  std::deque<TSectionList::iterator>& Same = It->second;
  // Erasing from the std::list leaves the iterators held for other sections valid.
  FSections.erase(Same.front());
  Same.pop_front();
  if (Same.empty()) FSectionIndex.erase(It);
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  const Line* l = FindLine(Section, Ident);
  return l == nullptr ? Default : l->Value;
}

int32_t TMemIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                 int32_t Default) {
  int32_t Value;
  // The empty default makes a missing key fail to parse, so it gives Default just as unreadable
  // text like "12abc" does.
  return ParseInteger(ReadString(Section, Ident, std::string()), Value) ? Value : Default;
}

bool TMemIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Default goes in as 1 or 0 and comes back unchanged when the key is missing or not an integer;
  // "2" or "$FF" read as true.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  // What the file cannot hold would come back as other lines, keys or
  // sections on the next read.
  const auto HasBreak = [](const std::string& S) { return S.find_first_of("\r\n") != std::string::npos; };
  // Only the trimmed name is tested for ';' or '[', because reading trims before testing; such a
  // key would come back as a comment or a header.
  const std::string Key = Trim(Ident);
  if (HasBreak(Section) || HasBreak(Ident) || Ident.find('=') != std::string::npos ||
      (!Key.empty() && (Key[0] == ';' || Key[0] == '[')) || HasBreak(Value))
    throw EWriteError(Format(sIniCannotHold, {Section + "/" + Ident}));
  // An existing key keeps its place in its section.
  if (Line* l = FindLine(Section, Ident)) {
    l->Value = Value;
    return;
  }
  TMemIniFile::Section* s = FindSection(Section);
  if (s == nullptr) s = &AddSection(Section);
  s->AddLine(Line{Ident, Value, true});
}

void TMemIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                               int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TMemIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TMemIniFile::UpdateFile() {
  std::string Text;
  for (const Section& s : FSections) {
    Text += "[" + s.Name + "]\n";
    for (const Line& l : s.Lines)
      Text += l.HasValue ? l.Name + "=" + l.Value + "\n" : l.Name + "\n";
    Text += "\n";
  }
  // What could not be read back is not written.
  if (static_cast<int64_t>(Text.size()) > kMaxIniFileSize)
    throw EWriteError("The file " + FFileName + " would be too large");
  // The size check above keeps the length within int32_t for WriteBuffer.
  SafeSaveToFile(FFileName, [&](TStream& Out) {
    Out.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  });
}

}  // namespace plat
