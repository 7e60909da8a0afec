// TRegistry: the settings store of the current user, kept as one file per
// root key in the settings folder ($XDG_CONFIG_HOME/zandrel/, by default
// ~/.config/zandrel/). Every change is written at once through the safe
// save, so the store is never half-written; a change that cannot be written
// raises ERegistryException (or makes OpenKey, DeleteKey and DeleteValue
// return False) and leaves the store as it was. A missing, unreadable or
// corrupt store reads as empty.
//
// Key and value names compare ignoring case. Key paths separate names with
// backslashes; a path starting with a backslash starts at the root key,
// any other is relative to the open key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"

namespace plat {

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

// Raises ERegistryException with Text (one of the sReg... texts of
// rtl_messages.h) naming Name, followed by ". Reason" when a reason is given.
[[noreturn]] void RegistryError(const char* Text, const std::string& Name,
                                const std::string& Reason = "");

class TRegistry : public TObject {
  PLAT_DECLARE_CLASS(TRegistry, TObject)
  TRegistry() = default;
  ~TRegistry() override = default;

  HKEY GetRootKey() const { return FRoot; }
  // Closes the open key.
  void SetRootKey(HKEY Value);
  // The open key's path below the root, without a leading backslash.
  std::string GetCurrentPath() const;

  // Opens a key (creating it and its missing parents when CanCreate).
  // False when it does not exist, the path is malformed, or the new key
  // cannot be written.
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Creates a key without opening it; raises ERegistryException when it
  // cannot be created.
  bool CreateKey(const std::string& Key);
  void CloseKey();
  bool KeyExists(const std::string& Key);
  // Deletes a key with everything below it. False when it does not exist
  // or the change cannot be written.
  bool DeleteKey(const std::string& Key);
  // Moves (Delete) or copies a key with everything below it to NewName,
  // replacing whatever NewName held, in one change of the store. False
  // when OldName does not exist, a path is malformed, or one key lies
  // inside the other; raises ERegistryException when the change cannot be
  // written, leaving both keys as they were.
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
};

}  // namespace plat
