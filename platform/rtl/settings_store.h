// Internal to the runtime; its tests use it too.
//
// The file form of the settings store behind TRegistry: one text file per
// root key, holding a tree of keys with typed values.
//
//   zandrel-settings 1
//   key "Software\\Morvane Software\\Zandrel\\Settings"
//   value "PaletteType" sz "2"
//   value "Count" dword 256
//   value "Glyph" binary 424D3600
//   end
//
// Every key appears on a key line (the root as ""), followed by its values.
// Names and texts are quoted, with \\, \", \n, \r, \t and \xHH escapes
// (every control byte is written as \xHH); a key path separates its names
// with single backslashes. Anything else, including a missing end line or
// anything after it, makes the whole file corrupt.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::detail {

enum class TSettingsType : uint8_t { String, DWord, Binary };

struct TSettingsValue {
  std::string Name;
  TSettingsType Type;
  std::string Data;  // the text; four bytes little-endian; the bytes
};

// The values of one key in creation order, found by name ignoring case
// through an index of their folded names, so reading a store of many values
// takes time in step with its length.
class TSettingsValueList {
 public:
  const std::vector<TSettingsValue>& Items() const { return FItems; }
  bool Empty() const { return FItems.empty(); }
  TSettingsValue* Find(const std::string& Name);
  // Replaces the value of the same name in its place, else appends.
  void Set(TSettingsValue Value);
  // Appends a value whose name is not there yet; false (nothing added)
  // when it is.
  bool Add(TSettingsValue Value);
  bool Remove(const std::string& Name);

 private:
  std::vector<TSettingsValue> FItems;
  std::unordered_map<std::string, size_t> FIndex;  // folded name -> place in FItems
};

struct TSettingsKey {
  std::string Name;
  TSettingsValueList Values;
  std::vector<TSettingsKey> SubKeys;  // sorted by name, ignoring case
};

// Limits of the store: the lengths and depth the registry allows.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxStoreFileSize = 64u << 20;

// Parses a store file into Root (emptied first). False, with Root empty,
// when the text is not a well-formed store.
bool ParseSettingsStore(const std::string& Text, TSettingsKey& Root);
std::string FormatSettingsStore(const TSettingsKey& Root);

// Lookups and changes by name, ignoring case. Nil when absent. A key found
// or added stays where it is until its parent's subkeys change.
TSettingsKey* FindSubKey(TSettingsKey& Key, const std::string& Name);
// Finds or inserts (in sorted place) the subkey.
TSettingsKey& AddSubKey(TSettingsKey& Key, const std::string& Name);
bool RemoveSubKey(TSettingsKey& Key, const std::string& Name);
TSettingsValue* FindValue(TSettingsKey& Key, const std::string& Name);
// Sets the value, replacing one of the same name in its place.
void SetValue(TSettingsKey& Key, TSettingsValue Value);
bool RemoveValue(TSettingsKey& Key, const std::string& Name);

}  // namespace plat::detail
