// TRegistry: the settings store of the current user, kept as one file per
// root key in the settings folder ($XDG_CONFIG_HOME/zandrel/, by default
// ~/.config/zandrel/). A missing, unreadable or corrupt store reads as
// empty.
//
// Changes are written in batches: what a TRegistry object changes is kept
// in this process (where every reader sees it at once) until the object
// closes its key (CloseKey, SetRootKey), calls Flush or is destroyed; then
// all the changes waiting for that store are written in one change,
// through the safe save, onto the store as the file then holds it, under a
// lock that other programs writing the store also take. Each change is
// decided and answered when it is made on the store as its file then
// holds it, so a value or key another program made or deleted meanwhile
// is found there or not. So two programs writing at once lose nothing of
// each other's but what a move or copy replaces: its target becomes the
// key as this program saw it, whole, whatever another program made of the
// target meanwhile (a deleted key still takes out only what this program
// saw of it). A batch that cannot be written raises
// ERegistryException from the call that ends it, leaving the store as it
// was (on disk and in this process); a batch ended by the destructor
// reports its failure to the application's exception handler; an object
// whose changes were in a batch another object ended learns of its
// failure from its own next change, CloseKey or Flush. Opening another
// key does not end a batch.
//
// Key and value names compare ignoring case. Key paths separate names with
// backslashes; a path starting with a backslash starts at the root key,
// any other is relative to the open key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"

namespace plat {

namespace detail {
struct TSettingsBatch;
}

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKEY HKEY_USERS = 0x80000003;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

enum TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int32_t DataSize = 0;
};

// The folder of the program's settings, with a trailing "/":
// $XDG_CONFIG_HOME/zandrel/ when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/zandrel/, and without a home zandrel-<uid>/ in the shared
// temporary folder. It is created (private to the user) when the first
// setting is written. A store folder in the temporary folder that is not
// private (IsPrivateFolder) is neither read nor written.
std::string SettingsFolder();
// True when Folder is missing (and may be made) or is a real folder of this
// user's that no one else can write to; a link is never taken.
bool IsPrivateFolder(const std::string& Folder);

// How long a change waits for the store's lock while the program holding it
// writes nothing to the store, in milliseconds of the runtime's clock.
// Every write of another program starts the wait anew: a change waits as
// long as other programs are busy with the store, and fails only when the
// holder of the lock seems stuck.
constexpr DWORD kSettingsLockPatience = 60000;

// Raises ERegistryException with Text (one of the sReg... texts of
// rtl_messages.h) naming Name, followed by ". Reason" when a reason is given.
[[noreturn]] void RegistryError(const char* Text, const std::string& Name,
                                const std::string& Reason = "");

class TRegistry : public TObject {
  PLAT_DECLARE_CLASS(TRegistry, TObject)
  TRegistry() = default;
  // Writes what this object changed (a failure goes to the application's
  // exception handler).
  ~TRegistry() override;

  HKEY GetRootKey() const { return FRoot; }
  // Closes the open key (writing the changes).
  void SetRootKey(HKEY Value);
  // The open key's path below the root, without a leading backslash.
  std::string GetCurrentPath() const;

  // Opens a key (creating it and its missing parents when CanCreate).
  // False when it does not exist, the path is malformed, or an earlier
  // batch of this object failed.
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Creates a key without opening it; raises ERegistryException when the
  // path is malformed.
  bool CreateKey(const std::string& Key);
  // Closes the open key and writes the changes; raises ERegistryException
  // when they cannot be written (the key is closed either way).
  void CloseKey();
  // Writes the changes without closing the key; raises as CloseKey.
  void Flush();
  bool KeyExists(const std::string& Key);
  // Deletes a key with everything below it. False when it does not exist.
  bool DeleteKey(const std::string& Key);
  // Moves (Delete) or copies a key with everything below it to NewName,
  // replacing whatever NewName holds when the batch is written. False when OldName does not exist, a
  // path is malformed, or one key lies inside the other.
  bool MoveKey(const std::string& OldName, const std::string& NewName, bool Delete = true);
  bool HasSubKeys();
  // Fill Strings (cleared first) with the names of the open key's subkeys
  // (sorted, ignoring case) or values (in creation order).
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  // The size of a value's data in bytes (a string counts its terminating
  // zero), -1 when it does not exist.
  int32_t GetDataSize(const std::string& ValueName);
  TRegDataType GetDataType(const std::string& ValueName);
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);

  // A missing value reads as ""; a value of another type raises
  // ERegistryException.
  std::string ReadString(const std::string& Name);
  void WriteString(const std::string& Name, const std::string& Value);
  // These raise ERegistryException for a missing value or one of another
  // type or size.
  int32_t ReadInteger(const std::string& Name);
  void WriteInteger(const std::string& Name, int32_t Value);
  bool ReadBool(const std::string& Name);
  void WriteBool(const std::string& Name, bool Value);
  double ReadFloat(const std::string& Name);
  void WriteFloat(const std::string& Name, double Value);
  // Copies the data into Buffer and returns its size; raises when the
  // value is missing, not binary, or larger than BufSize.
  int32_t ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize);

 private:
  bool ResolvePath(const std::string& Key, std::vector<std::string>& Path) const;
  void PutValue(const std::string& Name, uint8_t Type, std::string Data);
  bool GetValue(const std::string& Name, uint8_t& Type, std::string& Data);
  void GetNames(TStrings* Strings, bool Keys);

  HKEY FRoot = HKEY_CURRENT_USER;
  bool FOpen = false;
  std::vector<std::string> FCurrent;
  // The batch this object's changes wait in, until it is written.
  std::shared_ptr<detail::TSettingsBatch> FBatch;
};

}  // namespace plat
