// Reading AVI files through the platform's video-file interface: open a
// file, take a stream, read its information and format, and get its video
// frames as packed device-independent bitmaps.
//
// Only reading is offered. Handles are table keys, never addresses: a
// stale or foreign handle is refused with AVIERR_BADHANDLE (or a null
// result), and releasing one twice is harmless. A stream keeps its file's
// data alive, and a frame reader its stream's, so they may be released in
// any order. Every call may be made from any thread.
//
// Frames come decoded here for uncompressed video (BI_RGB of 1 to 32 bits,
// BI_BITFIELDS) and for run-length coded video (BI_RLE8, BI_RLE4, each
// frame drawn over the one before); any other compression goes to the
// compressed-video decoders of avi_decoder.h.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/media/media_fwd.h"
#include "platform/rtl/system_identity.h"
#include "platform/rtl/wintypes.h"

namespace plat {

using LPCSTR = const char*;
using LPVOID = void*;
using FOURCC = DWORD;

constexpr FOURCC mmioFOURCC(char c0, char c1, char c2, char c3) {
  return static_cast<DWORD>(static_cast<uint8_t>(c0)) |
         (static_cast<DWORD>(static_cast<uint8_t>(c1)) << 8) |
         (static_cast<DWORD>(static_cast<uint8_t>(c2)) << 16) |
         (static_cast<DWORD>(static_cast<uint8_t>(c3)) << 24);
}

constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC streamtypeMIDI = mmioFOURCC('m', 'i', 'd', 's');
constexpr FOURCC streamtypeTEXT = mmioFOURCC('t', 'x', 't', 's');

// Open modes (the file functions' OF_ values). Sharing modes are accepted
// and have no effect here; the write modes are refused.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_CREATE = 0x1000;

// Results: AVIERR_OK, or an error made as the interface's failure codes are.
constexpr HRESULT MakeAviError(int32_t code) {
  return static_cast<HRESULT>(0x80040000u | static_cast<uint32_t>(0x4000 + code));
}
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviError(101);
constexpr HRESULT AVIERR_BADFORMAT = MakeAviError(102);
constexpr HRESULT AVIERR_MEMORY = MakeAviError(103);
constexpr HRESULT AVIERR_INTERNAL = MakeAviError(104);
constexpr HRESULT AVIERR_BADPARAM = MakeAviError(106);
constexpr HRESULT AVIERR_BADHANDLE = MakeAviError(108);
constexpr HRESULT AVIERR_FILEREAD = MakeAviError(109);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviError(111);
constexpr HRESULT AVIERR_READONLY = MakeAviError(114);
constexpr HRESULT AVIERR_NODATA = MakeAviError(115);

// The stream information record (140 bytes).
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale is frames per second; 0 when the file says so
  DWORD dwStart;
  DWORD dwLength;  // frames present in the file for video streams
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;  // the file's frame rectangle, else the frame size from the format
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];  // from the stream's name chunk, cut to 63 bytes
};
static_assert(sizeof(AVISTREAMINFOA) == 140);
using AVISTREAMINFO = AVISTREAMINFOA;

// Asks AVIStreamGetFrameOpen for the display's best format; here the same
// as the default.
inline BITMAPINFOHEADER* const AVIGETFRAMEF_BESTDISPLAYFMT =
    reinterpret_cast<BITMAPINFOHEADER*>(static_cast<intptr_t>(1));

// Counted: nothing needs setting up on this platform, so files open and
// stay usable whether or not the count is above 0.
void AVIFileInit();
void AVIFileExit();

// Opens szFile (a UTF-8 path) for reading and checks its whole structure.
// AVIERR_FILEOPEN when it cannot be opened, AVIERR_BADFORMAT when it is no
// sound AVI file (sizes past their list or the file, a truncated file, an
// index entry outside the movie list, a video format out of bounds),
// AVIERR_READONLY for a write mode. *ppfile is null on failure.
HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, void* lpHandler);
// Stream lParam (counted from 0) among the streams of type fccType (any
// type when 0). AVIERR_NODATA when there is none.
HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);
// Copies up to lSize bytes of the stream's information record.
HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize);
// With lpFormat null, *lpcbFormat receives the format's size; otherwise up
// to *lpcbFormat bytes of the format are copied and *lpcbFormat receives
// the count copied. For palette video, the format's used-colour count never
// exceeds the colour entries it holds.
HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat);
HRESULT AVIStreamBeginStreaming(PAVISTREAM pavi, LONG lStart, LONG lEnd, LONG lRate);
HRESULT AVIStreamEndStreaming(PAVISTREAM pavi);
// A frame reader for a video stream, giving frames in the default format
// (lpbiWanted null or AVIGETFRAMEF_BESTDISPLAYFMT): the stream's own depth
// for uncompressed and run-length video (palette depths with a full colour
// table, run-length frames as plain rows), 24 bits for compressed video.
// Other wanted formats are not offered. Null when the stream is no video
// stream or no decoder takes its compression.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, BITMAPINFOHEADER* lpbiWanted);
// Frame lPos (from the stream's start) as a packed DIB: the 40-byte header
// (biSizeImage the pixel bytes), the colour table (1 << bits entries for
// palette depths) or the three masks for BI_BITFIELDS, then the bottom-up
// rows. The memory belongs to the reader and stays valid until its next
// call or its close. Null for a position outside the stream or a frame that
// does not decode to the stream's frame size.
LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos);
HRESULT AVIStreamGetFrameClose(PGETFRAME pg);
// Each returns the handle's remaining reference count (0 once it is gone).
ULONG AVIStreamRelease(PAVISTREAM pavi);
ULONG AVIFileRelease(PAVIFILE pfile);

}  // namespace plat
