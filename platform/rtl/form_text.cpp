#include "platform/rtl/internal/form_text.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace plat::detail {

namespace {

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendUtf8(std::string& Out, uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

class TFormParser {
 public:
  explicit TFormParser(const std::string& Text) : FText(Text) {}

  TFormObject ParseRoot() {
    if (FText.size() > kMaxFormTextSize) Fail("the description is too large");
    TFormObject root = ParseObject(0);
    SkipBlanks();
    if (FPos < FText.size()) Fail("text after the last end");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& What) {
    std::string where;
    for (const std::string& name : FPath) where += (where.empty() ? "" : ".") + name;
    if (!FProp.empty()) where += (where.empty() ? "" : ".") + FProp;
    throw EReadError("Error reading " + (where.empty() ? std::string("form") : where) + ": " +
                     What + " on line " + std::to_string(FLine));
  }

  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
      } else {
        break;
      }
    }
  }

  char PeekChar() {
    SkipBlanks();
    return FPos < FText.size() ? FText[FPos] : '\0';
  }

  void Expect(char C) {
    if (PeekChar() != C) Fail(std::string("'") + C + "' expected");
    ++FPos;
  }

  // An identifier, dotted when Dotted (Font.Color, Form1.Button1).
  std::string ReadName(bool Dotted) {
    SkipBlanks();
    const size_t start = FPos;
    if (FPos >= FText.size() || !IsIdentStart(FText[FPos])) Fail("identifier expected");
    for (;;) {
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      if (Dotted && FPos + 1 < FText.size() && FText[FPos] == '.' &&
          IsIdentStart(FText[FPos + 1])) {
        ++FPos;
        continue;
      }
      break;
    }
    return FText.substr(start, FPos - start);
  }

  bool AtKeyword(const char* Word) {
    SkipBlanks();
    const size_t n = std::char_traits<char>::length(Word);
    if (FText.compare(FPos, n, Word) != 0 && !SameText(FText.substr(FPos, n), Word)) return false;
    return FPos + n >= FText.size() || !IsIdentChar(FText[FPos + n]);
  }

  void CountValue() {
    if (++FValues > kMaxFormValues) Fail("too many values");
  }

  void Enter() {
    if (++FDepth > kMaxFormDepth) Fail("nesting too deep");
  }

  TFormObject ParseObject(int Depth) {
    Enter();
    TFormObject object;
    if (!AtKeyword("object")) Fail("'object' expected");
    FPos += 6;
    object.Line = FLine;
    std::string first = ReadName(false);
    if (PeekChar() == ':') {
      ++FPos;
      object.Name = first;
      object.ClassName = ReadName(false);
    } else {
      object.ClassName = first;
    }
    FPath.push_back(object.Name.empty() ? object.ClassName : object.Name);
    for (;;) {
      if (PeekChar() == '\0') Fail("'end' expected");
      if (AtKeyword("end")) {
        FPos += 3;
        break;
      }
      if (AtKeyword("object")) {
        object.Children.push_back(ParseObject(Depth + 1));
        continue;
      }
      object.Properties.push_back(ParseProperty());
    }
    FPath.pop_back();
    --FDepth;
    return object;
  }

  TFormProperty ParseProperty() {
    TFormProperty prop;
    prop.Line = FLine;
    prop.Name = ReadName(true);
    FProp = prop.Name;
    Expect('=');
    prop.Value = ParseValue();
    FProp.clear();
    return prop;
  }

  TFormValue ParseValue() {
    CountValue();
    TFormValue value;
    const char c = PeekChar();
    value.Line = FLine;
    if (c == '\'' || c == '#') {
      value.Type = fvString;
      value.Text = ParseString();
    } else if (c == '-' || c == '+' || IsDigit(c) || c == '$') {
      ParseNumber(value);
    } else if (IsIdentStart(c)) {
      value.Type = fvIdent;
      value.Text = ReadName(true);
    } else if (c == '[') {
      ++FPos;
      value.Type = fvSet;
      if (PeekChar() != ']') {
        for (;;) {
          CountValue();
          value.Names.push_back(ReadName(false));
          if (PeekChar() == ']') break;
          Expect(',');
        }
      }
      ++FPos;
    } else if (c == '(') {
      ++FPos;
      Enter();
      value.Type = fvList;
      while (PeekChar() != ')') {
        if (PeekChar() == '\0') Fail("')' expected");
        value.Items.push_back(ParseValue());
      }
      ++FPos;
      --FDepth;
    } else if (c == '<') {
      ++FPos;
      Enter();
      value.Type = fvCollection;
      while (PeekChar() != '>') {
        if (!AtKeyword("item")) Fail("'item' expected");
        FPos += 4;
        CountValue();
        TFormItem item;
        const std::string outer = FProp;
        while (!AtKeyword("end")) {
          if (PeekChar() == '\0') Fail("'end' expected");
          FPath.push_back(outer);
          item.Properties.push_back(ParseProperty());
          FPath.pop_back();
        }
        FPos += 3;
        FProp = outer;
        value.CollectionItems.push_back(std::move(item));
      }
      ++FPos;
      --FDepth;
    } else if (c == '{') {
      ++FPos;
      value.Type = fvBinary;
      int high = -1;
      for (;;) {
        const char d = PeekChar();
        if (d == '}') break;
        const int v = HexDigit(d);
        if (v < 0) Fail(d == '\0' ? "'}' expected" : "hex digit expected");
        ++FPos;
        if (high < 0) {
          high = v;
        } else {
          value.Text += static_cast<char>(high * 16 + v);
          high = -1;
        }
      }
      if (high >= 0) Fail("odd number of hex digits");
      ++FPos;
    } else {
      Fail(c == '\0' ? "value expected" : std::string("unexpected '") + c + "'");
    }
    return value;
  }

  void ParseNumber(TFormValue& Value) {
    SkipBlanks();
    const size_t start = FPos;
    bool negative = false;
    if (FText[FPos] == '-' || FText[FPos] == '+') {
      negative = FText[FPos] == '-';
      ++FPos;
    }
    if (FPos < FText.size() && FText[FPos] == '$') {
      ++FPos;
      const size_t digits = FPos;
      uint64_t v = 0;
      while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0) {
        if (FPos - digits >= 16) Fail("number out of range");
        v = v * 16 + static_cast<uint64_t>(HexDigit(FText[FPos++]));
      }
      if (FPos == digits) Fail("hex digit expected");
      Value.Type = fvInteger;
      Value.Integer = static_cast<int64_t>(negative ? 0 - v : v);
      return;
    }
    const size_t digits = FPos;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    if (FPos == digits) Fail("number expected");
    bool isFloat = false;
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      size_t p = FPos + 1;
      if (p < FText.size() && (FText[p] == '-' || FText[p] == '+')) ++p;
      if (p < FText.size() && IsDigit(FText[p])) {
        isFloat = true;
        FPos = p;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    if (FPos < FText.size() && IsIdentChar(FText[FPos])) Fail("bad number");
    const char* first = FText.data() + (FText[start] == '+' ? start + 1 : start);
    const char* last = FText.data() + FPos;
    if (isFloat) {
      double v = 0;
      const auto r = std::from_chars(first, last, v);
      if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) Fail("number out of range");
      Value.Type = fvFloat;
      Value.Float = v;
    } else {
      int64_t v = 0;
      const auto r = std::from_chars(first, last, v);
      if (r.ec != std::errc() || r.ptr != last) Fail("number out of range");
      Value.Type = fvInteger;
      Value.Integer = v;
    }
  }

  // Quoted runs ('' is a quote) and #n character codes, joined by '+'
  // across lines.
  std::string ParseString() {
    std::string s;
    for (;;) {
      const char c = PeekChar();
      if (c == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            Fail("unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              s += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          s += FText[FPos++];
        }
      } else if (c == '#') {
        ++FPos;
        uint32_t code = 0;
        const size_t digits = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
          code = code * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
          if (code > 0x10FFFF) Fail("character code out of range");
        }
        if (FPos == digits) Fail("character code expected");
        // Codes below 256 are bytes, so any byte string survives a round
        // trip; larger ones are characters.
        if (code < 256)
          s += static_cast<char>(code);
        else
          AppendUtf8(s, code);
      } else {
        break;
      }
      // A '+' continues the string on the next line.
      const size_t save = FPos;
      const int32_t saveLine = FLine;
      if (PeekChar() == '+') {
        ++FPos;
        const char n = PeekChar();
        if (n != '\'' && n != '#') Fail("string expected");
      } else {
        FPos = save;
        FLine = saveLine;
        const char n = FPos < FText.size() ? FText[FPos] : '\0';
        if (n != '\'' && n != '#') break;
      }
    }
    return s;
  }

  const std::string& FText;
  size_t FPos = 0;
  int32_t FLine = 1;
  int FDepth = 0;
  size_t FValues = 0;
  std::vector<std::string> FPath;
  std::string FProp;
};

class TFormPrinter {
 public:
  std::string Print(const TFormObject& Object) {
    PrintObject(Object, 0);
    return std::move(FOut);
  }

 private:
  void Indent(int Level) { FOut.append(static_cast<size_t>(Level) * 2, ' '); }

  void PrintObject(const TFormObject& Object, int Level) {
    Indent(Level);
    FOut += "object ";
    if (!Object.Name.empty()) FOut += Object.Name + ": ";
    FOut += Object.ClassName + "\n";
    PrintProperties(Object.Properties, Level + 1);
    for (const TFormObject& child : Object.Children) PrintObject(child, Level + 1);
    Indent(Level);
    FOut += "end\n";
  }

  void PrintProperties(const std::vector<TFormProperty>& Props, int Level) {
    for (const TFormProperty& p : Props) {
      Indent(Level);
      FOut += p.Name + " = ";
      PrintValue(p.Value, Level);
      FOut += '\n';
    }
  }

  void PrintValue(const TFormValue& Value, int Level) {
    switch (Value.Type) {
      case fvInteger: FOut += std::to_string(Value.Integer); break;
      case fvFloat: PrintFloat(Value.Float); break;
      case fvString: PrintString(Value.Text); break;
      case fvIdent: FOut += Value.Text; break;
      case fvSet:
        FOut += '[';
        for (size_t i = 0; i < Value.Names.size(); ++i) {
          if (i > 0) FOut += ", ";
          FOut += Value.Names[i];
        }
        FOut += ']';
        break;
      case fvList:
        FOut += '(';
        for (const TFormValue& item : Value.Items) {
          FOut += '\n';
          Indent(Level + 1);
          PrintValue(item, Level + 1);
        }
        FOut += ')';
        break;
      case fvCollection:
        FOut += '<';
        for (size_t i = 0; i < Value.CollectionItems.size(); ++i) {
          FOut += '\n';
          Indent(Level + 1);
          FOut += "item\n";
          PrintProperties(Value.CollectionItems[i].Properties, Level + 2);
          Indent(Level + 1);
          FOut += "end";
        }
        FOut += '>';
        break;
      case fvBinary: {
        static const char kHex[] = "0123456789ABCDEF";
        FOut += '{';
        for (size_t i = 0; i < Value.Text.size(); ++i) {
          if (i % 32 == 0) {
            FOut += '\n';
            Indent(Level + 1);
          }
          const auto b = static_cast<unsigned char>(Value.Text[i]);
          FOut += kHex[b >> 4];
          FOut += kHex[b & 15];
        }
        FOut += '}';
        break;
      }
    }
  }

  void PrintFloat(double V) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    std::string s(buf, r.ptr);
    // Keep it a float for the parser.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    FOut += s;
  }

  void PrintString(const std::string& S) {
    if (S.empty()) {
      FOut += "''";
      return;
    }
    bool quoted = false;
    for (const char c : S) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        if (quoted) FOut += '\'';
        quoted = false;
        FOut += '#' + std::to_string(b);
      } else {
        if (!quoted) FOut += '\'';
        quoted = true;
        if (c == '\'') FOut += '\'';
        FOut += c;
      }
    }
    if (quoted) FOut += '\'';
  }

  std::string FOut;
};

}  // namespace

TFormObject ParseFormText(const std::string& Text) { return TFormParser(Text).ParseRoot(); }

std::string PrintFormText(const TFormObject& Object) { return TFormPrinter().Print(Object); }

}  // namespace plat::detail
