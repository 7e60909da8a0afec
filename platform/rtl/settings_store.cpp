#include "platform/rtl/settings_store.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/casefold.h"
#include "platform/rtl/escapes.h"

namespace plat::detail {

namespace {

constexpr std::string_view kHeader = "zandrel-settings 1";
const char kHex[] = "0123456789ABCDEF";

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Reads a quoted string at the start of Line; advances Line past it.
bool TakeQuoted(std::string_view& line, std::string& out) {
  out.clear();
  if (line.empty() || line[0] != '"') return false;
  size_t i = 1;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i++]);
    if (c == '"') {
      line.remove_prefix(i);
      return true;
    }
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (!DecodeEscape(line, i, out)) return false;
  }
  return false;
}

bool TakeWord(std::string_view& line, std::string_view word) {
  if (line.substr(0, word.size()) != word) return false;
  line.remove_prefix(word.size());
  return true;
}

bool ParseDWord(std::string_view s, std::string& data) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  data.clear();
  for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
  return true;
}

bool ParseHex(std::string_view s, std::string& data) {
  if (s.size() % 2 != 0) return false;
  data.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigitValue(s[i]), lo = HexDigitValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    data += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool SplitPath(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t sep = path.find('\\', start);
    std::string name =
        path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    if (name.empty() || name.size() > kMaxKeyNameLength) return false;
    names.push_back(std::move(name));
    if (names.size() > kMaxKeyDepth) return false;
    if (sep == std::string::npos) return true;
    start = sep + 1;
  }
}

bool ParseLines(const std::string& text, TSettingsKey& root) {
  if (text.size() > kMaxStoreFileSize) return false;
  std::string_view rest(text);
  bool header = false, sawRoot = false, ended = false;
  TSettingsKey* current = nullptr;
  std::string quoted;
  std::vector<std::string> names;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) return false;  // every line ends
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ended) return false;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
    } else if (line == "end") {
      ended = true;
    } else if (TakeWord(line, "key ")) {
      if (!TakeQuoted(line, quoted) || !line.empty() || !SplitPath(quoted, names)) return false;
      if (!sawRoot) {
        if (!names.empty()) return false;
        sawRoot = true;
        current = &root;
        continue;
      }
      if (names.empty()) return false;
      TSettingsKey* parent = &root;
      for (size_t i = 0; i + 1 < names.size(); ++i) {
        parent = FindSubKey(*parent, names[i]);
        if (parent == nullptr) return false;
      }
      if (FindSubKey(*parent, names.back()) != nullptr) return false;
      current = &AddSubKey(*parent, names.back());
    } else if (TakeWord(line, "value ")) {
      if (current == nullptr) return false;
      TSettingsValue v;
      if (!TakeQuoted(line, v.Name) || v.Name.size() > kMaxValueNameLength) return false;
      if (FindValue(*current, v.Name) != nullptr) return false;
      if (TakeWord(line, " sz ")) {
        v.Type = TSettingsType::String;
        if (!TakeQuoted(line, v.Data) || !line.empty()) return false;
      } else if (TakeWord(line, " dword ")) {
        v.Type = TSettingsType::DWord;
        if (!ParseDWord(line, v.Data)) return false;
      } else if (TakeWord(line, " binary ")) {
        v.Type = TSettingsType::Binary;
        if (!TakeQuoted(line, quoted) || !line.empty() || !ParseHex(quoted, v.Data)) return false;
      } else {
        return false;
      }
      current->Values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return ended && sawRoot;
}

void FormatKey(const TSettingsKey& key, const std::string& path, std::string& out) {
  out += "key ";
  AppendQuoted(out, path);
  out += '\n';
  for (const TSettingsValue& v : key.Values) {
    out += "value ";
    AppendQuoted(out, v.Name);
    switch (v.Type) {
      case TSettingsType::String:
        out += " sz ";
        AppendQuoted(out, v.Data);
        break;
      case TSettingsType::DWord: {
        uint32_t n = 0;
        for (size_t i = 0; i < 4 && i < v.Data.size(); ++i)
          n |= static_cast<uint32_t>(static_cast<unsigned char>(v.Data[i])) << (8 * i);
        out += " dword " + std::to_string(n);
        break;
      }
      case TSettingsType::Binary:
        out += " binary \"";
        for (char ch : v.Data) {
          unsigned char c = static_cast<unsigned char>(ch);
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
        out += '"';
        break;
    }
    out += '\n';
  }
  for (const TSettingsKey& sub : key.SubKeys)
    FormatKey(sub, path.empty() ? sub.Name : path + "\\" + sub.Name, out);
}

bool NameLess(const TSettingsKey& k, const std::string& name) {
  return CompareTextFolded(k.Name, name) < 0;
}

}  // namespace

bool ParseSettingsStore(const std::string& Text, TSettingsKey& Root) {
  Root = TSettingsKey();
  if (ParseLines(Text, Root)) return true;
  Root = TSettingsKey();
  return false;
}

std::string FormatSettingsStore(const TSettingsKey& Root) {
  std::string out(kHeader);
  out += '\n';
  FormatKey(Root, std::string(), out);
  out += "end\n";
  return out;
}

TSettingsKey* FindSubKey(TSettingsKey& Key, const std::string& Name) {
  auto it = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  return it != Key.SubKeys.end() && SameTextFolded(it->Name, Name) ? &*it : nullptr;
}

TSettingsKey& AddSubKey(TSettingsKey& Key, const std::string& Name) {
  auto it = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  if (it != Key.SubKeys.end() && SameTextFolded(it->Name, Name)) return *it;
  TSettingsKey k;
  k.Name = Name;
  return *Key.SubKeys.insert(it, std::move(k));
}

bool RemoveSubKey(TSettingsKey& Key, const std::string& Name) {
  auto it = std::lower_bound(Key.SubKeys.begin(), Key.SubKeys.end(), Name, NameLess);
  if (it == Key.SubKeys.end() || !SameTextFolded(it->Name, Name)) return false;
  Key.SubKeys.erase(it);
  return true;
}

TSettingsValue* FindValue(TSettingsKey& Key, const std::string& Name) {
  for (TSettingsValue& v : Key.Values)
    if (SameTextFolded(v.Name, Name)) return &v;
  return nullptr;
}

void SetValue(TSettingsKey& Key, TSettingsValue Value) {
  if (TSettingsValue* v = FindValue(Key, Value.Name)) {
    v->Type = Value.Type;
    v->Data = std::move(Value.Data);
    return;
  }
  Key.Values.push_back(std::move(Value));
}

bool RemoveValue(TSettingsKey& Key, const std::string& Name) {
  for (auto it = Key.Values.begin(); it != Key.Values.end(); ++it) {
    if (SameTextFolded(it->Name, Name)) {
      Key.Values.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace plat::detail
