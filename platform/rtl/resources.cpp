#include "platform/rtl/resources.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/escapes.h"
#include "platform/rtl/exceptions.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TResourceStream, TStream, nullptr)

namespace {

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct StringEntry {
  std::string Text;
  const TResourceFile* Owner;
};

struct BlobEntry {
  TResourceEntry Entry;
  const TResourceFile* Owner;
};

struct ResourceTable {
  std::mutex lock;
  // Node-based, so that HRSRC values stay put while others come and go.
  std::map<std::pair<WORD, std::string>, BlobEntry> blobs;
  std::unordered_map<UINT, StringEntry> strings;
};

ResourceTable& Table() {
  static ResourceTable t;
  return t;
}

[[noreturn]] void BadStringTable(const TResourceFile& f, size_t line, const std::string& what) {
  throw Exception(std::string("String table ") + f.Path + " line " + std::to_string(line) + ": " +
                  what);
}

std::string Unescape(const TResourceFile& f, size_t line, std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i++];
    if (c != '\\')
      out += c;
    else if (!detail::DecodeEscape(text, i, out))
      BadStringTable(f, line, "malformed escape after column " + std::to_string(i));
  }
  return out;
}

void ParseStringTable(const TResourceFile& f, std::vector<std::pair<UINT, std::string>>& out) {
  const char* p = reinterpret_cast<const char*>(f.Data);
  const char* end = p + f.Size;
  size_t lineNo = 0;
  while (p < end) {
    ++lineNo;
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* next = eol == nullptr ? end : eol + 1;
    const char* stop = eol == nullptr ? end : eol;
    if (stop > p && stop[-1] == '\r') --stop;
    if (stop > p && *p != '#') {
      uint32_t id = 0;
      const char* q = p;
      while (q < stop && *q >= '0' && *q <= '9' && id <= 65535) id = id * 10 + (*q++ - '0');
      if (q == p || id > 65535) BadStringTable(f, lineNo, "expected an id from 0 to 65535");
      if (q == stop || (*q != ' ' && *q != '\t'))
        BadStringTable(f, lineNo, "expected one blank after the id");
      out.emplace_back(
          id, Unescape(f, lineNo, std::string_view(q + 1, static_cast<size_t>(stop - q - 1))));
    }
    p = next;
  }
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && UpperAscii(s.substr(s.size() - n)) == UpperAscii(suffix);
}

// Type and name of a file: the extension gives the type, the file name
// without folder and extension the name.
std::pair<WORD, std::string> Classify(const std::string& path) {
  std::string file = path.substr(path.find_last_of('/') + 1);
  size_t dot = file.find_last_of('.');
  std::string name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
  WORD type = RT_RCDATA;
  if (EndsWithNoCase(file, ".bmp"))
    type = RT_BITMAP;
  else if (EndsWithNoCase(file, ".cur"))
    type = RT_CURSOR;
  else if (EndsWithNoCase(file, ".ico"))
    type = RT_ICON;
  else if (EndsWithNoCase(file, ".strings"))
    type = RT_STRING;
  return {type, name};
}

}  // namespace

void RegisterResourceFiles(const TResourceFile* Files, size_t Count) {
  // Parse and check everything before the table changes.
  std::vector<std::pair<UINT, std::string>> strings;
  std::vector<std::pair<std::pair<WORD, std::string>, const TResourceFile*>> blobs;
  std::vector<const TResourceFile*> stringOwners;
  for (size_t i = 0; i < Count; ++i) {
    const TResourceFile& f = Files[i];
    auto [type, name] = Classify(f.Path);
    if (type == RT_STRING) {
      ParseStringTable(f, strings);
      stringOwners.resize(strings.size(), &f);
    } else {
      blobs.push_back({{type, name}, &f});
    }
  }
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  std::vector<std::pair<WORD, std::string>> keys;
  for (auto& [key, f] : blobs) {
    std::pair<WORD, std::string> k{key.first, UpperAscii(key.second)};
    auto clash = t.blobs.find(k);
    if ((clash != t.blobs.end() && clash->second.Owner != f) ||
        std::find(keys.begin(), keys.end(), k) != keys.end())
      throw Exception("Duplicate resource " + key.second + " (" + f->Path + ")");
    keys.push_back(k);
  }
  std::vector<UINT> ids;
  for (size_t i = 0; i < strings.size(); ++i) {
    UINT id = strings[i].first;
    auto clash = t.strings.find(id);
    if ((clash != t.strings.end() && clash->second.Owner != stringOwners[i]) ||
        std::find(ids.begin(), ids.end(), id) != ids.end())
      throw Exception("Duplicate string id " + std::to_string(id) + " (" + stringOwners[i]->Path +
                      ")");
    ids.push_back(id);
  }
  for (size_t i = 0; i < blobs.size(); ++i) {
    const TResourceFile* f = blobs[i].second;
    t.blobs[keys[i]] =
        BlobEntry{TResourceEntry{keys[i].first, blobs[i].first.second, f->Data, f->Size}, f};
  }
  for (size_t i = 0; i < strings.size(); ++i)
    t.strings[strings[i].first] = StringEntry{std::move(strings[i].second), stringOwners[i]};
}

void UnregisterResourceFiles(const TResourceFile* Files, size_t Count) {
  auto owned = [&](const TResourceFile* f) { return f >= Files && f < Files + Count; };
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.blobs.begin(); it != t.blobs.end();)
    it = owned(it->second.Owner) ? t.blobs.erase(it) : std::next(it);
  for (auto it = t.strings.begin(); it != t.strings.end();)
    it = owned(it->second.Owner) ? t.strings.erase(it) : std::next(it);
}

HRSRC FindResource(HMODULE, const std::string& Name, WORD Type) {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.blobs.find({Type, UpperAscii(Name)});
  return it == t.blobs.end() ? nullptr : &it->second.Entry;
}

HGLOBAL LoadResource(HMODULE, HRSRC ResInfo) {
  if (ResInfo == nullptr) return nullptr;
  return const_cast<unsigned char*>(ResInfo->Data);
}

const void* LockResource(HGLOBAL ResData) { return ResData; }

DWORD SizeofResource(HMODULE, HRSRC ResInfo) { return ResInfo == nullptr ? 0 : ResInfo->Size; }

std::string LoadStr(Integer Ident) {
  if (Ident < 0 || Ident > 65535) return std::string();
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.strings.find(static_cast<UINT>(Ident));
  return it == t.strings.end() ? std::string() : it->second.Text;
}

Integer LoadString(HINSTANCE, UINT Ident, char* Buffer, Integer BufferMax) {
  if (Buffer == nullptr || BufferMax <= 0 || Ident > 65535) return 0;
  std::string s = LoadStr(static_cast<Integer>(Ident));
  size_t n = std::min(s.size(), static_cast<size_t>(BufferMax - 1));
  std::memcpy(Buffer, s.data(), n);
  Buffer[n] = '\0';
  return static_cast<Integer>(n);
}

TResourceStream::TResourceStream(HINSTANCE Instance, const std::string& ResName, WORD ResType) {
  HRSRC r = FindResource(Instance, ResName, ResType);
  if (r == nullptr) throw EResNotFound("Resource " + ResName + " not found");
  data_ = r->Data;
  size_ = r->Size;
}

int32_t TResourceStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || position_ >= size_) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, size_ - position_));
  std::memcpy(Buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TResourceStream::Write(const void*, int32_t) {
  throw EStreamError("Can't write to a read-only resource stream");
}

int64_t TResourceStream::Seek(int64_t Offset, uint16_t Origin) {
  int64_t base = Origin == soFromCurrent ? position_ : Origin == soFromEnd ? size_ : 0;
  // Positions stay within 0 .. INT64_MAX; past the end, reads give 0 bytes.
  if (Offset < 0)
    position_ = Offset < -base ? 0 : base + Offset;
  else
    position_ = Offset > INT64_MAX - base ? INT64_MAX : base + Offset;
  return position_;
}

}  // namespace plat
