/*
 * Turns form text into a tree of TFormObject values and prints such a tree back as text.
 * TFormParser is a recursive-descent parser over a borrowed string with a position and a line
 * counter; each token first skips blanks through PeekChar. It bounds the text size, the nesting
 * depth and the total number of values, and every failure throws EReadError naming the dotted
 * object path, the property and the line. TFormPrinter walks the tree into one buffer with two
 * spaces per level, writing each value in a form the parser reads back.
 */
#include "platform/rtl/internal/form_text.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"

namespace plat::detail {

namespace {

// Only ASCII letters, digits and "_" count; other bytes end a name.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a non-hex byte, so callers use one call as both the test and the digit value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

class TFormParser {
 public:
  // Keeps a reference, so Text must outlive the parser.
  explicit TFormParser(const std::string& Text) : FText(Text) {}

  TFormObject ParseRoot() {
    // The size bound is checked before any parsing.
    if (FText.size() > kMaxFormTextSize) Fail(sFormTooLarge);
    TFormObject Root = ParseObject(0);
    SkipBlanks();
    // After the root's "end" only blanks may follow.
    if (FPos < FText.size()) Fail(sFormTrailingText);
    return Root;
  }

 private:
  // Joins the object path and the current property, so a bad Left in Button1 of Form1 reports
  // "Form1.Button1.Left". With nothing open it reports "form". FLine is the line where the fault
  // was found.
  [[noreturn]] void Fail(const std::string& What) {
    std::string Where;
    for (const std::string& Name : FPath) Where += (Where.empty() ? "" : ".") + Name;
    if (!FProp.empty()) Where += (Where.empty() ? "" : ".") + FProp;
    throw EReadError(
        Format(sErrorReadingLine, {Where.empty() ? std::string("form") : Where, What, FLine}));
  }

  // Tabs and carriage returns are blanks, but only "\n" advances the line count.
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
    // '\0' stands for the end of the text.
    return FPos < FText.size() ? FText[FPos] : '\0';
  }

  void Expect(char C) {
    if (PeekChar() != C) Fail(Format(sFormExpected, {std::string(1, C)}));
    ++FPos;
  }

  // An identifier, dotted when Dotted (Font.Color, Form1.Button1).
  std::string ReadName(bool Dotted) {
    // With Dotted, a dot continues the name only when an identifier start follows it, so
    // "Font.Color" is one name while a dot before a digit or blank ends the name there.
    SkipBlanks();
    const size_t Start = FPos;
    if (FPos >= FText.size() || !IsIdentStart(FText[FPos])) Fail(sFormIdentExpected);
    for (;;) {
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      if (Dotted && FPos + 1 < FText.size() && FText[FPos] == '.' &&
          IsIdentStart(FText[FPos + 1])) {
        ++FPos;
        continue;
      }
      break;
    }
    return FText.substr(Start, FPos - Start);
  }

  // Matches whole words without regard to case, so "End" matches but "endless" does not. It
  // consumes nothing; callers advance past the word themselves.
  bool AtKeyword(const char* Word) {
    SkipBlanks();
    const size_t n = std::char_traits<char>::length(Word);
    if (FText.compare(FPos, n, Word) != 0 && !SameText(FText.substr(FPos, n), Word)) return false;
    return FPos + n >= FText.size() || !IsIdentChar(FText[FPos + n]);
  }

  void CountValue() {
    // FValues counts over the whole text: every value, set name and collection item.
    if (++FValues > kMaxFormValues) Fail(sFormTooManyValues);
  }

  void Enter() {
    // Objects, lists and collections share FDepth, and each decrements it on the way out. A Fail
    // throws, so no decrement is needed on error.
    if (++FDepth > kMaxFormDepth) Fail(sFormTooDeep);
  }

  TFormObject ParseObject(int Depth) {
    Enter();
    TFormObject Object;
    if (!AtKeyword("object")) Fail(Format(sFormExpected, {"object"}));
    FPos += 6;
    Object.Line = FLine;
    // "Form1: TForm1" gives a name and a class; "TButton" alone gives only a class and an empty
    // name.
    std::string First = ReadName(false);
    if (PeekChar() == ':') {
      ++FPos;
      Object.Name = First;
      Object.ClassName = ReadName(false);
    } else {
      Object.ClassName = First;
    }
    // An unnamed object appears in messages by its class name.
    FPath.push_back(Object.Name.empty() ? Object.ClassName : Object.Name);
    for (;;) {
      // Running out of text inside an object reports a missing "end".
      if (PeekChar() == '\0') Fail(Format(sFormExpected, {"end"}));
      if (AtKeyword("end")) {
        FPos += 3;
        break;
      }
      // Child objects and properties may come in any order; each kind keeps its own order in the
      // tree.
      if (AtKeyword("object")) {
        Object.Children.push_back(ParseObject(Depth + 1));
        continue;
      }
      Object.Properties.push_back(ParseProperty());
    }
    FPath.pop_back();
    --FDepth;
    return Object;
  }

  TFormProperty ParseProperty() {
    TFormProperty Prop;
    Prop.Line = FLine;
    Prop.Name = ReadName(true);
    // The property name is kept for messages while its value is parsed.
    FProp = Prop.Name;
    Expect('=');
    Prop.Value = ParseValue();
    FProp.clear();
    return Prop;
  }

  TFormValue ParseValue() {
    // The first non-blank character selects the kind of value.
    CountValue();
    TFormValue Value;
    const char c = PeekChar();
    Value.Line = FLine;
    if (c == '\'' || c == '#') {
      Value.Type = fvString;
      Value.Text = ParseString();
    } else if (c == '-' || c == '+' || IsDigit(c) || c == '$') {
      ParseNumber(Value);
    } else if (IsIdentStart(c)) {
      Value.Type = fvIdent;
      Value.Text = ReadName(true);
    } else if (c == '[') {
      ++FPos;
      Value.Type = fvSet;
      // "[]" is an empty set. Set members are plain names separated by commas, each counted as a
      // value.
      if (PeekChar() != ']') {
        for (;;) {
          CountValue();
          Value.Names.push_back(ReadName(false));
          if (PeekChar() == ']') break;
          Expect(',');
        }
      }
      // Consumes the "]".
      ++FPos;
    } else if (c == '(') {
      ++FPos;
      Enter();
      Value.Type = fvList;
      // List items need no separators: ('one' 'two').
      while (PeekChar() != ')') {
        if (PeekChar() == '\0') Fail(Format(sFormExpected, {")"}));
        Value.Items.push_back(ParseValue());
      }
      ++FPos;
      --FDepth;
    } else if (c == '<') {
      ++FPos;
      Enter();
      Value.Type = fvCollection;
      while (PeekChar() != '>') {
        // Each collection item is "item", its properties, then "end".
        if (!AtKeyword("item")) Fail(Format(sFormExpected, {"item"}));
        FPos += 4;
        CountValue();
        TFormItem Item;
        const std::string Outer = FProp;
        while (!AtKeyword("end")) {
          if (PeekChar() == '\0') Fail(Format(sFormExpected, {"end"}));
          // The collection property is pushed onto the path, so faults inside an item read like
          // "Form1.Columns.Width".
          FPath.push_back(Outer);
          Item.Properties.push_back(ParseProperty());
          FPath.pop_back();
        }
        FPos += 3;
        // The inner ParseProperty calls clear FProp, so the collection's name is restored.
        FProp = Outer;
        Value.CollectionItems.push_back(std::move(Item));
      }
      ++FPos;
      --FDepth;
    } else if (c == '{') {
      ++FPos;
      Value.Type = fvBinary;
      // High holds a pending high nibble, and each pair of digits makes one byte. Blanks and line
      // breaks between digits are skipped, so "0A0B0C" gives the bytes 0x0A, 0x0B and 0x0C. An odd
      // digit count fails.
      int High = -1;
      for (;;) {
        const char d = PeekChar();
        if (d == '}') break;
        const int v = HexDigit(d);
        if (v < 0) Fail(d == '\0' ? Format(sFormExpected, {"}"}) : std::string(sFormHexExpected));
        ++FPos;
        if (High < 0) {
          High = v;
        } else {
          Value.Text += static_cast<char>(High * 16 + v);
          High = -1;
        }
      }
      if (High >= 0) Fail(sFormOddHex);
      ++FPos;
    } else {
      Fail(c == '\0' ? std::string(sFormValueExpected)
                     : Format(sFormUnexpected, {std::string(1, c)}));
    }
    return Value;
  }

  void ParseNumber(TFormValue& Value) {
    SkipBlanks();
    const size_t Start = FPos;
    bool Negative = false;
    if (FText[FPos] == '-' || FText[FPos] == '+') {
      Negative = FText[FPos] == '-';
      ++FPos;
    }
    if (FPos < FText.size() && FText[FPos] == '$') {
      ++FPos;
      const size_t Digits = FPos;
      uint64_t v = 0;
      while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0) {
        // At most 16 hex digits, so the value fits in 64 bits. A minus sign negates modulo 2^64:
        // "-$10" gives -16, and "$FFFFFFFFFFFFFFFF" reads as -1.
        if (FPos - Digits >= 16) Fail(sFormNumberRange);
        v = v * 16 + static_cast<uint64_t>(HexDigit(FText[FPos++]));
      }
      if (FPos == Digits) Fail(sFormHexExpected);
      Value.Type = fvInteger;
      Value.Integer = static_cast<int64_t>(Negative ? 0 - v : v);
      return;
    }
    const size_t Digits = FPos;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    if (FPos == Digits) Fail(sFormNumberExpected);
    bool IsFloat = false;
    // A dot makes a float only when a digit follows it.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      IsFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    // An exponent counts only when digits follow it. Otherwise the "e" stays and the check below
    // rejects it.
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      size_t p = FPos + 1;
      if (p < FText.size() && (FText[p] == '-' || FText[p] == '+')) ++p;
      if (p < FText.size() && IsDigit(FText[p])) {
        IsFloat = true;
        FPos = p;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    // A number running straight into letters or digits, such as "12px" or "1e", is rejected.
    if (FPos < FText.size() && IsIdentChar(FText[FPos])) Fail(sFormBadNumber);
    // std::from_chars rejects a leading "+", so it is skipped; a "-" is left for from_chars to
    // read.
    const char* First = FText.data() + (FText[Start] == '+' ? Start + 1 : Start);
    const char* Last = FText.data() + FPos;
    if (IsFloat) {
      double v = 0;
      const auto r = std::from_chars(First, Last, v);
      // A value that reads as infinite, such as "1e400", is reported as out of range.
      if (r.ec != std::errc() || r.ptr != Last || !std::isfinite(v)) Fail(sFormNumberRange);
      Value.Type = fvFloat;
      Value.Float = v;
    } else {
      int64_t v = 0;
      const auto r = std::from_chars(First, Last, v);
      // Integers outside int64_t, such as "9223372036854775808", are out of range.
      if (r.ec != std::errc() || r.ptr != Last) Fail(sFormNumberRange);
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
          // A quoted run must close on the line it starts on.
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            Fail(sFormUnterminatedString);
          if (FText[FPos] == '\'') {
            // A doubled quote stands for one, so 'it''s' gives it's.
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
        uint32_t Code = 0;
        const size_t Digits = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
          Code = Code * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
          // The bound is tested after every digit, so Code never overflows.
          if (Code > 0x10FFFF) Fail(sFormCharRange);
        }
        if (FPos == Digits) Fail(sFormCharExpected);
        // Codes below 256 are bytes, so any byte string survives a round
        // trip; larger ones are characters.
        if (Code < 256)
          s += static_cast<char>(Code);
        else
          AppendUtf8(s, Code);
      } else {
        break;
      }
      // A '+' continues the string on the next line.
      const size_t Save = FPos;
      const int32_t SaveLine = FLine;
      if (PeekChar() == '+') {
        ++FPos;
        const char n = PeekChar();
        if (n != '\'' && n != '#') Fail(sFormStringExpected);
      } else {
        FPos = Save;
        FLine = SaveLine;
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
  // FOut is moved out, so each printer prints once.
  std::string Print(const TFormObject& Object) {
    PrintObject(Object, 0);
    return std::move(FOut);
  }

 private:
  void Indent(int Level) { FOut.append(static_cast<size_t>(Level) * 2, ' '); }

  void PrintObject(const TFormObject& Object, int Level) {
    Indent(Level);
    FOut += "object ";
    // An unnamed object is printed by its class alone, which the parser accepts.
    if (!Object.Name.empty()) FOut += Object.Name + ": ";
    FOut += Object.ClassName + "\n";
    PrintProperties(Object.Properties, Level + 1);
    for (const TFormObject& Child : Object.Children) PrintObject(Child, Level + 1);
    Indent(Level);
    FOut += "end\n";
  }

  void PrintProperties(const std::vector<TFormProperty>& Props, int Level) {
    for (const TFormProperty& p : Props) {
      Indent(Level);
      FOut += p.Name + " = ";
      // Nested lines of the value are indented one level deeper than the property.
      PrintValue(p.Value, Level);
      FOut += '\n';
    }
  }

  void PrintValue(const TFormValue& Value, int Level) {
    switch (Value.Type) {
      case fvInteger:
        FOut += std::to_string(Value.Integer);
        break;
      case fvFloat:
        PrintFloat(Value.Float);
        break;
      case fvString:
        PrintString(Value.Text);
        break;
      case fvIdent:
        FOut += Value.Text;
        break;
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
        for (const TFormValue& Item : Value.Items) {
          // Each list item goes on its own line, and ")" follows the last item on the same line.
          FOut += '\n';
          Indent(Level + 1);
          PrintValue(Item, Level + 1);
        }
        FOut += ')';
        break;
      case fvCollection:
        FOut += '<';
        // "item" and "end" sit one level deeper than the property, and the item's properties two
        // levels deeper.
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
          // Prints 32 bytes (64 hex digits) per line, starting on a new line after "{".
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
    char Buf[64];
    // std::to_chars gives the shortest text that reads back as the same double.
    const auto r = std::to_chars(Buf, Buf + sizeof Buf, V);
    std::string s(Buf, r.ptr);
    // Keep it a float for the parser.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    FOut += s;
  }

  void PrintString(const std::string& S) {
    // An empty string prints as ''.
    if (S.empty()) {
      FOut += "''";
      return;
    }
    bool Quoted = false;
    // Control bytes and DEL are written as #n outside quotes; every other byte, including bytes
    // from 0x80 up, stays inside quotes, with quotes doubled. "a\r\nb" prints as 'a'#13#10'b'.
    for (const char c : S) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        if (Quoted) FOut += '\'';
        Quoted = false;
        FOut += '#' + std::to_string(b);
      } else {
        if (!Quoted) FOut += '\'';
        Quoted = true;
        if (c == '\'') FOut += '\'';
        FOut += c;
      }
    }
    if (Quoted) FOut += '\'';
  }

  std::string FOut;
};

}  // namespace

TFormObject ParseFormText(const std::string& Text) { return TFormParser(Text).ParseRoot(); }

std::string PrintFormText(const TFormObject& Object) { return TFormPrinter().Print(Object); }

}  // namespace plat::detail
