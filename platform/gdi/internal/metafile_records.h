// Internal to the drawing layer: metafile record numbers, the enhanced
// metafile object behind a handle, a bounded reader of record fields, and
// the writer the old-style converter builds enhanced records with.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/internal/objects.h"
#include "platform/gdi/metafile.h"

namespace plat::gdi {

// Enhanced metafile records.
enum : DWORD {
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_SETARCDIRECTION = 57,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
};

// Old-style metafile records (the high byte of most is their parameter
// count).
enum : WORD {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_REALIZEPALETTE = 0x0035,
  META_SETPALENTRIES = 0x0037,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_RESTOREDC = 0x0127,
  META_INVERTREGION = 0x012A,
  META_PAINTREGION = 0x012B,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_RESIZEPALETTE = 0x0139,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETTEXTJUSTIFICATION = 0x020A,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_OFFSETCLIPRGN = 0x0220,
  META_FILLREGION = 0x0228,
  META_SETMAPPERFLAGS = 0x0231,
  META_SELECTPALETTE = 0x0234,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_FLOODFILL = 0x0419,
  META_FRAMEREGION = 0x0429,
  META_ANIMATEPALETTE = 0x0436,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTFLOODFILL = 0x0548,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_ESCAPE = 0x0626,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_BITBLT = 0x0922,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_STRETCHBLT = 0x0B23,
  META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43,
};

// Arc directions, the style bits of a pen, and the flag of a stock object's
// index in a select record.
constexpr DWORD AD_COUNTERCLOCKWISE = 1;
constexpr DWORD AD_CLOCKWISE = 2;
constexpr DWORD PS_STYLE_MASK = 0x0000000F;
constexpr DWORD ENHMETA_STOCK_OBJECT = 0x80000000;

// The font description of a font record (16-bit face name).
#pragma pack(push, 1)
struct TLogFontW {
  LONG Height, Width, Escapement, Orientation, Weight;
  BYTE Italic, Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality, PitchAndFamily;
  uint16_t FaceName[32];
};
#pragma pack(pop)
static_assert(sizeof(TLogFontW) == 92);

// The object behind an enhanced metafile handle: its validated bytes.
class TEnhMetaFileObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_ENHMETAFILE; }
  explicit TEnhMetaFileObj(std::vector<uint8_t> bytes)
      : TGdiObject(OBJ_ENHMETAFILE), Bytes(std::move(bytes)) {}
  const std::vector<uint8_t> Bytes;  // header first, EOF record last
  ENHMETAHEADER Header() const;      // the fields the header record holds, zero-filled
};

// Checks enhanced metafile bytes (header, every record's size, the end
// record) and gives them back cut at their end record; empty for bad bytes.
std::vector<uint8_t> ValidateEnhMetaFile(const uint8_t* data, size_t size);

// One record's bytes; reads past its end fail instead of reading on.
class TRecordView {
 public:
  TRecordView(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Size() const { return FSize; }
  const uint8_t* Data() const { return FData; }
  bool Has(uint64_t offset, uint64_t bytes) const {
    return offset <= FSize && bytes <= FSize - offset;
  }
  template <class T>
  bool Get(uint64_t offset, T& value) const {
    if (!Has(offset, sizeof(T))) return false;
    std::memcpy(&value, FData + offset, sizeof(T));
    return true;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
};

// Builds enhanced metafile bytes: a header record, then records appended
// whole, each padded to four bytes; Finish adds the end record and fills
// the header's totals.
class TEmfWriter {
 public:
  explicit TEmfWriter(const ENHMETAHEADER& header);
  // A record of type `type` whose body (after type and size) is given.
  void Add(DWORD type, const void* body, size_t bytes);
  template <class... T>
  void AddValues(DWORD type, const T&... values) {
    std::vector<uint8_t> body;
    (Append(body, values), ...);
    Add(type, body.data(), body.size());
  }
  std::vector<uint8_t> Finish(WORD handles);
  size_t ByteCount() const { return FBytes.size(); }

  template <class T>
  static void Append(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
  }

 private:
  std::vector<uint8_t> FBytes;
  DWORD FRecords = 1;
};

// Converts old-style metafile bytes (METAHEADER first) into enhanced
// metafile bytes whose frame is `frame` (0.01 mm); `window`, when not
// null, is the logical rectangle mapped onto the frame until the metafile
// sets its own window. Empty for bad bytes.
std::vector<uint8_t> ConvertWinMetaFile(const uint8_t* data, size_t size, const RECT& frame,
                                        const RECT* window);

}  // namespace plat::gdi
