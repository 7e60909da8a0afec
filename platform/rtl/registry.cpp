#include "platform/rtl/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/settings_store.h"
#include "platform/rtl/sysutils.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TRegistry, TObject, &NewObject<TRegistry>)

namespace {

using detail::TSettingsKey;
using detail::TSettingsType;
using detail::TSettingsValue;

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT:
      return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
      return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
      return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
      return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG:
      return "HKEY_CURRENT_CONFIG";
    default:
      return nullptr;
  }
}

// What identifies one version of a store file: every save renames a new
// file into place, so the inode changes with each one.
struct FileSignature {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  int64_t ModifiedNs = 0;
  friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

FileSignature SignatureOf(const std::string& file) {
  FileSignature s;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = st.st_size;
  s.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Reads a whole store file; false when it cannot be read or is too big.
bool ReadStoreFile(const std::string& file, std::string& text) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= detail::kMaxStoreFileSize;
  text.clear();
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > detail::kMaxStoreFileSize) ok = false;
  }
  ::close(fd);
  return ok;
}

struct CachedStore {
  bool Loaded = false;
  // The file exists but does not parse: it is kept aside before the first
  // write over it, so that the settings it still holds are not lost.
  bool Damaged = false;
  FileSignature Signature;
  TSettingsKey Root;
};

// The stores of this process, re-read whenever their file has changed, so
// that several TRegistry objects (and other processes) see each other's
// changes.
struct StoreCache {
  std::mutex lock;
  std::map<std::string, CachedStore> stores;
};

StoreCache& Cache() {
  static StoreCache c;
  return c;
}

std::string StoreFile(HKEY root) {
  const char* name = RootName(root);
  return name == nullptr ? std::string() : SettingsFolder() + name + ".settings";
}

// The current contents of a store (cache lock held). A missing, unreadable
// or corrupt file reads as empty.
// A store folder in the shared temporary folder that someone else made, or
// that is a link, is neither read nor written.
bool UsableFolder(const std::string& folder) {
  const std::string temp = IncludeTrailingPathDelimiter(GetTempPath());
  return folder.compare(0, temp.size(), temp) != 0 || IsPrivateFolder(folder);
}

CachedStore& Load(const std::string& file) {
  CachedStore& s = Cache().stores[file];
  if (!UsableFolder(ExtractFilePath(file))) {
    s = CachedStore();
    return s;
  }
  FileSignature now = SignatureOf(file);
  if (s.Loaded && now == s.Signature) return s;
  std::string text;
  s.Damaged = false;
  if (!now.Exists || !ReadStoreFile(file, text) || !detail::ParseSettingsStore(text, s.Root)) {
    s.Root = TSettingsKey();
    s.Damaged = now.Exists;
  }
  s.Signature = now;
  s.Loaded = true;
  return s;
}

// Writes a new version of a store (cache lock held); raises on failure and
// leaves both the file and the cache as they were.
void Save(const std::string& file, CachedStore& s, TSettingsKey root) {
  const std::string folder = ExtractFilePath(file);
  if (!UsableFolder(folder)) throw EFCreateError("Cannot create the settings folder " + folder);
  if (!DirectoryExists(folder)) {
    const std::string parent = ExtractFilePath(ExcludeTrailingPathDelimiter(folder));
    if (!ForceDirectories(parent) ||
        (::mkdir(folder.c_str(), 0700) != 0 && !DirectoryExists(folder)))
      throw EFCreateError("Cannot create the settings folder " + folder);
  }
  const std::string text = detail::FormatSettingsStore(root);
  // A store that could not be read back is not written.
  if (text.size() > detail::kMaxStoreFileSize) throw ERegistryException(sSettingsTooLarge);
  if (s.Damaged && SignatureOf(file) == s.Signature) {
    const std::string kept = file + ".bad";
    if (::rename(file.c_str(), kept.c_str()) == 0)
      OutputDebugString(Format(sSettingsStoreKeptAside, {file, kept}));
  }
  s.Damaged = false;
  SafeSaveToFile(
      file, [&](TStream& out) { out.WriteBuffer(text.data(), static_cast<int32_t>(text.size())); });
  s.Root = std::move(root);
  s.Signature = SignatureOf(file);
}

TSettingsKey* Walk(TSettingsKey& root, const std::vector<std::string>& path) {
  TSettingsKey* k = &root;
  for (const std::string& name : path) {
    k = detail::FindSubKey(*k, name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// Runs Change on a copy of the store; when it reports a change, the copy
// is saved and becomes the store. Returns what Change returned.
template <class F>
bool Modify(HKEY rootKey, F&& change) {
  const std::string file = StoreFile(rootKey);
  if (file.empty()) throw ERegistryException(sInvalidRootKey);
  std::lock_guard<std::mutex> g(Cache().lock);
  CachedStore& s = Load(file);
  TSettingsKey copy = s.Root;
  if (!change(copy)) return false;
  Save(file, s, std::move(copy));
  return true;
}

// Runs Look on the store (read only). False for an unknown root key.
template <class F>
bool Inspect(HKEY rootKey, F&& look) {
  const std::string file = StoreFile(rootKey);
  if (file.empty()) return false;
  std::lock_guard<std::mutex> g(Cache().lock);
  return look(Load(file).Root);
}

[[noreturn]] void ReadError(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}
[[noreturn]] void GetDataFailed(const std::string& name) {
  throw ERegistryException("Failed to get data for '" + name + "'");
}

}  // namespace

std::string SettingsFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string dir = home != nullptr ? home : "";
    if (dir.empty()) {
      struct passwd pw;
      struct passwd* found = nullptr;
      char buffer[4096];
      if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        dir = found->pw_dir;
    }
    // Without a home the store lives in the shared temporary folder, in a
    // folder of this user's own.
    if (dir.empty())
      return IncludeTrailingPathDelimiter(GetTempPath()) + "zandrel-" +
             std::to_string(::getuid()) + "/";
    base = dir + "/.config";
  }
  return IncludeTrailingPathDelimiter(base) + "zandrel/";
}

bool IsPrivateFolder(const std::string& Folder) {
  struct stat St;
  if (::lstat(ExcludeTrailingPathDelimiter(Folder).c_str(), &St) != 0) return errno == ENOENT;
  return S_ISDIR(St.st_mode) && St.st_uid == ::getuid() && (St.st_mode & 022) == 0;
}

void TRegistry::SetRootKey(HKEY Value) {
  CloseKey();
  root_ = Value;
}

std::string TRegistry::GetCurrentPath() const {
  std::string path;
  for (const std::string& name : current_) path += (path.empty() ? "" : "\\") + name;
  return path;
}

bool TRegistry::ResolvePath(const std::string& Key, std::vector<std::string>& Path) const {
  size_t start = 0;
  if (!Key.empty() && Key[0] == '\\') {
    Path.clear();
    start = 1;
  } else {
    Path = open_ ? current_ : std::vector<std::string>();
  }
  std::string rest = Key.substr(start);
  if (!rest.empty() && rest.back() == '\\') rest.pop_back();
  if (rest.empty()) return true;
  size_t pos = 0;
  for (;;) {
    size_t sep = rest.find('\\', pos);
    std::string name = rest.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
    if (name.empty() || name.size() > detail::kMaxKeyNameLength) return false;
    Path.push_back(std::move(name));
    if (Path.size() > detail::kMaxKeyDepth) return false;
    if (sep == std::string::npos) return true;
    pos = sep + 1;
  }
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  std::vector<std::string> path;
  if (!ResolvePath(Key, path)) return false;
  bool ok;
  if (CanCreate) {
    try {
      Modify(root_, [&](TSettingsKey& root) {
        bool added = false;
        TSettingsKey* k = &root;
        for (const std::string& name : path) {
          TSettingsKey* next = detail::FindSubKey(*k, name);
          if (next == nullptr) {
            next = &detail::AddSubKey(*k, name);
            added = true;
          }
          k = next;
        }
        return added;
      });
      ok = true;
    } catch (const Exception&) {
      ok = false;
    }
  } else {
    ok = Inspect(root_, [&](TSettingsKey& root) { return Walk(root, path) != nullptr; });
  }
  if (ok) {
    current_ = std::move(path);
    open_ = true;
  }
  return ok;
}

bool TRegistry::CreateKey(const std::string& Key) {
  std::vector<std::string> saved = current_;
  bool wasOpen = open_;
  bool ok = OpenKey(Key, true);
  current_ = std::move(saved);
  open_ = wasOpen;
  if (!ok) throw ERegistryException("Failed to create key " + Key);
  return true;
}

void TRegistry::CloseKey() {
  open_ = false;
  current_.clear();
}

bool TRegistry::KeyExists(const std::string& Key) {
  std::vector<std::string> path;
  if (!ResolvePath(Key, path)) return false;
  return Inspect(root_, [&](TSettingsKey& root) { return Walk(root, path) != nullptr; });
}

bool TRegistry::DeleteKey(const std::string& Key) {
  std::vector<std::string> path;
  if (!ResolvePath(Key, path) || path.empty()) return false;
  try {
    return Modify(root_, [&](TSettingsKey& root) {
      std::vector<std::string> parentPath(path.begin(), path.end() - 1);
      TSettingsKey* parent = Walk(root, parentPath);
      return parent != nullptr && detail::RemoveSubKey(*parent, path.back());
    });
  } catch (const Exception&) {
    return false;
  }
}

bool TRegistry::HasSubKeys() {
  if (!open_) return false;
  return Inspect(root_, [&](TSettingsKey& root) {
    TSettingsKey* k = Walk(root, current_);
    return k != nullptr && !k->SubKeys.empty();
  });
}

void TRegistry::GetNames(TStrings* Strings, bool Keys) {
  std::vector<std::string> names;
  if (open_) {
    Inspect(root_, [&](TSettingsKey& root) {
      if (TSettingsKey* k = Walk(root, current_)) {
        if (Keys)
          for (const TSettingsKey& sub : k->SubKeys) names.push_back(sub.Name);
        else
          for (const TSettingsValue& v : k->Values) names.push_back(v.Name);
      }
      return true;
    });
  }
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const std::string& n : names) Strings->Add(n);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TRegistry::GetKeyNames(TStrings* Strings) { GetNames(Strings, true); }
void TRegistry::GetValueNames(TStrings* Strings) { GetNames(Strings, false); }

bool TRegistry::GetValue(const std::string& Name, uint8_t& Type, std::string& Data) {
  if (!open_) return false;
  return Inspect(root_, [&](TSettingsKey& root) {
    TSettingsKey* k = Walk(root, current_);
    TSettingsValue* v = k == nullptr ? nullptr : detail::FindValue(*k, Name);
    if (v == nullptr) return false;
    Type = static_cast<uint8_t>(v->Type);
    Data = v->Data;
    return true;
  });
}

void TRegistry::PutValue(const std::string& Name, uint8_t Type, std::string Data) {
  const std::string failed = "Failed to set data for '" + Name + "'";
  if (!open_ || Name.size() > detail::kMaxValueNameLength) throw ERegistryException(failed);
  bool keyFound = true;
  try {
    Modify(root_, [&](TSettingsKey& root) {
      TSettingsKey* k = Walk(root, current_);
      if (k == nullptr) return keyFound = false;
      detail::SetValue(*k, TSettingsValue{Name, static_cast<TSettingsType>(Type), std::move(Data)});
      return true;
    });
  } catch (const ERegistryException&) {
    throw;
  } catch (const Exception& e) {
    throw ERegistryException(failed + ". " + e.Message);
  }
  if (!keyFound) throw ERegistryException(failed);
}

bool TRegistry::ValueExists(const std::string& Name) {
  uint8_t type;
  std::string data;
  return GetValue(Name, type, data);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!open_) return false;
  try {
    return Modify(root_, [&](TSettingsKey& root) {
      TSettingsKey* k = Walk(root, current_);
      return k != nullptr && detail::RemoveValue(*k, Name);
    });
  } catch (const Exception&) {
    return false;
  }
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  Value = TRegDataInfo();
  uint8_t type;
  std::string data;
  if (!GetValue(ValueName, type, data)) return false;
  switch (static_cast<TSettingsType>(type)) {
    case TSettingsType::String:
      Value.RegData = rdString;
      Value.DataSize = static_cast<int32_t>(data.size() + 1);
      break;
    case TSettingsType::DWord:
      Value.RegData = rdInteger;
      Value.DataSize = static_cast<int32_t>(data.size());
      break;
    case TSettingsType::Binary:
      Value.RegData = rdBinary;
      Value.DataSize = static_cast<int32_t>(data.size());
      break;
  }
  return true;
}

int32_t TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  GetDataInfo(ValueName, info);
  return info.RegData;
}

std::string TRegistry::ReadString(const std::string& Name) {
  uint8_t type;
  std::string data;
  if (!GetValue(Name, type, data)) return std::string();
  if (static_cast<TSettingsType>(type) != TSettingsType::String) ReadError(Name);
  return data;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  PutValue(Name, static_cast<uint8_t>(TSettingsType::String), Value);
}

int32_t TRegistry::ReadInteger(const std::string& Name) {
  uint8_t type;
  std::string data;
  if (!GetValue(Name, type, data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(type) != TSettingsType::DWord || data.size() != 4) ReadError(Name);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  const uint32_t v = static_cast<uint32_t>(Value);
  std::string data;
  for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
  PutValue(Name, static_cast<uint8_t>(TSettingsType::DWord), std::move(data));
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const std::string& Name, bool Value) {
  WriteInteger(Name, Value ? 1 : 0);
}

double TRegistry::ReadFloat(const std::string& Name) {
  uint8_t type;
  std::string data;
  if (!GetValue(Name, type, data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(type) != TSettingsType::Binary || data.size() != sizeof(double))
    ReadError(Name);
  double v;
  std::memcpy(&v, data.data(), sizeof v);
  return v;
}

void TRegistry::WriteFloat(const std::string& Name, double Value) {
  WriteBinaryData(Name, &Value, sizeof Value);
}

int32_t TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize) {
  uint8_t type;
  std::string data;
  if (!GetValue(Name, type, data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(type) != TSettingsType::Binary) ReadError(Name);
  if (BufSize < 0 || data.size() > static_cast<size_t>(BufSize)) GetDataFailed(Name);
  if (!data.empty()) std::memcpy(Buffer, data.data(), data.size());
  return static_cast<int32_t>(data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize) {
  if (BufSize < 0 || (BufSize > 0 && Buffer == nullptr))
    throw ERegistryException("Failed to set data for '" + Name + "'");
  std::string data;
  if (BufSize > 0) data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
  PutValue(Name, static_cast<uint8_t>(TSettingsType::Binary), std::move(data));
}

}  // namespace plat
