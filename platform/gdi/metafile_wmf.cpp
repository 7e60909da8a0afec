// Old-style metafiles become enhanced ones: each record is rewritten as the
// enhanced record that draws the same, object slots are given out as the
// old format does (the lowest free one), and the window and viewport are
// followed so that their offsets can be written as plain settings.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/internal/metafile_records.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/utf8.h"

namespace plat::gdi {

namespace {

// The parameters of every record start six bytes in: a four-byte length counted in 16-bit words,
// which includes these three header words, then a two-byte function.
constexpr size_t kRecordHead = 6;  // size in words, function

// The reference device of converted metafiles: one pixel is 0.01 mm, so
// frames and viewports keep every digit.
constexpr LONG kRefPixels = 100000;
constexpr LONG kRefMillimeters = 1000;

// The window and viewport as the converted records leave them. Mapping and Scale keep it up to
// date, SAVEDC pushes a copy and RESTOREDC pops one, so that later offsets and scales start from
// the right values.
struct TMapping {
  POINT WindowOrg;
  SIZE WindowExt{1, 1};
  POINT ViewportOrg;
  SIZE ViewportExt{1, 1};
};

// Reads old records one at a time and writes their enhanced form through FWriter. The current
// record's parameters are reached through FP and FWords, which Convert sets just before each
// Record call.
class TWmfConverter {
 public:
  // The output opens with the anisotropic mode and the four mapping settings, so drawing that
  // comes before any window record maps the given window onto the frame. For example, frame
  // 0,0,2540,1270 and window 0,0,96,48 give a window extent of 96x48 and a viewport extent of
  // 2540x1270.
  TWmfConverter(const RECT& frame, const RECT& window, WORD objects)
      : FWriter(MakeHeader(frame)), FSlots(objects) {
    // Every slot starts free. With objects = 0 the free set is empty, so each create record is
    // dropped.
    for (WORD i = 0; i < objects; ++i) FFree.insert(i);
    FMap.WindowOrg = POINT{window.Left, window.Top};
    FMap.WindowExt = SIZE{window.Right - window.Left, window.Bottom - window.Top};
    FMap.ViewportOrg = POINT{frame.Left, frame.Top};
    FMap.ViewportExt = SIZE{frame.Right - frame.Left, frame.Bottom - frame.Top};
    FWriter.AddValues(EMR_SETMAPMODE, DWORD(MM_ANISOTROPIC));
    EmitMapping();
  }

  // False when a record does not fit the data.
  bool Convert(const uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
      if (size - pos < kRecordHead) return false;
      DWORD words;
      WORD function;
      std::memcpy(&words, data + pos, 4);
      std::memcpy(&function, data + pos + 4, 2);
      // The length is checked against the bytes left before any parameter is read. The 64-bit
      // product keeps words * 2 from wrapping where size_t is 32 bits. For example, words = 5 is a
      // 10-byte record with two parameter words.
      if (words < 3 || uint64_t(words) * 2 > size - pos) return false;
      // An end record stops with success, and any bytes after it are ignored.
      if (function == META_EOF) break;
      FP = data + pos + kRecordHead;
      FWords = words - 3;
      Record(function);
      pos += size_t(words) * 2;
      // The output size is checked after each record, so conversion stops as soon as it grows past
      // the limit.
      if (FWriter.ByteCount() > uint64_t(kMaxMetafileBytes)) return false;
    }
    return true;
  }

  std::vector<uint8_t> Finish() {
    // Handles in the output are slot + 1, so the table needs one entry more than there are slots.
    // The count is capped to fit the WORD field.
    return FWriter.Finish(WORD(std::min<size_t>(FSlots.size() + 1, 0xFFFF)));
  }

 private:
  static ENHMETAHEADER MakeHeader(const RECT& frame) {
    ENHMETAHEADER h{};
    h.rclBounds = frame;
    h.rclFrame = frame;
    h.nVersion = 0x10000;
    h.szlDevice = SIZE{kRefPixels, kRefPixels};
    h.szlMillimeters = SIZE{kRefMillimeters, kRefMillimeters};
    // A million micrometres matches the 1000 mm above.
    h.szlMicrometers = SIZE{kRefMillimeters * 1000, kRefMillimeters * 1000};
    return h;
  }

  // Parameter word i as a signed and an unsigned number; callers check
  // the count first.
  int16_t S(size_t i) const {
    // memcpy reads the word without requiring the buffer to be aligned for int16_t.
    int16_t v;
    std::memcpy(&v, FP + 2 * i, 2);
    return v;
  }
  WORD W(size_t i) const { return WORD(S(i)); }
  // The low word comes first: words 0x00FF and 0x0012 give 0x001200FF.
  DWORD D(size_t i) const { return DWORD(W(i)) | (DWORD(W(i + 1)) << 16); }
  // FWords counts parameter words only, without the three header words.
  bool Need(size_t words) const { return FWords >= words; }

  void EmitMapping() {
    FWriter.AddValues(EMR_SETWINDOWORGEX, FMap.WindowOrg);
    FWriter.AddValues(EMR_SETWINDOWEXTEX, FMap.WindowExt);
    FWriter.AddValues(EMR_SETVIEWPORTORGEX, FMap.ViewportOrg);
    FWriter.AddValues(EMR_SETVIEWPORTEXTEX, FMap.ViewportExt);
  }

  // The lowest free slot, or -1 when the table is full (the object is then
  // not made, as the old format does).
  int TakeSlot() {
    if (FFree.empty()) return -1;
    // std::set is ordered, so begin() is the lowest free slot. With slots 0 to 2 in use and slot 1
    // deleted, the next object gets slot 1.
    const WORD slot = *FFree.begin();
    FFree.erase(FFree.begin());
    FSlots[slot] = true;
    return slot;
  }

  // The rectangle of four words stored bottom, right, top, left from i.
  RECT Box(size_t i) const { return RECT{S(i + 3), S(i + 2), S(i + 1), S(i)}; }

  // Parameters are stored last argument first, so y is at word 0 and x at word 1. Each case checks
  // Need for every word it reads, and a record that is too short is skipped without failing the
  // conversion.
  void Record(WORD function) {
    switch (function) {
      case META_SETBKCOLOR:
        if (Need(2)) FWriter.AddValues(EMR_SETBKCOLOR, D(0));
        break;
      case META_SETTEXTCOLOR:
        if (Need(2)) FWriter.AddValues(EMR_SETTEXTCOLOR, D(0));
        break;
      case META_SETBKMODE:
        if (Need(1)) FWriter.AddValues(EMR_SETBKMODE, DWORD(W(0)));
        break;
      case META_SETMAPMODE:
        if (Need(1)) FWriter.AddValues(EMR_SETMAPMODE, DWORD(W(0)));
        break;
      case META_SETROP2:
        if (Need(1)) FWriter.AddValues(EMR_SETROP2, DWORD(W(0)));
        break;
      case META_SETPOLYFILLMODE:
        if (Need(1)) FWriter.AddValues(EMR_SETPOLYFILLMODE, DWORD(W(0)));
        break;
      case META_SETSTRETCHBLTMODE:
        if (Need(1)) FWriter.AddValues(EMR_SETSTRETCHBLTMODE, DWORD(W(0)));
        break;
      case META_SETTEXTALIGN:
        if (Need(1)) FWriter.AddValues(EMR_SETTEXTALIGN, DWORD(W(0)));
        break;
      case META_SETWINDOWORG:
      case META_SETWINDOWEXT:
      case META_SETVIEWPORTORG:
      case META_SETVIEWPORTEXT:
      case META_OFFSETWINDOWORG:
      case META_OFFSETVIEWPORTORG:
        if (Need(2)) Mapping(function, S(1), S(0));
        break;
      case META_SCALEWINDOWEXT:
      case META_SCALEVIEWPORTEXT:
        // Word 3 is the x numerator, 2 the x denominator, 1 the y numerator and 0 the y
        // denominator.
        if (Need(4)) Scale(function == META_SCALEWINDOWEXT, S(3), S(2), S(1), S(0));
        break;
      case META_MOVETO:
        if (Need(2)) FWriter.AddValues(EMR_MOVETOEX, POINT{S(1), S(0)});
        break;
      case META_LINETO:
        if (Need(2)) FWriter.AddValues(EMR_LINETO, POINT{S(1), S(0)});
        break;
      case META_SETPIXEL:
        // The colour is in words 0 and 1, y in word 2 and x in word 3.
        if (Need(4)) FWriter.AddValues(EMR_SETPIXELV, POINT{S(3), S(2)}, D(0));
        break;
      case META_EXCLUDECLIPRECT:
        if (Need(4)) FWriter.AddValues(EMR_EXCLUDECLIPRECT, Box(0));
        break;
      case META_INTERSECTCLIPRECT:
        if (Need(4)) FWriter.AddValues(EMR_INTERSECTCLIPRECT, Box(0));
        break;
      case META_OFFSETCLIPRGN:
        if (Need(2)) FWriter.AddValues(EMR_OFFSETCLIPRGN, POINT{S(1), S(0)});
        break;
      case META_RECTANGLE:
        if (Need(4)) FWriter.AddValues(EMR_RECTANGLE, Box(0));
        break;
      case META_ELLIPSE:
        if (Need(4)) FWriter.AddValues(EMR_ELLIPSE, Box(0));
        break;
      case META_ROUNDRECT:
        // The corner size is in words 0 and 1, and the rectangle starts at word 2.
        if (Need(6)) FWriter.AddValues(EMR_ROUNDRECT, Box(2), SIZE{S(1), S(0)});
        break;
      case META_ARC:
      case META_PIE:
      case META_CHORD:
        // The end point is in words 0 and 1, the start point in words 2 and 3, and the bounding
        // box starts at word 4.
        if (Need(8))
          FWriter.AddValues(function == META_ARC   ? EMR_ARC
                            : function == META_PIE ? EMR_PIE
                                                   : EMR_CHORD,
                            Box(4), POINT{S(3), S(2)}, POINT{S(1), S(0)});
        break;
      case META_POLYGON:
      case META_POLYLINE:
        Poly(function == META_POLYGON ? EMR_POLYGON16 : EMR_POLYLINE16);
        break;
      case META_POLYPOLYGON:
        PolyPolygon();
        break;
      case META_SAVEDC:
        FWriter.Add(EMR_SAVEDC, nullptr, 0);
        // SAVEDC is always written, but the mapping is recorded only up to the depth cap.
        if (FSaved.size() < size_t(kMaxMetafileSaveDepth)) FSaved.push_back(FMap);
        break;
      case META_RESTOREDC:
        if (Need(1)) RestoreDC(S(0));
        break;
      case META_TEXTOUT:
        TextOut();
        break;
      case META_EXTTEXTOUT:
        ExtTextOut();
        break;
      case META_SELECTOBJECT:
        // Only indexes that currently hold an object are selected or deleted; any other index
        // writes nothing.
        if (Need(1) && W(0) < FSlots.size() && FSlots[W(0)])
          FWriter.AddValues(EMR_SELECTOBJECT, DWORD(W(0)) + 1);
        break;
      case META_DELETEOBJECT:
        if (Need(1) && W(0) < FSlots.size() && FSlots[W(0)]) {
          FWriter.AddValues(EMR_DELETEOBJECT, DWORD(W(0)) + 1);
          FSlots[W(0)] = false;
          // Putting the index back into FFree lets the next created object reuse it under the
          // lowest-free rule.
          FFree.insert(W(0));
        }
        break;
      case META_CREATEPENINDIRECT:
        CreatePen();
        break;
      case META_CREATEBRUSHINDIRECT:
        CreateBrush();
        break;
      case META_CREATEFONTINDIRECT:
        CreateFont();
        break;
      case META_DIBCREATEPATTERNBRUSH:
        CreatePatternBrush();
        break;
      case META_CREATEPALETTE:
      case META_CREATEPATTERNBRUSH:
      case META_CREATEREGION:
        // Objects the player does not draw with still take their slot, so
        // the indexes of later objects stay right.
        TakeSlot();
        break;
      case META_PATBLT:
        // The raster operation is in words 0 and 1, the height in 2, the width in 3, y in 4 and x
        // in 5.
        if (Need(6)) PatBlt(S(5), S(4), S(3), S(2), D(0));
        break;
      case META_DIBBITBLT:
        DibBitBlt();
        break;
      case META_DIBSTRETCHBLT:
        DibStretchBlt();
        break;
      case META_STRETCHDIB:
        // The raster operation is in words 0 and 1 and the colour usage in 2. Then come the source
        // height, width, y and x in words 3 to 6, and the destination height, width, y and x in
        // words 7 to 10. The DIB follows from word 11.
        if (Need(11)) StretchDib(S(10), S(9), S(8), S(7), S(6), S(5), S(4), S(3), D(0), W(2), 11);
        break;
      case META_SETDIBTODEV:
        // The source size is passed as the destination size, so nothing is stretched, and the copy
        // is always SRCCOPY. The usage comes from word 0.
        if (Need(9)) StretchDib(S(8), S(7), S(6), S(5), S(4), S(3), S(6), S(5), SRCCOPY, W(0), 9);
        break;
      default:
        break;  // records without a drawing of ours
    }
  }

  // Every change is written as an absolute setting taken from the tracked state, so offsets never
  // reach the output as offsets. For example, a window origin of (10,20) followed by an offset of
  // (5,-3) writes a window origin of (15,17). An extent with a zero part is dropped.
  void Mapping(WORD function, int16_t x, int16_t y) {
    switch (function) {
      case META_SETWINDOWORG:
        FMap.WindowOrg = POINT{x, y};
        FWriter.AddValues(EMR_SETWINDOWORGEX, FMap.WindowOrg);
        break;
      case META_SETWINDOWEXT:
        if (x == 0 || y == 0) return;
        FMap.WindowExt = SIZE{x, y};
        FWriter.AddValues(EMR_SETWINDOWEXTEX, FMap.WindowExt);
        break;
      case META_SETVIEWPORTORG:
        FMap.ViewportOrg = POINT{x, y};
        FWriter.AddValues(EMR_SETVIEWPORTORGEX, FMap.ViewportOrg);
        break;
      case META_SETVIEWPORTEXT:
        if (x == 0 || y == 0) return;
        FMap.ViewportExt = SIZE{x, y};
        FWriter.AddValues(EMR_SETVIEWPORTEXTEX, FMap.ViewportExt);
        break;
      case META_OFFSETWINDOWORG:
        FMap.WindowOrg =
            POINT{Clamp(int64_t(FMap.WindowOrg.X) + x), Clamp(int64_t(FMap.WindowOrg.Y) + y)};
        FWriter.AddValues(EMR_SETWINDOWORGEX, FMap.WindowOrg);
        break;
      // Record passes only the six mapping functions here, so this case is the viewport origin
      // offset.
      default:
        FMap.ViewportOrg =
            POINT{Clamp(int64_t(FMap.ViewportOrg.X) + x), Clamp(int64_t(FMap.ViewportOrg.Y) + y)};
        FWriter.AddValues(EMR_SETVIEWPORTORGEX, FMap.ViewportOrg);
        break;
    }
  }

  static LONG Clamp(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

  // The new extent is ext * num / denom, with 64-bit arithmetic and division truncating toward
  // zero. For example, cx = 100 with 3/2 gives 150. A zero denominator or a zero result leaves the
  // extent as it was and writes nothing.
  void Scale(bool window, int16_t xNum, int16_t xDenom, int16_t yNum, int16_t yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    SIZE& ext = window ? FMap.WindowExt : FMap.ViewportExt;
    const SIZE scaled{Clamp(int64_t(ext.cx) * xNum / xDenom),
                      Clamp(int64_t(ext.cy) * yNum / yDenom)};
    if (scaled.cx == 0 || scaled.cy == 0) return;
    ext = scaled;
    FWriter.AddValues(window ? EMR_SETWINDOWEXTEX : EMR_SETVIEWPORTEXTEX, ext);
  }

  void RestoreDC(int16_t saved) {
    const int64_t depth = int64_t(FSaved.size());
    // A positive value is an absolute level, where 1 is the first save, and it is turned into a
    // relative one. With depth 3, a value of 2 gives -2, which restores FSaved[1] and keeps one
    // entry. Zero, or a level deeper than the stack, is ignored and nothing is written.
    const int64_t relative = saved < 0 ? saved : int64_t(saved) - depth - 1;
    if (relative >= 0 || -relative > depth) return;
    FWriter.AddValues(EMR_RESTOREDC, LONG(relative));
    FMap = FSaved[size_t(depth + relative)];
    FSaved.resize(size_t(depth + relative));
  }

  void Poly(DWORD type) {
    // Word 0 is the point count, and x,y word pairs follow. The first check makes word 0 readable.
    // With count 3, seven words are needed and 12 bytes are copied unchanged into the 16-bit
    // record, whose bounds are left zero.
    if (!Need(1) || !Need(1 + size_t(W(0)) * 2)) return;
    const DWORD count = W(0);
    std::vector<uint8_t> body;
    TEmfWriter::Append(body, RECT{});
    TEmfWriter::Append(body, count);
    body.insert(body.end(), FP + 2, FP + 2 + size_t(count) * 4);
    FWriter.Add(type, body.data(), body.size());
  }

  // Word 0 is the polygon count, then one point count per polygon, then all the points. With two
  // polygons of 3 and 4 points, 1 + 2 + 14 = 17 words are needed and 28 bytes of points are
  // copied. The sum is kept in 64 bits.
  void PolyPolygon() {
    if (!Need(1)) return;
    const size_t polygons = W(0);
    if (!Need(1 + polygons)) return;
    uint64_t points = 0;
    for (size_t i = 0; i < polygons; ++i) points += W(1 + i);
    if (!Need(1 + polygons + size_t(points) * 2)) return;
    std::vector<uint8_t> body;
    TEmfWriter::Append(body, RECT{});
    TEmfWriter::Append(body, DWORD(polygons));
    TEmfWriter::Append(body, DWORD(points));
    for (size_t i = 0; i < polygons; ++i) TEmfWriter::Append(body, DWORD(W(1 + i)));
    const uint8_t* p = FP + 2 * (1 + polygons);
    body.insert(body.end(), p, p + size_t(points) * 4);
    FWriter.Add(EMR_POLYPOLYGON16, body.data(), body.size());
  }

  // An 8-bit text record: bounds, graphics mode, scales, then the text
  // block (reference, count, string offset, options, rectangle, advances
  // offset), the string and the advances.
  void Text(int16_t x, int16_t y, UINT options, const RECT& rect, const uint8_t* text, size_t count,
            const uint8_t* dx) {
    // The offsets count from the record start. 8 bytes of record header, 16 of bounds, 12 of mode
    // and scales, and a 40-byte text block (point, count, offset, options, rectangle, advances
    // offset) put the string at 76.
    constexpr size_t kStringAt = 8 + 16 + 12 + 40;
    // The string is padded to four bytes: 5 characters take 8 bytes, so the advances would start
    // at 84.
    const size_t stringBytes = (count + 3) / 4 * 4;
    std::vector<uint8_t> body;
    TEmfWriter::Append(body, RECT{});
    TEmfWriter::Append(body, DWORD(1));  // compatible graphics mode
    TEmfWriter::Append(body, 1.0f);
    TEmfWriter::Append(body, 1.0f);
    TEmfWriter::Append(body, POINT{x, y});
    TEmfWriter::Append(body, DWORD(count));
    TEmfWriter::Append(body, DWORD(kStringAt));
    TEmfWriter::Append(body, DWORD(options));
    TEmfWriter::Append(body, rect);
    TEmfWriter::Append(body, DWORD(dx != nullptr ? kStringAt + stringBytes : 0));
    body.insert(body.end(), text, text + count);
    body.resize(body.size() + stringBytes - count, 0);
    if (dx != nullptr)
      for (size_t i = 0; i < count; ++i) {
        int16_t d;
        std::memcpy(&d, dx + 2 * i, 2);
        // Each 16-bit advance is widened to a signed 32-bit value.
        TEmfWriter::Append(body, LONG(d));
      }
    FWriter.Add(EMR_EXTTEXTOUTA, body.data(), body.size());
  }

  void TextOut() {
    if (!Need(1)) return;
    // Word 0 is the byte count, and the string is padded to whole words. With count 5, the string
    // takes three words, so y is at word 4 and x at word 5, and six words are needed.
    const size_t count = W(0), stringWords = (count + 1) / 2;
    if (!Need(1 + stringWords + 2)) return;
    Text(S(1 + stringWords + 1), S(1 + stringWords), 0, RECT{}, FP + 2, count, nullptr);
  }

  // Words 0 to 3 hold y, x, the count and the options. A four-word rectangle follows only when the
  // text is opaque or clipped, and then comes the string.
  void ExtTextOut() {
    if (!Need(4)) return;
    const int16_t y = S(0), x = S(1);
    const size_t count = W(2);
    const UINT options = W(3);
    size_t at = 4;
    RECT rect{};
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
      if (!Need(at + 4)) return;
      rect = RECT{S(at), S(at + 1), S(at + 2), S(at + 3)};
      at += 4;
    }
    const size_t stringWords = (count + 1) / 2;
    if (!Need(at + stringWords)) return;
    const uint8_t* text = FP + 2 * at;
    at += stringWords;
    // Advances are written only when the record holds one word per character after the string.
    // Otherwise, or with no characters, the text goes without them.
    const bool advances = Need(at + count) && count > 0;
    Text(x, y, options, rect, text, count, advances ? FP + 2 * at : nullptr);
  }

  void CreatePen() {
    // The length is checked before TakeSlot, so a short record takes no slot. The style is in word
    // 0, the width in word 1 and the colour in words 3 and 4.
    if (!Need(5)) return;
    const int slot = TakeSlot();
    if (slot < 0) return;
    FWriter.AddValues(EMR_CREATEPEN, DWORD(slot + 1), DWORD(W(0)), POINT{S(1), S(2)}, D(3));
  }

  void CreateBrush() {
    if (!Need(4)) return;
    const int slot = TakeSlot();
    if (slot < 0) return;
    // The style is in word 0, the colour in words 1 and 2, and the hatch in word 3.
    FWriter.AddValues(EMR_CREATEBRUSHINDIRECT, DWORD(slot + 1), DWORD(W(0)), D(1), DWORD(W(3)));
  }

  void CreateFont() {
    if (!Need(9)) return;
    const int slot = TakeSlot();
    if (slot < 0) return;
    TLogFontW font{};
    font.Height = S(0);
    font.Width = S(1);
    font.Escapement = S(2);
    font.Orientation = S(3);
    font.Weight = S(4);
    // Five 16-bit fields take bytes 0 to 9, eight single bytes follow, and the face starts at byte
    // 18. Need(9) ensures the subtraction below cannot wrap. For example, FWords = 12 leaves 6
    // face bytes.
    const uint8_t* b = FP + 10;
    font.Italic = b[0];
    font.Underline = b[1];
    font.StrikeOut = b[2];
    font.CharSet = b[3];
    font.OutPrecision = b[4];
    font.ClipPrecision = b[5];
    font.Quality = b[6];
    font.PitchAndFamily = b[7];
    // The face: what the record holds of its 32 bytes, up to a zero.
    const size_t faceBytes = std::min<size_t>(32, FWords * 2 - 18);
    std::string face(reinterpret_cast<const char*>(b + 8), faceBytes);
    // When there is no zero, find returns npos, and min keeps the whole string.
    face.resize(std::min(face.find('\0'), face.size()));
    const std::string utf8 = CodePageToUtf8(face, 1252);
    size_t pos = 0, out = 0;
    // The face is read as code page 1252 and stored as at most 31 UTF-16 units. Code points above
    // 0xFFFF become U+FFFD, and the rest of the zero-initialized name stays zero.
    while (pos < utf8.size() && out < 31) {
      const char32_t c = NextCodePoint(utf8, pos);
      font.FaceName[out++] = uint16_t(c <= 0xFFFF ? c : 0xFFFD);
    }
    FWriter.AddValues(EMR_EXTCREATEFONTINDIRECTW, DWORD(slot + 1), font);
  }

  // The record's bytes from parameter word `at` on: a packed DIB.
  std::pair<const uint8_t*, size_t> Dib(size_t at) const {
    // This returns null only when the record is shorter than `at`. When `at` equals FWords, the
    // pointer is valid and the size is zero.
    if (!Need(at)) return {nullptr, 0};
    return {FP + 2 * at, (FWords - at) * 2};
  }

  void CreatePatternBrush() {
    if (!Need(2)) return;
    // Word 1 is the colour usage, and the packed DIB starts at word 2.
    const int slot = TakeSlot();
    if (slot < 0) return;
    auto [dib, bytes] = Dib(2);
    constexpr DWORD kDataAt = 8 + 20;
    std::vector<uint8_t> body;
    for (DWORD v :
         {DWORD(slot + 1), DWORD(W(1)), kDataAt, DWORD(bytes), kDataAt + DWORD(bytes), DWORD(0)})
      TEmfWriter::Append(body, v);
    body.insert(body.end(), dib, dib + bytes);
    FWriter.Add(EMR_CREATEDIBPATTERNBRUSHPT, body.data(), body.size());
  }

  // A BitBlt with a destination rectangle, a raster operation and an identity source transform.
  // The six zero DWORDs give the source colour, usage, and bitmap offsets and sizes, so no source
  // bitmap is attached.
  void PatBlt(int16_t x, int16_t y, int16_t cx, int16_t cy, DWORD rop) {
    std::vector<uint8_t> body;
    TEmfWriter::Append(body, RECT{});
    for (LONG v : {LONG(x), LONG(y), LONG(cx), LONG(cy), LONG(rop), LONG(0), LONG(0)})
      TEmfWriter::Append(body, v);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    TEmfWriter::Append(body, identity);
    for (int i = 0; i < 6; ++i) TEmfWriter::Append(body, DWORD(0));
    FWriter.Add(EMR_BITBLT, body.data(), body.size());
  }

  void DibBitBlt() {
    // Without a bitmap the record holds one word more than its fixed
    // parameters and is a pattern blit.
    if (FWords == 9) {
      PatBlt(S(8), S(7), S(6), S(5), D(0));
      return;
    }
    // The raster operation is in words 0 and 1, then ySrc, xSrc, the height, the width, yDest and
    // xDest in words 2 to 7. The DIB follows from word 8, and the source size equals the
    // destination size.
    if (Need(8))
      StretchDib(S(7), S(6), S(5), S(4), S(3), S(2), S(5), S(4), D(0), DIB_RGB_COLORS, 8);
  }

  void DibStretchBlt() {
    // With a bitmap, the source height, width, y and x are in words 2 to 5, the destination
    // height, width, y and x in words 6 to 9, and the DIB follows from word 10.
    if (FWords == 11) {
      PatBlt(S(10), S(9), S(8), S(7), D(0));
      return;
    }
    if (Need(10))
      StretchDib(S(9), S(8), S(7), S(6), S(5), S(4), S(3), S(2), D(0), DIB_RGB_COLORS, 10);
  }

  void StretchDib(int16_t xDest, int16_t yDest, int16_t cxDest, int16_t cyDest, int16_t xSrc,
                  int16_t ySrc, int16_t cxSrc, int16_t cySrc, DWORD rop, UINT usage, size_t at) {
    auto [dib, bytes] = Dib(at);
    if (dib == nullptr) return;
    // The 80 bytes are 8 of record header, 16 of bounds, six LONGs, six DWORDs and two LONGs,
    // after which the DIB is copied.
    constexpr DWORD kDataAt = 80;
    std::vector<uint8_t> body;
    TEmfWriter::Append(body, RECT{});
    for (LONG v : {LONG(xDest), LONG(yDest), LONG(xSrc), LONG(ySrc), LONG(cxSrc), LONG(cySrc)})
      TEmfWriter::Append(body, v);
    for (DWORD v : {kDataAt, DWORD(bytes), kDataAt + DWORD(bytes), DWORD(0), DWORD(usage), rop})
      TEmfWriter::Append(body, v);
    TEmfWriter::Append(body, LONG(cxDest));
    TEmfWriter::Append(body, LONG(cyDest));
    body.insert(body.end(), dib, dib + bytes);
    FWriter.Add(EMR_STRETCHDIBITS, body.data(), body.size());
  }

  TEmfWriter FWriter;
  // One flag per old-format object index, true while it holds an object. FFree holds exactly the
  // false ones.
  std::vector<bool> FSlots;
  std::set<WORD> FFree;
  TMapping FMap;
  std::vector<TMapping> FSaved;
  // FP and FWords describe the record being converted and are valid only during a Record call.
  const uint8_t* FP = nullptr;
  size_t FWords = 0;
};

// The first window extent the records set, for metafiles that come
// without a size.
bool FindWindowExt(const uint8_t* data, size_t size, SIZE& ext) {
  size_t pos = 0;
  // Each step needs a header plus the two extent words. pos never passes size, because every
  // record is checked to fit before it is skipped.
  while (size - pos >= kRecordHead + 4) {
    DWORD words;
    WORD function;
    std::memcpy(&words, data + pos, 4);
    std::memcpy(&function, data + pos + 4, 2);
    if (words < 3 || uint64_t(words) * 2 > size - pos || function == META_EOF) return false;
    if (function == META_SETWINDOWEXT && words >= 5) {
      int16_t v[2];
      std::memcpy(v, data + pos + kRecordHead, 4);
      // x is word 1 and y word 0, taken as absolute values. An extent with a zero part gives
      // false.
      ext = SIZE{std::abs(v[1]), std::abs(v[0])};
      return ext.cx > 0 && ext.cy > 0;
    }
    pos += size_t(words) * 2;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> ConvertWinMetaFile(const uint8_t* data, size_t size, const RECT& frameIn,
                                        const RECT* window) {
  METAHEADER h{};
  // Every failure returns an empty vector.
  if (data == nullptr || size < sizeof h || uint64_t(size) > uint64_t(kMaxMetafileBytes)) return {};
  std::memcpy(&h, data, sizeof h);
  if ((h.mtType != 1 && h.mtType != 2) || h.mtHeaderSize != 9) return {};
  // The stated size may not reach past the data; a smaller one ends it.
  const uint64_t stated = uint64_t(h.mtSize) * 2;
  if (stated > size) return {};
  // The stated size is in words. A value smaller than the header means the whole buffer is used.
  const size_t end = stated >= sizeof h ? size_t(stated) : size;

  const TDisplaySettings display = GetDisplaySettings();
  const int dpiX = display.PixelsPerInchX, dpiY = display.PixelsPerInchY;
  RECT frame = frameIn;
  RECT win{};
  if (frame.Right <= frame.Left || frame.Bottom <= frame.Top) {
    SIZE ext;
    if (!FindWindowExt(data + sizeof h, end - sizeof h, ext)) return {};
    // The frame is in 0.01 mm units, at 2540 per inch. An extent of 960x480 at 96 dpi gives a
    // frame of 25400x12700 and a window of 960x480.
    frame = RECT{0, 0, LONG(int64_t(ext.cx) * 2540 / dpiX), LONG(int64_t(ext.cy) * 2540 / dpiY)};
    win = RECT{0, 0, ext.cx, ext.cy};
  } else {
    // Until the metafile sets its window, a logical unit is a pixel of the
    // display.
    win = RECT{0, 0, std::max<LONG>(1, LONG(int64_t(frame.Right - frame.Left) * dpiX / 2540)),
               std::max<LONG>(1, LONG(int64_t(frame.Bottom - frame.Top) * dpiY / 2540))};
  }
  // A derived frame can still be empty. For example, an extent of 1 at a density above 2540 dpi
  // gives a width of 0.
  if (frame.Right <= frame.Left || frame.Bottom <= frame.Top) return {};
  // A window passed by the caller replaces either default.
  if (window != nullptr) win = *window;
  TWmfConverter converter(frame, win, h.mtNoObjects);
  if (!converter.Convert(data + sizeof h, end - sizeof h)) return {};
  return converter.Finish();
}

}  // namespace plat::gdi
