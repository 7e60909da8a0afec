#include "platform/rtl/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

const char* RootName(HKEY Root) {
  switch (Root) {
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

FileSignature SignatureOf(const std::string& File) {
  FileSignature s;
  struct stat St;
  if (::stat(File.c_str(), &St) != 0) return s;
  s.Exists = true;
  s.Device = St.st_dev;
  s.Inode = St.st_ino;
  s.Size = St.st_size;
  s.ModifiedNs = static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  return s;
}

// Reads a whole store file; false when it cannot be read or is too big.
bool ReadStoreFile(const std::string& File, std::string& Text) {
  // Without blocking, so a named pipe in its place cannot hold the reader.
  int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return false;
  struct stat St;
  bool Ok = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size >= 0 &&
            static_cast<uint64_t>(St.st_size) <= detail::kMaxStoreFileSize;
  Text.clear();
  char Buffer[65536];
  while (Ok) {
    ssize_t n = ::read(Fd, Buffer, sizeof Buffer);
    if (n < 0) Ok = false;
    if (n <= 0) break;
    Text.append(Buffer, static_cast<size_t>(n));
    if (Text.size() > detail::kMaxStoreFileSize) Ok = false;
  }
  ::close(Fd);
  return Ok;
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

std::string StoreFile(HKEY Root) {
  const char* Name = RootName(Root);
  return Name == nullptr ? std::string() : SettingsFolder() + Name + ".settings";
}

// The current contents of a store (cache lock held). A missing, unreadable
// or corrupt file reads as empty.
// A store folder in the shared temporary folder that someone else made, or
// that is a link, is neither read nor written.
bool UsableFolder(const std::string& Folder) {
  const std::string Temp = IncludeTrailingPathDelimiter(GetTempPath());
  return Folder.compare(0, Temp.size(), Temp) != 0 || IsPrivateFolder(Folder);
}

CachedStore& Load(const std::string& File) {
  CachedStore& s = Cache().stores[File];
  if (!UsableFolder(ExtractFilePath(File))) {
    s = CachedStore();
    return s;
  }
  FileSignature Now = SignatureOf(File);
  if (s.Loaded && Now == s.Signature) return s;
  std::string Text;
  s.Damaged = false;
  if (!Now.Exists || !ReadStoreFile(File, Text) || !detail::ParseSettingsStore(Text, s.Root)) {
    s.Root = TSettingsKey();
    s.Damaged = Now.Exists;
  }
  s.Signature = Now;
  s.Loaded = true;
  return s;
}

// Makes the store folder when it is missing; raises EFCreateError when it
// cannot, or when the folder may not be used.
void MakeStoreFolder(const std::string& Folder) {
  if (!UsableFolder(Folder)) throw EFCreateError("Cannot create the settings folder " + Folder);
  if (!DirectoryExists(Folder)) {
    const std::string Parent = ExtractFilePath(ExcludeTrailingPathDelimiter(Folder));
    if (!ForceDirectories(Parent) ||
        (::mkdir(Folder.c_str(), 0700) != 0 && !DirectoryExists(Folder)))
      throw EFCreateError("Cannot create the settings folder " + Folder);
  }
}

// How long a change waits while another program changes the same store.
constexpr auto kStoreLockWait = std::chrono::seconds(3);

// An exclusive advisory lock on the store folder, held for one
// read-modify-write so that programs sharing the stores never write over
// each other's changes. The folder itself is locked, so no lock file joins
// the stores. The system drops the lock when its holder ends, however it
// ends. Raises ERegistryException when the lock is not had in time.
class TStoreLock {
 public:
  TStoreLock(const std::string& Folder, const std::string& File) {
    FFd = ::open(ExcludeTrailingPathDelimiter(Folder).c_str(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FFd < 0) throw ERegistryException(Format(sSettingsStoreBusy, {File}));
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) return;
    // Another program holds it. The wait blocks in the system, which hands
    // the lock on as it is released (polling would lose it to a program
    // writing in a loop), on a helper thread so that it can end on time; a
    // lock the helper gets after the wait ended is dropped at once.
    const int HelperFd = ::dup(FFd);  // the same open file, so the same lock
    if (HelperFd < 0) Busy(File);
    auto Wait = std::make_shared<TWait>();
    std::thread([Wait, HelperFd] {
      int Result;
      do {
        Result = ::flock(HelperFd, LOCK_EX);
      } while (Result != 0 && errno == EINTR);
      std::lock_guard<std::mutex> g(Wait->FLock);
      if (Wait->FAbandoned && Result == 0) ::flock(HelperFd, LOCK_UN);
      ::close(HelperFd);
      Wait->FLocked = Result == 0;
      Wait->FDone = true;
      Wait->FChanged.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(Wait->FLock);
    if (!Wait->FChanged.wait_for(g, kStoreLockWait, [&] { return Wait->FDone; })) {
      Wait->FAbandoned = true;
      g.unlock();
      Busy(File);
    }
    if (!Wait->FLocked) {
      g.unlock();
      Busy(File);
    }
  }
  ~TStoreLock() { ::close(FFd); }  // closing releases the lock
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  struct TWait {
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FDone = false;
    bool FLocked = false;
    bool FAbandoned = false;
  };
  [[noreturn]] void Busy(const std::string& File) {
    ::close(FFd);
    throw ERegistryException(Format(sSettingsStoreBusy, {File}));
  }

  int FFd = -1;
};

// Removes what the safe saves of File left behind (".<name>.<8 hex
// digits>.tmp" beside it) when their writers were killed mid-save. Every
// writer saves only while it holds the store's lock, so with the lock held
// no such file belongs to a writer that still runs.
void RemoveLeftTemporaries(const std::string& Folder, const std::string& File) {
  const std::string Stem = "." + ExtractFileName(File) + ".";
  DIR* Dir = ::opendir(Folder.c_str());
  if (Dir == nullptr) return;
  std::vector<std::string> Left;
  while (const dirent* Entry = ::readdir(Dir)) {
    const std::string Name = Entry->d_name;
    if (Name.size() != Stem.size() + 8 + 4 || Name.compare(0, Stem.size(), Stem) != 0 ||
        Name.compare(Stem.size() + 8, 4, ".tmp") != 0)
      continue;
    bool Hex = true;
    for (size_t i = Stem.size(); i < Stem.size() + 8; ++i)
      Hex = Hex && std::isxdigit(static_cast<unsigned char>(Name[i])) != 0;
    if (Hex) Left.push_back(Name);
  }
  ::closedir(Dir);
  for (const std::string& Name : Left) ::unlink((IncludeTrailingPathDelimiter(Folder) + Name).c_str());
}

// Writes a new version of a store (cache lock and store lock held); raises
// on failure and leaves both the file and the cache as they were.
void Save(const std::string& File, CachedStore& s, TSettingsKey Root) {
  MakeStoreFolder(ExtractFilePath(File));
  const std::string Text = detail::FormatSettingsStore(Root);
  // A store that could not be read back is not written.
  if (Text.size() > detail::kMaxStoreFileSize) throw ERegistryException(sSettingsTooLarge);
  if (s.Damaged && SignatureOf(File) == s.Signature) {
    const std::string Kept = File + ".bad";
    if (::rename(File.c_str(), Kept.c_str()) == 0)
      OutputDebugString(Format(sSettingsStoreKeptAside, {File, Kept}));
  }
  s.Damaged = false;
  SafeSaveToFile(
      File, [&](TStream& Out) { Out.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size())); });
  s.Root = std::move(Root);
  s.Signature = SignatureOf(File);
}

TSettingsKey* Walk(TSettingsKey& Root, const std::vector<std::string>& Path) {
  TSettingsKey* k = &Root;
  for (const std::string& Name : Path) {
    k = detail::FindSubKey(*k, Name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// Runs Change on a copy of the store as it is on disk, under the store's
// lock; when it reports a change, the copy is saved and becomes the store.
// Returns what Change returned. Change may run twice (first without the
// lock, when there is no store folder yet), each time on a fresh copy.
template <class F>
bool Modify(HKEY RootKey, F&& Change) {
  const std::string File = StoreFile(RootKey);
  if (File.empty()) throw ERegistryException(sInvalidRootKey);
  std::lock_guard<std::mutex> g(Cache().lock);
  const std::string Folder = ExtractFilePath(File);
  if (!DirectoryExists(Folder) || !UsableFolder(Folder)) {
    // A change that changes nothing makes no folder.
    TSettingsKey Copy = Load(File).Root;
    if (!Change(Copy)) return false;
    MakeStoreFolder(Folder);
  }
  TStoreLock Lock(Folder, File);
  RemoveLeftTemporaries(Folder, File);
  CachedStore& s = Load(File);  // re-read when another program changed it
  TSettingsKey Copy = s.Root;
  if (!Change(Copy)) return false;
  Save(File, s, std::move(Copy));
  return true;
}

// Runs Look on the store (read only). False for an unknown root key.
template <class F>
bool Inspect(HKEY RootKey, F&& Look) {
  const std::string File = StoreFile(RootKey);
  if (File.empty()) return false;
  std::lock_guard<std::mutex> g(Cache().lock);
  return Look(Load(File).Root);
}

[[noreturn]] void ReadError(const std::string& Name) {
  throw ERegistryException("Invalid data type for '" + Name + "'");
}
[[noreturn]] void GetDataFailed(const std::string& Name) {
  throw ERegistryException("Failed to get data for '" + Name + "'");
}

}  // namespace

std::string SettingsFolder() {
  std::string Base;
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  if (Xdg != nullptr && Xdg[0] == '/') {
    Base = Xdg;
  } else {
    const char* Home = std::getenv("HOME");
    std::string Dir = Home != nullptr ? Home : "";
    if (Dir.empty()) {
      struct passwd Pw;
      struct passwd* Found = nullptr;
      char Buffer[4096];
      if (::getpwuid_r(::getuid(), &Pw, Buffer, sizeof Buffer, &Found) == 0 && Found != nullptr)
        Dir = Found->pw_dir;
    }
    // Without a home the store lives in the shared temporary folder, in a
    // folder of this user's own.
    if (Dir.empty())
      return IncludeTrailingPathDelimiter(GetTempPath()) + "zandrel-" +
             std::to_string(::getuid()) + "/";
    Base = Dir + "/.config";
  }
  return IncludeTrailingPathDelimiter(Base) + "zandrel/";
}

bool IsPrivateFolder(const std::string& Folder) {
  struct stat St;
  if (::lstat(ExcludeTrailingPathDelimiter(Folder).c_str(), &St) != 0) return errno == ENOENT;
  return S_ISDIR(St.st_mode) && St.st_uid == ::getuid() && (St.st_mode & 022) == 0;
}

void TRegistry::SetRootKey(HKEY Value) {
  CloseKey();
  FRoot = Value;
}

std::string TRegistry::GetCurrentPath() const {
  std::string Path;
  for (const std::string& Name : FCurrent) Path += (Path.empty() ? "" : "\\") + Name;
  return Path;
}

bool TRegistry::ResolvePath(const std::string& Key, std::vector<std::string>& Path) const {
  size_t Start = 0;
  if (!Key.empty() && Key[0] == '\\') {
    Path.clear();
    Start = 1;
  } else {
    Path = FOpen ? FCurrent : std::vector<std::string>();
  }
  std::string Rest = Key.substr(Start);
  if (!Rest.empty() && Rest.back() == '\\') Rest.pop_back();
  if (Rest.empty()) return true;
  size_t Pos = 0;
  for (;;) {
    size_t Sep = Rest.find('\\', Pos);
    std::string Name = Rest.substr(Pos, Sep == std::string::npos ? std::string::npos : Sep - Pos);
    if (Name.empty() || Name.size() > detail::kMaxKeyNameLength) return false;
    Path.push_back(std::move(Name));
    if (Path.size() > detail::kMaxKeyDepth) return false;
    if (Sep == std::string::npos) return true;
    Pos = Sep + 1;
  }
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  std::vector<std::string> Path;
  if (!ResolvePath(Key, Path)) return false;
  bool Ok;
  if (CanCreate) {
    try {
      Modify(FRoot, [&](TSettingsKey& Root) {
        bool Added = false;
        TSettingsKey* k = &Root;
        for (const std::string& Name : Path) {
          TSettingsKey* Next = detail::FindSubKey(*k, Name);
          if (Next == nullptr) {
            Next = &detail::AddSubKey(*k, Name);
            Added = true;
          }
          k = Next;
        }
        return Added;
      });
      Ok = true;
    } catch (const Exception&) {
      Ok = false;
    }
  } else {
    Ok = Inspect(FRoot, [&](TSettingsKey& Root) { return Walk(Root, Path) != nullptr; });
  }
  if (Ok) {
    FCurrent = std::move(Path);
    FOpen = true;
  }
  return Ok;
}

bool TRegistry::CreateKey(const std::string& Key) {
  std::vector<std::string> Saved = FCurrent;
  bool WasOpen = FOpen;
  bool Ok = OpenKey(Key, true);
  FCurrent = std::move(Saved);
  FOpen = WasOpen;
  if (!Ok) throw ERegistryException("Failed to create key " + Key);
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FCurrent.clear();
}

bool TRegistry::KeyExists(const std::string& Key) {
  std::vector<std::string> Path;
  if (!ResolvePath(Key, Path)) return false;
  return Inspect(FRoot, [&](TSettingsKey& Root) { return Walk(Root, Path) != nullptr; });
}

bool TRegistry::DeleteKey(const std::string& Key) {
  std::vector<std::string> Path;
  if (!ResolvePath(Key, Path) || Path.empty()) return false;
  try {
    return Modify(FRoot, [&](TSettingsKey& Root) {
      std::vector<std::string> ParentPath(Path.begin(), Path.end() - 1);
      TSettingsKey* Parent = Walk(Root, ParentPath);
      return Parent != nullptr && detail::RemoveSubKey(*Parent, Path.back());
    });
  } catch (const Exception&) {
    return false;
  }
}

namespace {

// Whether the key at Inner is Outer or lies below it (names ignore case).
bool PathWithin(const std::vector<std::string>& Inner, const std::vector<std::string>& Outer) {
  if (Inner.size() < Outer.size()) return false;
  for (size_t i = 0; i < Outer.size(); ++i)
    if (!SameText(Inner[i], Outer[i])) return false;
  return true;
}

}  // namespace

bool TRegistry::MoveKey(const std::string& OldName, const std::string& NewName, bool Delete) {
  std::vector<std::string> From, To;
  if (!ResolvePath(OldName, From) || !ResolvePath(NewName, To) || From.empty() || To.empty() ||
      PathWithin(From, To) || PathWithin(To, From))
    return false;
  try {
    return Modify(FRoot, [&](TSettingsKey& Root) {
      TSettingsKey* Source = Walk(Root, From);
      if (Source == nullptr) return false;
      TSettingsKey Moved = *Source;
      if (Delete) {
        TSettingsKey* Parent = Walk(Root, std::vector<std::string>(From.begin(), From.end() - 1));
        detail::RemoveSubKey(*Parent, From.back());
      }
      TSettingsKey* Parent = &Root;
      for (size_t i = 0; i + 1 < To.size(); ++i) Parent = &detail::AddSubKey(*Parent, To[i]);
      TSettingsKey& Target = detail::AddSubKey(*Parent, To.back());
      Target.Name = To.back();
      Target.Values = std::move(Moved.Values);
      Target.SubKeys = std::move(Moved.SubKeys);
      return true;
    });
  } catch (const ERegistryException&) {
    throw;
  } catch (const Exception& e) {
    throw ERegistryException("Failed to move key " + OldName + ". " + e.Message);
  }
}

bool TRegistry::HasSubKeys() {
  if (!FOpen) return false;
  return Inspect(FRoot, [&](TSettingsKey& Root) {
    TSettingsKey* k = Walk(Root, FCurrent);
    return k != nullptr && !k->SubKeys.empty();
  });
}

void TRegistry::GetNames(TStrings* Strings, bool Keys) {
  std::vector<std::string> Names;
  if (FOpen) {
    Inspect(FRoot, [&](TSettingsKey& Root) {
      if (TSettingsKey* k = Walk(Root, FCurrent)) {
        if (Keys)
          for (const TSettingsKey& Sub : k->SubKeys) Names.push_back(Sub.Name);
        else
          for (const TSettingsValue& v : k->Values.Items()) Names.push_back(v.Name);
      }
      return true;
    });
  }
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const std::string& n : Names) Strings->Add(n);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TRegistry::GetKeyNames(TStrings* Strings) { GetNames(Strings, true); }
void TRegistry::GetValueNames(TStrings* Strings) { GetNames(Strings, false); }

bool TRegistry::GetValue(const std::string& Name, uint8_t& Type, std::string& Data) {
  if (!FOpen) return false;
  return Inspect(FRoot, [&](TSettingsKey& Root) {
    TSettingsKey* k = Walk(Root, FCurrent);
    TSettingsValue* v = k == nullptr ? nullptr : detail::FindValue(*k, Name);
    if (v == nullptr) return false;
    Type = static_cast<uint8_t>(v->Type);
    Data = v->Data;
    return true;
  });
}

void TRegistry::PutValue(const std::string& Name, uint8_t Type, std::string Data) {
  const std::string Failed = "Failed to set data for '" + Name + "'";
  if (!FOpen || Name.size() > detail::kMaxValueNameLength) throw ERegistryException(Failed);
  bool KeyFound = true;
  try {
    Modify(FRoot, [&](TSettingsKey& Root) {
      TSettingsKey* k = Walk(Root, FCurrent);
      if (k == nullptr) return KeyFound = false;
      detail::SetValue(*k, TSettingsValue{Name, static_cast<TSettingsType>(Type), Data});
      return true;
    });
  } catch (const ERegistryException&) {
    throw;
  } catch (const Exception& e) {
    throw ERegistryException(Failed + ". " + e.Message);
  }
  if (!KeyFound) throw ERegistryException(Failed);
}

bool TRegistry::ValueExists(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  return GetValue(Name, Type, Data);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!FOpen) return false;
  try {
    return Modify(FRoot, [&](TSettingsKey& Root) {
      TSettingsKey* k = Walk(Root, FCurrent);
      return k != nullptr && detail::RemoveValue(*k, Name);
    });
  } catch (const Exception&) {
    return false;
  }
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  Value = TRegDataInfo();
  uint8_t Type;
  std::string Data;
  if (!GetValue(ValueName, Type, Data)) return false;
  switch (static_cast<TSettingsType>(Type)) {
    case TSettingsType::String:
      Value.RegData = rdString;
      Value.DataSize = static_cast<int32_t>(Data.size() + 1);
      break;
    case TSettingsType::DWord:
      Value.RegData = rdInteger;
      Value.DataSize = static_cast<int32_t>(Data.size());
      break;
    case TSettingsType::Binary:
      Value.RegData = rdBinary;
      Value.DataSize = static_cast<int32_t>(Data.size());
      break;
  }
  return true;
}

int32_t TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo Info;
  return GetDataInfo(ValueName, Info) ? Info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo Info;
  GetDataInfo(ValueName, Info);
  return Info.RegData;
}

std::string TRegistry::ReadString(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  if (!GetValue(Name, Type, Data)) return std::string();
  if (static_cast<TSettingsType>(Type) != TSettingsType::String) ReadError(Name);
  return Data;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  PutValue(Name, static_cast<uint8_t>(TSettingsType::String), Value);
}

int32_t TRegistry::ReadInteger(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  if (!GetValue(Name, Type, Data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::DWord || Data.size() != 4) ReadError(Name);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(Data[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  const uint32_t v = static_cast<uint32_t>(Value);
  std::string Data;
  for (int i = 0; i < 4; ++i) Data += static_cast<char>((v >> (8 * i)) & 0xFF);
  PutValue(Name, static_cast<uint8_t>(TSettingsType::DWord), std::move(Data));
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const std::string& Name, bool Value) {
  WriteInteger(Name, Value ? 1 : 0);
}

double TRegistry::ReadFloat(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  if (!GetValue(Name, Type, Data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::Binary || Data.size() != sizeof(double))
    ReadError(Name);
  double v;
  std::memcpy(&v, Data.data(), sizeof v);
  return v;
}

void TRegistry::WriteFloat(const std::string& Name, double Value) {
  WriteBinaryData(Name, &Value, sizeof Value);
}

int32_t TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize) {
  uint8_t Type;
  std::string Data;
  if (!GetValue(Name, Type, Data)) GetDataFailed(Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::Binary) ReadError(Name);
  if (BufSize < 0 || Data.size() > static_cast<size_t>(BufSize)) GetDataFailed(Name);
  if (!Data.empty()) std::memcpy(Buffer, Data.data(), Data.size());
  return static_cast<int32_t>(Data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize) {
  if (BufSize < 0 || (BufSize > 0 && Buffer == nullptr))
    throw ERegistryException("Failed to set data for '" + Name + "'");
  std::string Data;
  if (BufSize > 0) Data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
  PutValue(Name, static_cast<uint8_t>(TSettingsType::Binary), std::move(Data));
}

}  // namespace plat
