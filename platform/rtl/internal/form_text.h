// Internal to platform/rtl: the parsed form description that the reader
// applies and the writer prints, with the parser and printer of its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::detail {

// Bounds on outside descriptions.
constexpr size_t kMaxFormTextSize = 64u << 20;
constexpr int kMaxFormDepth = 64;
constexpr size_t kMaxFormValues = 1u << 18;

enum TFormValueType {
  fvInteger,
  fvFloat,
  fvString,
  fvIdent,  // identifiers: enumeration values, True/False, nil, names
  fvSet,
  fvList,
  fvCollection,
  fvBinary,
};

struct TFormProperty;

struct TFormItem {
  std::vector<TFormProperty> Properties;
};

struct TFormValue {
  TFormValueType Type = fvIdent;
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;                // string, identifier or binary bytes
  std::vector<std::string> Names;  // set
  std::vector<TFormValue> Items;   // list
  std::vector<TFormItem> CollectionItems;
  int32_t Line = 0;
};

struct TFormProperty {
  std::string Name;  // possibly dotted: Font.Color
  TFormValue Value;
  int32_t Line = 0;
};

struct TFormObject {
  std::string Name;
  std::string ClassName;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int32_t Line = 0;
};

// Parses one object; raises EReadError "Error reading Form.Component.Property:
// <what> on line N" for damaged or oversized text.
TFormObject ParseFormText(const std::string& Text);
std::string PrintFormText(const TFormObject& Object);

}  // namespace plat::detail
