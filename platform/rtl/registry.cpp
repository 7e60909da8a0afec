#include "platform/rtl/registry.h"
#include "platform/rtl/never_destroyed.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/settings_store.h"
#include "platform/rtl/syncobjs.h"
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

// One change of a store, kept until its batch is written: it is applied at
// once to this process's view of the store, and again, under the store's
// lock, to the store as its file then holds it, so that what other
// programs wrote meanwhile stays. A change that takes something out keeps
// what it took as this process saw it, and made again takes out only that;
// a move or copy keeps the key as it saw it, which its target becomes.
struct TChange {
  enum TKind : uint8_t { ckCreateKey, ckSetValue, ckDeleteValue, ckDeleteKey, ckMoveKey };
  TKind Kind = ckSetValue;
  std::vector<std::string> Path;    // the key made, written in, deleted or moved
  std::vector<std::string> Target;  // where a key is moved or copied to
  TSettingsValue Value{std::string(), TSettingsType::String, std::string()};  // written, or deleted as seen
  bool Delete = true;               // a move rather than a copy
  // The key a delete, move or copy saw. Apart, so that the many writes stay
  // small.
  std::unique_ptr<TSettingsKey> Seen;
};

TSettingsKey* Walk(TSettingsKey& Root, const std::vector<std::string>& Path) {
  TSettingsKey* k = &Root;
  for (const std::string& Name : Path) {
    k = detail::FindSubKey(*k, Name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// The key at Path, made with its missing parents; sets Added when one was.
TSettingsKey& MakePath(TSettingsKey& Root, const std::vector<std::string>& Path, bool& Added) {
  TSettingsKey* k = &Root;
  for (const std::string& Name : Path) {
    TSettingsKey* Next = detail::FindSubKey(*k, Name);
    if (Next == nullptr) {
      Next = &detail::AddSubKey(*k, Name);
      Added = true;
    }
    k = Next;
  }
  return *k;
}

bool SameValue(const TSettingsValue& a, const TSettingsValue& b) {
  return a.Type == b.Type && a.Data == b.Data;
}

// Takes out of Live what Seen holds, as it was seen: each value still of
// the same type and data, and each subkey seen, once nothing else is left
// in it. What another program put there or changed since stays. True when
// something was taken out.
bool RemoveSeen(TSettingsKey& Live, const TSettingsKey& Seen) {
  bool Removed = false;
  for (const TSettingsValue& v : Seen.Values.Items()) {
    const TSettingsValue* Now = detail::FindValue(Live, v.Name);
    if (Now != nullptr && SameValue(*Now, v)) Removed = detail::RemoveValue(Live, v.Name) || Removed;
  }
  for (const TSettingsKey& Sub : Seen.SubKeys) {
    TSettingsKey* Now = detail::FindSubKey(Live, Sub.Name);
    if (Now == nullptr) continue;
    Removed = RemoveSeen(*Now, Sub) || Removed;
    if (Now->Values.Empty() && Now->SubKeys.empty()) Removed = detail::RemoveSubKey(Live, Sub.Name) || Removed;
  }
  return Removed;
}

// Takes the key at Path out as Seen holds it: the key goes when nothing
// else is left in it. True when something was taken out.
bool RemoveKeySeen(TSettingsKey& Root, const std::vector<std::string>& Path, const TSettingsKey& Seen) {
  TSettingsKey* Parent = Walk(Root, std::vector<std::string>(Path.begin(), Path.end() - 1));
  TSettingsKey* Key = Parent == nullptr ? nullptr : detail::FindSubKey(*Parent, Path.back());
  if (Key == nullptr) return false;
  bool Removed = RemoveSeen(*Key, Seen);
  if (Key->Values.Empty() && Key->SubKeys.empty()) Removed = detail::RemoveSubKey(*Parent, Path.back()) || Removed;
  return Removed;
}

// Applies a change to a store; false when it changes nothing (a key that
// is there already, a value, key or moved key that is not there). A value
// goes into its key even when another program deleted the key meanwhile:
// what a program wrote is not lost. Made again on a store another program
// changed, a delete, and a move at its source, takes out only what this
// program saw, so what the other program wrote or changed there stays. A
// move or copy replaces its target whole with the key as this program saw
// it, whatever the other program made of the target meanwhile: a layout
// saved beside the old one and moved over it is stored as it was saved,
// with nothing of another layout left in it.
bool Apply(TSettingsKey& Root, const TChange& c) {
  bool Added = false;
  switch (c.Kind) {
    case TChange::ckCreateKey:
      MakePath(Root, c.Path, Added);
      return Added;
    case TChange::ckSetValue:
      detail::SetValue(MakePath(Root, c.Path, Added), c.Value);
      return true;
    case TChange::ckDeleteValue: {
      TSettingsKey* k = Walk(Root, c.Path);
      const TSettingsValue* Now = k == nullptr ? nullptr : detail::FindValue(*k, c.Value.Name);
      return Now != nullptr && SameValue(*Now, c.Value) && detail::RemoveValue(*k, c.Value.Name);
    }
    case TChange::ckDeleteKey:
      return RemoveKeySeen(Root, c.Path, *c.Seen);
    case TChange::ckMoveKey: {
      if (c.Delete) RemoveKeySeen(Root, c.Path, *c.Seen);
      TSettingsKey& Target = MakePath(Root, c.Target, Added);
      Target.Values = c.Seen->Values;
      Target.SubKeys = c.Seen->SubKeys;
      Target.Name = c.Target.back();
      return true;
    }
  }
  return false;
}

}  // namespace

// The outcome of one batch of changes, shared by the objects that made
// them: any of them may end the batch, and each learns how it went.
struct detail::TSettingsBatch {
  bool Settled = false;
  bool Failed = false;
  std::string Error;
};

namespace {

using detail::TSettingsBatch;

struct CachedStore {
  bool Loaded = false;
  // The file exists but does not parse: it is kept aside before the first
  // write over it, so that the settings it still holds are not lost.
  bool Damaged = false;
  FileSignature Signature;
  // The file as last read or written, with the changes waiting applied.
  TSettingsKey Root;
  // The changes not written yet, in the order they were made, and the
  // batch they belong to.
  std::vector<TChange> Pending;
  std::shared_ptr<TSettingsBatch> Batch;
};

// Set in a child process as it starts.
std::atomic<bool> ForkedChild{false};

// The stores of this process (cache lock held), read again whenever their
// file has changed, so that several TRegistry objects (and other
// processes) see each other's changes. A child process starts without the
// changes its parent had not written yet: they are the parent's to write.
std::map<std::string, CachedStore>& Stores() {
  // Never destroyed: another thread may use a store while the process exits.
  static TNeverDestroyed<std::map<std::string, CachedStore>> Stores;
  static const int Watched = ::pthread_atfork(nullptr, nullptr, [] { ForkedChild = true; });
  (void)Watched;
  if (ForkedChild.exchange(false)) Stores->clear();
  return *Stores;
}

std::mutex& CacheLock() {
  static TNeverDestroyed<std::mutex> m;
  return m;
}

std::string StoreFile(HKEY Root) {
  const char* Name = RootName(Root);
  return Name == nullptr ? std::string() : SettingsFolder() + Name + ".settings";
}

// A store folder in the shared temporary folder that someone else made, or
// that is a link, is neither read nor written.
bool UsableFolder(const std::string& Folder) {
  const std::string Temp = IncludeTrailingPathDelimiter(GetTempPath());
  return Folder.compare(0, Temp.size(), Temp) != 0 || IsPrivateFolder(Folder);
}

// The current contents of a store (cache lock held): the file, read again
// when it has changed, with the changes waiting applied. A missing,
// unreadable or corrupt file reads as empty.
CachedStore& Load(const std::string& File) {
  CachedStore& s = Stores()[File];
  // The version already read needs no look at the folder (every change and
  // every read comes here): only a new one to read does.
  FileSignature Now = SignatureOf(File);
  if (s.Loaded && Now == s.Signature) return s;
  if (!UsableFolder(ExtractFilePath(File))) {
    Now = FileSignature();
    if (s.Loaded && Now == s.Signature) return s;
  }
  std::string Text;
  s.Damaged = false;
  if (!Now.Exists || !ReadStoreFile(File, Text) || !detail::ParseSettingsStore(Text, s.Root)) {
    s.Root = TSettingsKey();
    s.Damaged = Now.Exists;
  }
  for (const TChange& c : s.Pending) Apply(s.Root, c);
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

// How often a change waiting for the store's lock looks whether the holder
// still writes, in milliseconds.
constexpr DWORD kStoreLockLook = 250;

// An exclusive advisory lock on the store folder, held for one
// read-modify-write so that programs sharing the stores never write over
// each other's changes. The folder itself is locked, so no lock file joins
// the stores. The system drops the lock when its holder ends, however it
// ends. Raises ERegistryException when the holder writes nothing to the
// store for kSettingsLockPatience.
class TStoreLock {
 public:
  TStoreLock(const std::string& Folder, const std::string& File) {
    FFd = ::open(ExcludeTrailingPathDelimiter(Folder).c_str(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FFd < 0) throw ERegistryException(Format(sSettingsStoreBusy, {File}));
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) return;
    // Another program holds it. The wait blocks in the system, which hands
    // the lock on as it is released (polling would lose it to a program
    // writing in a loop), on a helper thread, so that this thread can watch
    // the holder's progress and give up on a stuck one; a lock the helper
    // gets after the wait was given up is dropped at once.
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
      SetEvent(Wait->FEvent);
    }).detach();
    // Each write of the holder (a new version of the file) starts the
    // patience anew.
    FileSignature Seen = SignatureOf(File);
    uint64_t Deadline = GetTickCount64() + kSettingsLockPatience;
    while (WaitForSingleObject(Wait->FEvent, kStoreLockLook) != WAIT_OBJECT_0) {
      const FileSignature Now = SignatureOf(File);
      if (!(Now == Seen)) {
        Seen = Now;
        Deadline = GetTickCount64() + kSettingsLockPatience;
      } else if (GetTickCount64() >= Deadline) {
        std::unique_lock<std::mutex> g(Wait->FLock);
        if (Wait->FDone) break;
        Wait->FAbandoned = true;
        g.unlock();
        Busy(File);
      }
    }
    std::lock_guard<std::mutex> g(Wait->FLock);
    if (!Wait->FLocked) Busy(File);
  }
  ~TStoreLock() { ::close(FFd); }  // closing releases the lock
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  struct TWait {
    TWait() : FEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~TWait() { CloseHandle(FEvent); }
    TWait(const TWait&) = delete;
    TWait& operator=(const TWait&) = delete;
    std::mutex FLock;
    HANDLE FEvent;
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

// Writes a store as it stands, with its changes waiting (cache lock and
// store lock held); raises on failure and leaves the file as it was.
void Save(const std::string& File, CachedStore& s) {
  const std::string Text = detail::FormatSettingsStore(s.Root);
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
  s.Signature = SignatureOf(File);
}

// Ends the batch of a store's changes waiting (cache lock held): written
// when Error is empty, else dropped, the store read again from its file.
void Settle(CachedStore& s, const std::string& Error) {
  if (!Error.empty()) s.Loaded = false;
  s.Pending.clear();
  if (s.Batch != nullptr) {
    s.Batch->Settled = true;
    s.Batch->Failed = !Error.empty();
    s.Batch->Error = Error;
    s.Batch = nullptr;
  }
}

// Writes every change waiting for the store File in one change, onto the
// store as the file holds it under the lock; the batch learns the outcome.
void WritePending(const std::string& File) {
  const std::string Folder = ExtractFilePath(File);
  std::string Error;
  try {
    {
      std::lock_guard<std::mutex> g(CacheLock());
      if (Stores()[File].Pending.empty()) return;
    }
    // The wait for another program's lock leaves this process's readers
    // free.
    MakeStoreFolder(Folder);
    TStoreLock Lock(Folder, File);
    std::lock_guard<std::mutex> g(CacheLock());
    RemoveLeftTemporaries(Folder, File);
    CachedStore& s = Load(File);  // read again when another program changed it
    if (s.Pending.empty()) return;  // another thread of this process wrote it
    try {
      Save(File, s);
    } catch (const ERegistryException& e) {
      Error = e.Message;
    } catch (const Exception& e) {
      Error = Format(sSettingsNotWritten, {File}) + ". " + e.Message;
    } catch (const std::exception& e) {
      Error = Format(sSettingsNotWritten, {File}) + ". " + e.what();
    }
    Settle(s, Error);
    return;
  } catch (const ERegistryException& e) {
    Error = e.Message;
  } catch (const Exception& e) {
    Error = Format(sSettingsNotWritten, {File}) + ". " + e.Message;
  }
  std::lock_guard<std::mutex> g(CacheLock());
  Settle(Stores()[File], Error);
}

// Lets MakeChange look at the store as it stands and describe a change;
// when the change changes something it is made there and kept waiting in
// the store's batch, which Batch then belongs to. Returns whether it
// changed something. When Batch's earlier batch was ended by another
// object and failed, raises that failure instead.
enum class TAnswer : uint8_t { FromStore, Nothing };
template <class F>
bool Record(HKEY RootKey, std::shared_ptr<TSettingsBatch>& Batch, TAnswer Answer, F&& MakeChange) {
  const std::string File = StoreFile(RootKey);
  if (File.empty()) throw ERegistryException(sInvalidRootKey);
  std::lock_guard<std::mutex> g(CacheLock());
  // What a change answers (whether a value or key was there, whether a key
  // was made) is the store's, which another program may have changed since
  // this one last looked: the file is looked at again, as every read looks.
  // A store file changes only by a whole new version renamed into place
  // under the lock, so the version read is one the lock let through; only
  // the write, which must keep what others wrote, waits for the lock. A
  // write answers nothing of the store (its value goes in whatever the
  // other program did) and is made again on the file as the batch is
  // written, so it needs no look.
  CachedStore& s = Answer == TAnswer::Nothing && Stores()[File].Loaded ? Stores()[File] : Load(File);
  if (Batch != nullptr && Batch->Settled) {
    const std::shared_ptr<TSettingsBatch> Done = std::move(Batch);
    if (Done->Failed) throw ERegistryException(Done->Error);
  }
  TChange Change;
  if (!MakeChange(s.Root, Change) || !Apply(s.Root, Change)) return false;
  s.Pending.push_back(std::move(Change));
  if (s.Batch == nullptr) s.Batch = std::make_shared<TSettingsBatch>();
  Batch = s.Batch;
  return true;
}

// Runs Look on the store (read only). False for an unknown root key.
template <class F>
bool Inspect(HKEY RootKey, F&& Look) {
  const std::string File = StoreFile(RootKey);
  if (File.empty()) return false;
  std::lock_guard<std::mutex> g(CacheLock());
  return Look(Load(File).Root);
}

}  // namespace

void RegistryError(const char* Text, const std::string& Name, const std::string& Reason) {
  std::string Message = Format(Text, {Name});
  if (!Reason.empty()) Message += ". " + Reason;
  throw ERegistryException(Message);
}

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

TRegistry::~TRegistry() {
  try {
    Flush();
  } catch (...) {
    // No caller is left to take it.
    HandleApplicationException(std::current_exception());
  }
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
      Record(FRoot, FBatch, TAnswer::FromStore, [&](TSettingsKey&, TChange& c) {
        c.Kind = TChange::ckCreateKey;
        c.Path = Path;
        return true;
      });
      Ok = true;
    } catch (const ERegistryException&) {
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
  if (!Ok) RegistryError(sRegCreateFailed, Key);
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FCurrent.clear();
  Flush();
}

void TRegistry::Flush() {
  if (FBatch == nullptr) return;
  const std::shared_ptr<detail::TSettingsBatch> Mine = std::move(FBatch);
  // The batch is shared: another object's thread may end it meanwhile.
  auto Outcome = [&] {
    std::lock_guard<std::mutex> g(CacheLock());
    return *Mine;
  };
  if (!Outcome().Settled) WritePending(StoreFile(FRoot));
  const detail::TSettingsBatch Ended = Outcome();
  if (Ended.Failed) throw ERegistryException(Ended.Error);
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
    return Record(FRoot, FBatch, TAnswer::FromStore, [&](TSettingsKey& Root, TChange& c) {
      const TSettingsKey* Seen = Walk(Root, Path);
      if (Seen == nullptr) return false;
      c.Kind = TChange::ckDeleteKey;
      c.Path = Path;
      c.Seen = std::make_unique<TSettingsKey>(*Seen);
      return true;
    });
  } catch (const ERegistryException&) {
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
  return Record(FRoot, FBatch, TAnswer::FromStore, [&](TSettingsKey& Root, TChange& c) {
    const TSettingsKey* Seen = Walk(Root, From);
    if (Seen == nullptr) return false;
    c.Kind = TChange::ckMoveKey;
    c.Path = From;
    c.Target = To;
    c.Delete = Delete;
    c.Seen = std::make_unique<TSettingsKey>(*Seen);
    return true;
  });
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
  if (!FOpen || Name.size() > detail::kMaxValueNameLength) RegistryError(sRegSetDataFailed, Name);
  const bool KeyFound = Record(FRoot, FBatch, TAnswer::Nothing, [&](TSettingsKey& Root, TChange& c) {
    if (Walk(Root, FCurrent) == nullptr) return false;
    c.Kind = TChange::ckSetValue;
    c.Path = FCurrent;
    c.Value = TSettingsValue{Name, static_cast<TSettingsType>(Type), std::move(Data)};
    return true;
  });
  if (!KeyFound) RegistryError(sRegSetDataFailed, Name);
}

bool TRegistry::ValueExists(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  return GetValue(Name, Type, Data);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!FOpen) return false;
  try {
    return Record(FRoot, FBatch, TAnswer::FromStore, [&](TSettingsKey& Root, TChange& c) {
      TSettingsKey* k = Walk(Root, FCurrent);
      const TSettingsValue* Seen = k == nullptr ? nullptr : detail::FindValue(*k, Name);
      if (Seen == nullptr) return false;
      c.Kind = TChange::ckDeleteValue;
      c.Path = FCurrent;
      c.Value = *Seen;
      return true;
    });
  } catch (const ERegistryException&) {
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
  if (static_cast<TSettingsType>(Type) != TSettingsType::String)
    RegistryError(sInvalidRegType, Name);
  return Data;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  PutValue(Name, static_cast<uint8_t>(TSettingsType::String), Value);
}

int32_t TRegistry::ReadInteger(const std::string& Name) {
  uint8_t Type;
  std::string Data;
  if (!GetValue(Name, Type, Data)) RegistryError(sRegGetDataFailed, Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::DWord || Data.size() != 4)
    RegistryError(sInvalidRegType, Name);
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
  if (!GetValue(Name, Type, Data)) RegistryError(sRegGetDataFailed, Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::Binary || Data.size() != sizeof(double))
    RegistryError(sInvalidRegType, Name);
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
  if (!GetValue(Name, Type, Data)) RegistryError(sRegGetDataFailed, Name);
  if (static_cast<TSettingsType>(Type) != TSettingsType::Binary)
    RegistryError(sInvalidRegType, Name);
  if (BufSize < 0 || Data.size() > static_cast<size_t>(BufSize))
    RegistryError(sRegGetDataFailed, Name);
  if (!Data.empty()) std::memcpy(Buffer, Data.data(), Data.size());
  return static_cast<int32_t>(Data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize) {
  if (BufSize < 0 || (BufSize > 0 && Buffer == nullptr))
    RegistryError(sRegSetDataFailed, Name);
  std::string Data;
  if (BufSize > 0) Data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
  PutValue(Name, static_cast<uint8_t>(TSettingsType::Binary), std::move(Data));
}

}  // namespace plat
