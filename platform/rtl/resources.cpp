/*
 * Keeps one process-wide table of embedded resource files, registered as arrays of TResourceFile,
 * and answers Windows-style lookups from it. RegisterResourceFiles sorts each file by its
 * extension. A .strings file becomes numbered text lines; any other file becomes a binary entry
 * keyed by type and upper-cased name. UnregisterResourceFiles drops entries by the array they came
 * from. FindResource, LoadStr and LoadString read the table under its mutex, and TResourceStream
 * reads a found entry's bytes in place, without copying them.
 */
#include "platform/rtl/resources.h"
#include "platform/rtl/never_destroyed.h"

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
  // The file this text came from; it decides both what counts as a duplicate and which entries an
  // unregister removes.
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
  static TNeverDestroyed<ResourceTable> t;
  return *t;
}

[[noreturn]] void BadStringTable(const TResourceFile& f, size_t Line, const std::string& What) {
  throw Exception(std::string("String table ") + f.Path + " line " + std::to_string(Line) + ": " +
                  What);
}

std::string Unescape(const TResourceFile& f, size_t Line, std::string_view Text) {
  std::string Out;
  size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i++];
    if (c != '\\')
      Out += c;
    else if (!detail::DecodeEscape(Text, i, Out))
      BadStringTable(f, Line, "malformed escape after column " + std::to_string(i));
  }
  return Out;
}

void ParseStringTable(const TResourceFile& f, std::vector<std::pair<UINT, std::string>>& Out) {
  const char* p = reinterpret_cast<const char*>(f.Data);
  const char* End = p + f.Size;
  size_t LineNo = 0;
  while (p < End) {
    ++LineNo;
    const char* Eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(End - p)));
    const char* Next = Eol == nullptr ? End : Eol + 1;
    const char* Stop = Eol == nullptr ? End : Eol;
    if (Stop > p && Stop[-1] == '\r') --Stop;
    // Empty lines and lines starting with # are skipped. A CR before the newline is dropped first,
    // so CRLF files parse the same as LF files.
    if (Stop > p && *p != '#') {
      uint32_t Id = 0;
      const char* q = p;
      while (q < Stop && *q >= '0' && *q <= '9' && Id <= 65535) Id = Id * 10 + (*q++ - '0');
      if (q == p || Id > 65535) BadStringTable(f, LineNo, "expected an id from 0 to 65535");
      // Exactly one blank separates id and text, and any further blanks belong to the text: "7  a"
      // gives id 7 and text " a".
      if (q == Stop || (*q != ' ' && *q != '\t'))
        BadStringTable(f, LineNo, "expected one blank after the id");
      Out.emplace_back(
          Id, Unescape(f, LineNo, std::string_view(q + 1, static_cast<size_t>(Stop - q - 1))));
    }
    p = Next;
  }
}

bool EndsWithNoCase(const std::string& s, const char* Suffix) {
  size_t n = std::strlen(Suffix);
  return s.size() >= n && UpperAscii(s.substr(s.size() - n)) == UpperAscii(Suffix);
}

// Type and name of a file: the extension gives the type, the file name
// without folder and extension the name.
std::pair<WORD, std::string> Classify(const std::string& Path) {
  std::string File = Path.substr(Path.find_last_of('/') + 1);
  size_t Dot = File.find_last_of('.');
  // A file name whose only dot comes first keeps the dot: ".bmp" is named ".bmp" yet still typed
  // RT_BITMAP. "a.tar.gz" gives RT_RCDATA named "a.tar".
  std::string Name = Dot == std::string::npos || Dot == 0 ? File : File.substr(0, Dot);
  WORD Type = RT_RCDATA;
  if (EndsWithNoCase(File, ".bmp"))
    Type = RT_BITMAP;
  else if (EndsWithNoCase(File, ".cur"))
    Type = RT_CURSOR;
  else if (EndsWithNoCase(File, ".ico"))
    Type = RT_ICON;
  else if (EndsWithNoCase(File, ".strings"))
    Type = RT_STRING;
  return {Type, Name};
}

}  // namespace

void RegisterResourceFiles(const TResourceFile* Files, size_t Count) {
  // Parse and check everything before the table changes.
  std::vector<std::pair<UINT, std::string>> Strings;
  std::vector<std::pair<std::pair<WORD, std::string>, const TResourceFile*>> Blobs;
  std::vector<const TResourceFile*> StringOwners;
  for (size_t i = 0; i < Count; ++i) {
    const TResourceFile& f = Files[i];
    auto [type, name] = Classify(f.Path);
    if (type == RT_STRING) {
      ParseStringTable(f, Strings);
      // Every string the last file added gets that file as owner. After 3 strings from one file
      // and 2 from the next, the vector grows from 3 to 5, filled with the second file's pointer.
      StringOwners.resize(Strings.size(), &f);
    } else {
      Blobs.push_back({{type, name}, &f});
    }
  }
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  std::vector<std::pair<WORD, std::string>> Keys;
  for (auto& [key, f] : Blobs) {
    std::pair<WORD, std::string> k{key.first, UpperAscii(key.second)};
    auto Clash = t.blobs.find(k);
    // A key already held by the same file pointer is not a clash, so registering the same array
    // again replaces its entries. The same key twice within one call is a clash, even from one
    // file.
    if ((Clash != t.blobs.end() && Clash->second.Owner != f) ||
        std::find(Keys.begin(), Keys.end(), k) != Keys.end())
      throw Exception("Duplicate resource " + key.second + " (" + f->Path + ")");
    Keys.push_back(k);
  }
  std::vector<UINT> Ids;
  for (size_t i = 0; i < Strings.size(); ++i) {
    UINT Id = Strings[i].first;
    auto Clash = t.strings.find(Id);
    if ((Clash != t.strings.end() && Clash->second.Owner != StringOwners[i]) ||
        std::find(Ids.begin(), Ids.end(), Id) != Ids.end())
      throw Exception("Duplicate string id " + std::to_string(Id) + " (" + StringOwners[i]->Path +
                      ")");
    Ids.push_back(Id);
  }
  for (size_t i = 0; i < Blobs.size(); ++i) {
    const TResourceFile* f = Blobs[i].second;
    // Assigning through operator[] reuses an existing node, so an HRSRC handed out for a
    // re-registered key stays valid and sees the new data. The entry keeps the name as written;
    // the map key holds the upper-cased one.
    t.blobs[Keys[i]] =
        BlobEntry{TResourceEntry{Keys[i].first, Blobs[i].first.second, f->Data, f->Size}, f};
  }
  for (size_t i = 0; i < Strings.size(); ++i)
    t.strings[Strings[i].first] = StringEntry{std::move(Strings[i].second), StringOwners[i]};
}

void UnregisterResourceFiles(const TResourceFile* Files, size_t Count) {
  // Entries are matched by address range, so only the very array passed to RegisterResourceFiles
  // removes them; a copy of that array removes nothing.
  auto Owned = [&](const TResourceFile* f) { return f >= Files && f < Files + Count; };
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto It = t.blobs.begin(); It != t.blobs.end();)
    It = Owned(It->second.Owner) ? t.blobs.erase(It) : std::next(It);
  for (auto It = t.strings.begin(); It != t.strings.end();)
    It = Owned(It->second.Owner) ? t.strings.erase(It) : std::next(It);
}

HRSRC FindResource(HMODULE, const std::string& Name, WORD Type) {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  // Names compare ignoring ASCII case, and the module argument is not consulted.
  auto It = t.blobs.find({Type, UpperAscii(Name)});
  // The handle points into the table's node and stays usable until UnregisterResourceFiles erases
  // that entry.
  return It == t.blobs.end() ? nullptr : &It->second.Entry;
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
  auto It = t.strings.find(static_cast<UINT>(Ident));
  return It == t.strings.end() ? std::string() : It->second.Text;
}

Integer LoadString(HINSTANCE, UINT Ident, char* Buffer, Integer BufferMax) {
  if (Buffer == nullptr || BufferMax <= 0 || Ident > 65535) return 0;
  std::string s = LoadStr(static_cast<Integer>(Ident));
  // At most BufferMax-1 bytes are copied and the buffer is always terminated: "Hello" with
  // BufferMax 4 gives "Hel" and returns 3.
  size_t n = std::min(s.size(), static_cast<size_t>(BufferMax - 1));
  std::memcpy(Buffer, s.data(), n);
  Buffer[n] = '\0';
  return static_cast<Integer>(n);
}

TResourceStream::TResourceStream(HINSTANCE Instance, const std::string& ResName, WORD ResType) {
  HRSRC r = FindResource(Instance, ResName, ResType);
  if (r == nullptr) throw EResNotFound("Resource " + ResName + " not found");
  // The stream keeps pointing at the registered bytes, so the file's data must outlive the stream.
  FData = r->Data;
  FSize = r->Size;
}

int32_t TResourceStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  // Reads stop at the end of the data: at position 8 of 10 bytes, asking for 5 gives 2.
  int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TResourceStream::Write(const void*, int32_t) {
  throw EStreamError("Can't write to a read-only resource stream");
}

int64_t TResourceStream::Seek(int64_t Offset, uint16_t Origin) {
  // Any Origin other than current or end counts from the start. Results are clamped, so with 10
  // bytes, Seek(-15, soFromEnd) lands at 0.
  int64_t Base = Origin == soFromCurrent ? FPosition : Origin == soFromEnd ? FSize : 0;
  // Positions stay within 0 .. INT64_MAX; past the end, reads give 0 bytes.
  if (Offset < 0)
    FPosition = Offset < -Base ? 0 : Base + Offset;
  else
    FPosition = Offset > INT64_MAX - Base ? INT64_MAX : Base + Offset;
  return FPosition;
}

}  // namespace plat
