/*
 * Reads and writes the text form of the settings store, and finds, adds and removes a key's
 * subkeys and values by name ignoring case. ParseSettingsStore goes through the text line by line:
 * the header, the root's key line, then key lines whose parent must already exist and value lines
 * that belong to the last key, then end. Keys are gathered in TParsedKeys, indexed by parent and
 * folded name, and become the sorted tree only once the whole text has passed. FormatSettingsStore
 * writes the tree back depth first with the same quoting. Subkey lookups use binary search, so
 * SubKeys must stay sorted by folded name; Build's sort and AddSubKey's sorted insert keep that
 * order.
 */
#include "platform/rtl/settings_store.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/rtl/utf8.h"
#include "platform/rtl/escapes.h"

namespace plat::detail {

namespace {

// Compared with the whole first line after a trailing \r is dropped, so any extra text on that
// line makes the file corrupt.
constexpr std::string_view kHeader = "zandrel-settings 1";
// Upper-case digits, used both for \xHH escapes and for binary data.
const char kHex[] = "0123456789ABCDEF";

// Bytes of 0x80 and above pass unchanged, so UTF-8 text is written as it is; only the quote, the
// backslash and control bytes are escaped.
void AppendQuoted(std::string& Out, std::string_view s) {
  Out += '"';
  for (char Ch : s) {
    unsigned char c = static_cast<unsigned char>(Ch);
    switch (c) {
      case '\\':
        Out += "\\\\";
        break;
      case '"':
        Out += "\\\"";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        // Any other control byte, or DEL, becomes four characters: the byte 0x07 is written as
        // \x07.
        if (c < 0x20 || c == 0x7F) {
          Out += "\\x";
          Out += kHex[c >> 4];
          Out += kHex[c & 15];
        } else {
          Out += Ch;
        }
    }
  }
  Out += '"';
}

// Reads a quoted string at the start of Line; advances Line past it.
bool TakeQuoted(std::string_view& Line, std::string& Out) {
  Out.clear();
  if (Line.empty() || Line[0] != '"') return false;
  size_t i = 1;
  while (i < Line.size()) {
    unsigned char c = static_cast<unsigned char>(Line[i++]);
    if (c == '"') {
      Line.remove_prefix(i);
      return true;
    }
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '\\') {
      Out += static_cast<char>(c);
      continue;
    }
    // The escape is decoded by DecodeEscape from position i, just past the backslash; a bad escape
    // fails the whole line.
    if (!DecodeEscape(Line, i, Out)) return false;
  }
  // The line ended before a closing quote.
  return false;
}

// An exact, case-sensitive prefix match. The words passed in include their spaces, so "keyX" never
// matches "key ".
bool TakeWord(std::string_view& Line, std::string_view Word) {
  if (Line.substr(0, Word.size()) != Word) return false;
  Line.remove_prefix(Word.size());
  return true;
}

// At most 10 digits, so v cannot overflow 64 bits before the range check. No sign or spaces are
// allowed, and the whole rest of the line must be digits. The value is stored little-endian: 256
// becomes the bytes 00 01 00 00.
bool ParseDWord(std::string_view s, std::string& Data) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  Data.clear();
  for (int i = 0; i < 4; ++i) Data += static_cast<char>((v >> (8 * i)) & 0xFF);
  return true;
}

// An odd count fails. An empty string gives empty data.
bool ParseHex(std::string_view s, std::string& Data) {
  if (s.size() % 2 != 0) return false;
  Data.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int Hi = HexDigitValue(s[i]), Lo = HexDigitValue(s[i + 1]);
    if (Hi < 0 || Lo < 0) return false;
    Data += static_cast<char>(Hi * 16 + Lo);
  }
  return true;
}

// An empty path means the root and yields no names. "A\\B" gives {"A","B"}, while a leading,
// trailing or doubled backslash gives an empty name and fails. The path also fails when it is
// deeper than kMaxKeyDepth or has a name longer than kMaxKeyNameLength.
bool SplitPath(const std::string& Path, std::vector<std::string>& Names) {
  Names.clear();
  if (Path.empty()) return true;
  size_t Start = 0;
  for (;;) {
    size_t Sep = Path.find('\\', Start);
    std::string Name =
        Path.substr(Start, Sep == std::string::npos ? std::string::npos : Sep - Start);
    if (Name.empty() || Name.size() > kMaxKeyNameLength) return false;
    Names.push_back(std::move(Name));
    if (Names.size() > kMaxKeyDepth) return false;
    if (Sep == std::string::npos) return true;
    Start = Sep + 1;
  }
}

// Uses the same folded order as SubKeys, so std::lower_bound can search them.
bool NameLess(const TSettingsKey& k, const std::string& Name) {
  return CompareTextFolded(k.Name, Name) < 0;
}

// The keys of a store file as they are read: each knows its parent, and
// a key is found by its parent and folded name, so a file of many keys in
// any order reads in time with its length. The tree is built at the end,
// every key's subkeys put in order by one sort.
class TParsedKeys {
 public:
  // Slot 0 is the root, so a Parent of 0 means a key directly under the root.
  TParsedKeys() { FKeys.emplace_back(); }  // the root
  // The key under Parent of that name, or kNone.
  size_t Find(size_t Parent, const std::string& Name) const {
    const auto It = FIndex.find(IndexKey(Parent, Name));
    return It == FIndex.end() ? kNone : It->second;
  }
  // A new key under Parent; kNone when one of the name is there.
  size_t Add(size_t Parent, std::string Name) {
    const size_t At = FKeys.size();
    // The index is checked before anything is appended, so a duplicate leaves FKeys unchanged.
    if (!FIndex.emplace(IndexKey(Parent, Name), At).second) return kNone;
    FKeys.emplace_back();
    FKeys.back().Key.Name = std::move(Name);
    FKeys[Parent].Children.push_back(At);
    return At;
  }
  TSettingsKey& Key(size_t At) { return FKeys[At].Key; }
  // Moves the keys into Root. A key comes after its parent, so walking
  // back from the last one finds every key's subkeys complete.
  void Build(TSettingsKey& Root) {
    // Add always appends after the parent's slot, so a child's index is larger than its parent's.
    // Walking backwards therefore finishes each child's own subkeys before that child is moved
    // into its parent.
    for (size_t i = FKeys.size(); i-- > 0;) {
      TNode& Node = FKeys[i];
      std::sort(Node.Children.begin(), Node.Children.end(), [this](size_t a, size_t b) {
        return CompareTextFolded(FKeys[a].Key.Name, FKeys[b].Key.Name) < 0;
      });
      Node.Key.SubKeys.reserve(Node.Children.size());
      for (size_t c : Node.Children) Node.Key.SubKeys.push_back(std::move(FKeys[c].Key));
    }
    // The moved-from keys left behind stay in FKeys.
    Root = std::move(FKeys.front().Key);
  }

  static constexpr size_t kNone = SIZE_MAX;

 private:
  struct TNode {
    TSettingsKey Key;
    std::vector<size_t> Children;
  };
  // A name can never hold a backslash, because SplitPath splits on it, so "12\\" followed by the
  // folded name cannot collide for different parents.
  static std::string IndexKey(size_t Parent, const std::string& Name) {
    return std::to_string(Parent) + '\\' + FoldedText(Name);
  }
  std::vector<TNode> FKeys;
  std::unordered_map<std::string, size_t> FIndex;  // parent and folded name -> key
};

bool ParseLines(const std::string& Text, TSettingsKey& Root) {
  // Oversized text is rejected before any parsing.
  if (Text.size() > kMaxStoreFileSize) return false;
  std::string_view Rest(Text);
  bool Header = false, SawRoot = false, Ended = false;
  TParsedKeys Keys;
  size_t Current = TParsedKeys::kNone;
  std::string Quoted;
  std::vector<std::string> Names;
  while (!Rest.empty()) {
    size_t Eol = Rest.find('\n');
    // The last line must end with \n as well; text without a final newline is corrupt.
    if (Eol == std::string_view::npos) return false;  // every line ends
    std::string_view Line = Rest.substr(0, Eol);
    Rest.remove_prefix(Eol + 1);
    // CRLF line endings are accepted.
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    // Any line after end is rejected, even an empty one, so "end\n\n" fails.
    if (Ended) return false;
    if (!Header) {
      if (Line != kHeader) return false;
      Header = true;
    } else if (Line == "end") {
      Ended = true;
    } else if (TakeWord(Line, "key ")) {
      if (!TakeQuoted(Line, Quoted) || !Line.empty() || !SplitPath(Quoted, Names)) return false;
      // The first key line must be the root, written as an empty quoted path. Value lines before
      // it fail at the check on Current.
      if (!SawRoot) {
        if (!Names.empty()) return false;
        SawRoot = true;
        Current = 0;
        continue;
      }
      // A second root line fails.
      if (Names.empty()) return false;
      size_t Parent = 0;
      // Every ancestor must have appeared on an earlier line: "A\\B" before "A" fails.
      for (size_t i = 0; i + 1 < Names.size(); ++i) {
        Parent = Keys.Find(Parent, Names[i]);
        if (Parent == TParsedKeys::kNone) return false;
      }
      // Repeating a path, ignoring case, fails.
      Current = Keys.Add(Parent, std::move(Names.back()));
      if (Current == TParsedKeys::kNone) return false;
    } else if (TakeWord(Line, "value ")) {
      if (Current == TParsedKeys::kNone) return false;
      TSettingsValue v;
      if (!TakeQuoted(Line, v.Name) || v.Name.size() > kMaxValueNameLength) return false;
      if (TakeWord(Line, " sz ")) {
        v.Type = TSettingsType::String;
        if (!TakeQuoted(Line, v.Data) || !Line.empty()) return false;
      } else if (TakeWord(Line, " dword ")) {
        v.Type = TSettingsType::DWord;
        if (!ParseDWord(Line, v.Data)) return false;
      } else if (TakeWord(Line, " binary ")) {
        v.Type = TSettingsType::Binary;
        // Binary data is a quoted string of hex digits.
        if (!TakeQuoted(Line, Quoted) || !Line.empty() || !ParseHex(Quoted, v.Data)) return false;
      } else {
        return false;
      }
      // A value name repeated within one key, ignoring case, fails.
      if (!Keys.Key(Current).Values.Add(std::move(v))) return false;
    } else {
      return false;
    }
  }
  // A text that is only the header, with no end or no root line, is corrupt.
  if (!Ended || !SawRoot) return false;
  Keys.Build(Root);
  return true;
}

// Writes depth first, so every parent's line comes before its children's lines, as ParseLines
// requires. Paths join names with single backslashes, and the root's path "" makes its subkeys'
// paths their bare names.
void FormatKey(const TSettingsKey& Key, const std::string& Path, std::string& Out) {
  Out += "key ";
  AppendQuoted(Out, Path);
  Out += '\n';
  for (const TSettingsValue& v : Key.Values.Items()) {
    Out += "value ";
    AppendQuoted(Out, v.Name);
    switch (v.Type) {
      case TSettingsType::String:
        Out += " sz ";
        AppendQuoted(Out, v.Data);
        break;
      case TSettingsType::DWord: {
        uint32_t n = 0;
        // Reads up to four bytes little-endian; shorter data counts its missing high bytes as
        // zero.
        for (size_t i = 0; i < 4 && i < v.Data.size(); ++i)
          n |= static_cast<uint32_t>(static_cast<unsigned char>(v.Data[i])) << (8 * i);
        Out += " dword " + std::to_string(n);
        break;
      }
      case TSettingsType::Binary:
        Out += " binary \"";
        for (char Ch : v.Data) {
          unsigned char c = static_cast<unsigned char>(Ch);
          Out += kHex[c >> 4];
          Out += kHex[c & 15];
        }
        Out += '"';
        break;
    }
    Out += '\n';
  }
  for (const TSettingsKey& Sub : Key.SubKeys)
    FormatKey(Sub, Path.empty() ? Sub.Name : Path + "\\" + Sub.Name, Out);
}

}  // namespace

bool ParseSettingsStore(const std::string& Text, TSettingsKey& Root) {
  // Root is reset on both sides of the parse, so a failure never leaves earlier contents in Root.
  Root = TSettingsKey();
  if (ParseLines(Text, Root)) return true;
  Root = TSettingsKey();
  return false;
}

std::string FormatSettingsStore(const TSettingsKey& Root) {
  std::string Out(kHeader);
  Out += '\n';
  FormatKey(Root, std::string(), Out);
  Out += "end\n";
  return Out;
}

TSettingsKey* FindSubKey(TSettingsKey& Key, const std::string& Name) {
  // Binary search, valid only while SubKeys stays sorted.
  auto It = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  return It != Key.SubKeys.end() && SameTextFolded(It->Name, Name) ? &*It : nullptr;
}

TSettingsKey& AddSubKey(TSettingsKey& Key, const std::string& Name) {
  auto It = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  if (It != Key.SubKeys.end() && SameTextFolded(It->Name, Name)) return *It;
  TSettingsKey k;
  k.Name = Name;
  // Inserting in sorted place keeps the order that lower_bound needs. It can move the other
  // subkeys, which is why earlier results last only until the subkeys change.
  return *Key.SubKeys.insert(It, std::move(k));
}

bool RemoveSubKey(TSettingsKey& Key, const std::string& Name) {
  auto It = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  if (It == Key.SubKeys.end() || !SameTextFolded(It->Name, Name)) return false;
  Key.SubKeys.erase(It);
  return true;
}

TSettingsValue* TSettingsValueList::Find(const std::string& Name) {
  const auto It = FIndex.find(FoldedText(Name));
  return It == FIndex.end() ? nullptr : &FItems[It->second];
}

void TSettingsValueList::Set(TSettingsValue Value) {
  // The stored name keeps the spelling it was first given; only the type and data are replaced.
  if (TSettingsValue* v = Find(Value.Name)) {
    v->Type = Value.Type;
    v->Data = std::move(Value.Data);
    return;
  }
  Add(std::move(Value));
}

bool TSettingsValueList::Add(TSettingsValue Value) {
  // The index entry comes first, so a duplicate adds nothing.
  if (!FIndex.emplace(FoldedText(Value.Name), FItems.size()).second) return false;
  FItems.push_back(std::move(Value));
  return true;
}

bool TSettingsValueList::Remove(const std::string& Name) {
  const auto It = FIndex.find(FoldedText(Name));
  if (It == FIndex.end()) return false;
  const size_t At = It->second;
  FIndex.erase(It);
  // Erasing moves later items down by one, so their index entries are renumbered. This costs time
  // in step with the number of values.
  FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(At));
  for (auto& Entry : FIndex)
    if (Entry.second > At) --Entry.second;
  return true;
}

TSettingsValue* FindValue(TSettingsKey& Key, const std::string& Name) {
  return Key.Values.Find(Name);
}

void SetValue(TSettingsKey& Key, TSettingsValue Value) { Key.Values.Set(std::move(Value)); }

bool RemoveValue(TSettingsKey& Key, const std::string& Name) { return Key.Values.Remove(Name); }

}  // namespace plat::detail
