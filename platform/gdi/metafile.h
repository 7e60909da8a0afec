// Metafiles: pictures kept as recorded drawing commands. An enhanced
// metafile (EMF) is made from its bytes; an old-style metafile (WMF, with or
// without the placeable header) is converted into an enhanced one. Either
// plays into a rectangle on any device context through the layer's own
// pens, brushes, fonts, shapes, text and DIB blits, clipped to that
// rectangle.
//
// Metafile bytes are outside data: every record size, count, offset and
// object index is checked against the data present before use, the object
// table is bounded, embedded bitmaps go through the BMP codec's checks, no
// record can make playback loop, and the work of a playback is bounded by
// the target's size and the metafile's bytes. Bad bytes fail the call (no
// handle, last error ERROR_INVALID_PARAMETER); damage met during playback,
// work past the bound, or memory that runs out (last error
// ERROR_NOT_ENOUGH_MEMORY) ends the playback (FALSE) and leaves the device
// context as it was.
//
// Records played: header and end; map mode, window and viewport origins
// and extents (set, offset, scale); save and restore; background colour
// and mode, text colour and alignment, mix mode, fill mode, stretch mode,
// arc direction, brush origin; pens (also extended), solid, hatched, null
// and DIB pattern brushes, fonts, stock objects, select and delete;
// move-to, line-to, pixels, polylines, polygons, poly-polylines and
// poly-polygons (32- and 16-bit points), Bezier curves (flattened),
// rectangles, rounded rectangles, ellipses, arcs, pies and chords; clip
// rectangles (intersect, exclude), clip regions, clip offsets; text (8-bit
// and 16-bit); pattern blits and DIB blits (BitBlt and StretchBlt with a
// bitmap, StretchDIBits, SetDIBitsToDevice). Other records are skipped.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/rtl/wintypes.h"

namespace plat {

// The first record of an enhanced metafile, as stored (the 108-byte form;
// older files stop after szlMillimeters or bOpenGL).
struct ENHMETAHEADER {
  DWORD iType;       // EMR_HEADER
  DWORD nSize;       // of this record
  RECT rclBounds;    // what the picture touches, in reference-device pixels (inclusive)
  RECT rclFrame;     // the picture's frame in 0.01 mm (inclusive)
  DWORD dSignature;  // ENHMETA_SIGNATURE
  DWORD nVersion;
  DWORD nBytes;  // of the whole metafile
  DWORD nRecords;
  WORD nHandles;  // object table entries, entry 0 reserved
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZE szlDevice;       // the reference device in pixels
  SIZE szlMillimeters;  // and in millimetres
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
constexpr DWORD EMR_HEADER = 1;

// The header of an old-style metafile, as stored.
#pragma pack(push, 2)
struct METAHEADER {
  WORD mtType;        // 1 in memory, 2 on disk
  WORD mtHeaderSize;  // in words: 9
  WORD mtVersion;     // 0x0100 or 0x0300
  DWORD mtSize;       // of the whole metafile, in words
  WORD mtNoObjects;   // object table entries
  DWORD mtMaxRecord;  // the largest record, in words
  WORD mtNoParameters;
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);

// The placeable header some old-style metafile files start with: the
// picture's bounds in metafile units and how many of those make an inch.
#pragma pack(push, 2)
struct PLACEABLEMETAHEADER {
  DWORD key;  // PLACEABLE_KEY
  WORD hmf;
  int16_t left, top, right, bottom;
  WORD inch;
  DWORD reserved;
  WORD checksum;  // XOR of the ten words before it
};
#pragma pack(pop)
static_assert(sizeof(PLACEABLEMETAHEADER) == 22);
constexpr DWORD PLACEABLE_KEY = 0x9AC6CDD7;

// The checksum of a placeable header: the ten words before the field,
// combined by exclusive or.
WORD PlaceableChecksum(const PLACEABLEMETAHEADER& header);

// How an old-style metafile maps to a picture: with MM_ANISOTROPIC or
// MM_ISOTROPIC the extents are the picture's size in 0.01 mm.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};

// Limits on outside data: the bytes of one metafile, the pixel block of one
// embedded bitmap, and the save-DC nesting playback follows.
constexpr int64_t kMaxMetafileBytes = int64_t{128} << 20;
constexpr int64_t kMaxMetafileDibBytes = int64_t{64} << 20;
constexpr int kMaxMetafileSaveDepth = 1024;
// The work of one playback, in pixels of the target: kMetafilePlayOverdraws
// times the pixels of the target rectangle the device context shows, and
// kMetafilePlayPixelsPerByte more for each byte of the (enhanced)
// metafile. Before it is drawn each figure is measured by the pixels of its
// box the target shows (its pen's reach included; arcs, pies and chords,
// which test each pixel's angle, many times over), a line by its length, a
// filled path also by the rows its edges cross, a text by its glyphs'
// cells as shown and, the first time the playback draws a character in a
// font, by its glyph's whole cell, which is rendered whole (fonts are made
// no higher than twice the target rectangle's longer side), a blit by its
// destination; every figure also by the rectangles of the clip it is cut
// by, and every change of the clip (a clip restored too) by the rectangles
// it remakes. A playback that would go past its work ends there (FALSE),
// what was drawn before staying: a small file cannot paint a picture over
// thousands of times.
constexpr int64_t kMetafilePlayOverdraws = 32;
constexpr int64_t kMetafilePlayPixelsPerByte = 1024;

// An enhanced metafile from its bytes (they are copied). 0 for bytes that
// are not a sound enhanced metafile.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// An enhanced metafile converted from old-style metafile bytes (METAHEADER
// first). `picture` gives the size (see METAFILEPICT); without it, or with
// other map modes or empty extents, the size comes from the metafile's
// window extent at the display's resolution. `ref` is ignored.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* picture);
// A placeable old-style metafile file's bytes: the header (its key and
// checksum checked) and the metafile converted to an enhanced one whose
// frame is the header's bounds at its units per inch. 0 for bad bytes.
HENHMETAFILE SetPlaceableMetaFileBits(UINT size, const BYTE* data, PLACEABLEMETAHEADER* header);

// The metafile's bytes: with a null buffer, their count; else copies up to
// `size` bytes and returns the count copied (0 for a dead handle).
UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, BYTE* data);
// Copies up to `size` bytes of the header record (the whole record with a
// null buffer: returns its size).
UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER* header);
// A copy in memory; `fileName` must be null (no disk metafiles).
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE emf, const char* fileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE emf);

// Plays the metafile so that its frame fills `rect` (logical coordinates
// of dc); nothing is drawn outside the rectangle. The DC's state is the
// same afterwards.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT* rect);

}  // namespace plat
