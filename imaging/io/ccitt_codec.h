// The bilevel fax codec of the TIFF reader and writer: modified Huffman
// rows, Group 3 one- and two-dimensional rows and Group 4 rows. Rows are one
// bit per pixel, most significant bit first. Decoders deliver 1 for white;
// encoders take 0 for white.
//
// Decoders are bounded by SourceBytes: bits past the end read as zero and
// end the row, and no byte beyond the buffer is touched. The decode trees
// are built once and only read afterwards, so decoders may run in several
// threads at once. Encoders write whole bytes through StreamWriteChecked and
// keep the trailing bits (Pending of them, in PendingByte) for the next
// call; a write failure sets Aborting.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

// Every coded row takes at least one bit (an all-white two-dimensional row
// is one V0 code), so SourceBytes of data describe at most 8 rows a byte;
// and, as for every picture past the small-picture allowance
// (kDecodeAllowancePixels), at most kCCITTPixelsPerByte pixels a byte:
// blank rows of up to 8,192 pixels (an A3 page at 600 dpi) in a bit each,
// wider pages with rows that hold something. True when Rows rows of Width
// pixels are within both, or within the allowance: a reader checks its
// strip or page with it before allocating the rows, so a few bytes
// claiming a page of billions of blank pixels are refused.
constexpr int64_t kCCITTPixelsPerByte = int64_t{1} << 16;
bool CCITTDataCanDescribe(Integer Width, Integer Rows, int64_t SourceBytes);

// Decoding; positions are bit positions from the start of Source. FillOrder
// 1 reads each byte most significant bit first, any other value least
// significant bit first.

// One row coded from bit 0; returns the bytes used (a partial byte counts
// whole).
Integer CCITTDecodeMHRow(Byte* Row, const Byte* Source, Integer SourceBytes, Integer Width,
                         Integer FillOrder);
// One row of runs from BitPos (one EOL at the row start is skipped); returns
// the bit position after the row.
Integer CCITTDecode1DRow(Byte* Row, const Byte* Source, Integer SourceBytes, Integer Width,
                         Integer FillOrder, Integer BitPos);
// One two-dimensional row against RefLine (ceil(Width / 8) bytes, 1 = white),
// which then receives the decoded row. FillBits: zero bits before an EOL are
// fill. Returns the bit position after the row.
Integer CCITTDecode2DRow(Byte* Row, const Byte* Source, Integer SourceBytes, bool FillBits,
                         Integer FillOrder, Integer BitPos, Byte* RefLine, Integer Width);

// The 32 bits at BitPos, first bit in the most significant place; bits past
// the end are zero.
Cardinal CCITTFetch32(const Byte* Source, Integer SourceBytes, Integer BitPos, Integer FillOrder);
// The next N (0 to 32) bits, right-aligned.
Cardinal CCITTPeekBits(const Byte* Source, Integer SourceBytes, Integer BitPos, Integer N,
                       Integer FillOrder);

// Encoding. Output bytes are always in fill order 1.

// One byte-aligned modified-Huffman row.
void CCITTEncodeMHRow(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting);
// One Group 3 one-dimensional row, continuing the previous row's bits; a null
// Row ends the strip (pending bits padded with zeros to a byte).
void CCITTEncode1DRow(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      Integer& Pending, Byte& PendingByte);
// One Group 3 two-dimensional row: the first is EOL, 1 and the row's runs,
// every later one EOL, 0 and the row against RefLine. A null Row ends the
// page with one EOL and zero padding, and frees RefLine.
void CCITTEncodeG3Row(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      std::vector<Byte>& RefLine, Integer& Pending, Byte& PendingByte);
// One Group 4 row against RefLine (all white at first). A null Row ends the
// page with two EOLs and zero padding, and frees RefLine.
void CCITTEncodeG4Row(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      std::vector<Byte>& RefLine, Integer& Pending, Byte& PendingByte);

}  // namespace imaging
