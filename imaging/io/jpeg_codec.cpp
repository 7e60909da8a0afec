/*
 * Reads and writes JPEG through libjpeg, with every library error turned into a longjmp back to
 * the guarded step that called in. Input comes from a TStream in 64 KiB reads, and output is
 * flushed to one. ReadJPEG serves all three read entry points. It finds the start-of-image marker
 * and can take tables from a second stream. It then reads the header, picks the output colour
 * space and scale, and refuses headers the remaining bytes cannot describe. Rows go into the
 * bitmap or through a reducer, inverted CMYK is converted on the way, and saved markers are copied
 * into Params. Writing converts the bitmap to a three-byte source, sets the library up, writes the
 * stored markers after the library's own header, and feeds the rows.
 */
#include "imaging/io/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/jpeg_parts.h"
#include "imaging/io/internal/writer_source.h"
#include "imaging/io/imaging_io_messages.h"
#include "imaging/io/jpeg_markers.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"

namespace imaging {
namespace {

// Size of each read from the stream and of the output buffer; JPEGEmptyOutputBuffer relies on a
// full buffer being exactly this many bytes.
constexpr int32_t kStreamBufferSize = 65536;
// JPEGFindHeader looks for the marker in this many leading bytes and reads two more, so a match
// that starts at the last offset can still be checked.
constexpr Integer kFindHeaderWindow = 100;
// A JPEG block costs at least a bit or so; a header claiming far more pixels
// than the bytes left could describe is refused before anything is sized
// from it. Small images always pass (DataCanDescribe's allowance), so a file
// that merely ends early still decodes to its full height.
constexpr int64_t kMaxPixelsPerByte = 1024;
// What the library may take for one image, coefficient buffers included.
constexpr long kMaxLibraryMemory = 1L << 30;
// Used when the library's message code has no text in its table.
const char* const kCorrupted = "Corrupted";

// The library's error record, with the way back to the guarded frame.
struct TJpegError {
  // The casts from Info->err back to TJpegError rely on Pub being the first member; TScanMonitor,
  // TJpegSource and TJpegDest follow the same rule.
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  // The progress abort flag, set on each error exit; ReadJPEG clears it before finishing, so
  // errors there do not abort the read.
  bool* AbortFlag = nullptr;
  // Counted by JPEGEmitMessage, cleared by JPEGResetErrorMgr, and copied to Params at the end of a
  // read.
  Integer WarningCount = 0;
  std::string Message;  // set before the jump, read after it
};

// The library's text for its message code, each placeholder shown as "?".
std::string MessageText(const jpeg_error_mgr& Err) {
  // A code outside the table, or a missing table, yields kCorrupted.
  const int Code = Err.msg_code;
  const char* Format = nullptr;
  if (Code >= 0 && Code <= Err.last_jpeg_message && Err.jpeg_message_table != nullptr)
    Format = Err.jpeg_message_table[Code];
  if (Format == nullptr) return kCorrupted;
  std::string Out;
  for (const char* P = Format; *P != '\0'; ++P) {
    if (*P != '%') {
      Out += *P;
    } else if (P[1] == '%') {
      Out += '%';
      ++P;
    } else {
      while (P[1] != '\0' && std::strchr("-+ #0123456789.lhz", P[1]) != nullptr) ++P;
      if (P[1] != '\0') ++P;
      Out += '?';
    }
  }
  return Out;
}

// error_exit must not return: it leaves the library through longjmp.
void JPEGErrorExit(j_common_ptr Info) {
  // The text is built inside try because an exception must not cross the library's C frames; if
  // building it fails, the message is left empty.
  auto* Err = reinterpret_cast<TJpegError*>(Info->err);
  if (Err->AbortFlag != nullptr) SetAbortFlag(*Err->AbortFlag, true);
  try {
    Err->Message = MessageText(Err->Pub);
  } catch (...) {
    Err->Message.clear();
  }
  longjmp(Err->Jump, 1);
}

void JPEGEmitMessage(j_common_ptr Info, int Level) {
  // Level -1 is a warning; higher levels are trace messages and are dropped.
  if (Level == -1) ++reinterpret_cast<TJpegError*>(Info->err)->WarningCount;
}

// Nothing is printed, and formatted text is always empty.
void JPEGOutputMessage(j_common_ptr /*Info*/) {}
void JPEGFormatMessage(j_common_ptr /*Info*/, char* Buffer) { Buffer[0] = '\0'; }

// Leaves the library through the guarded frame, as a library error does.
[[noreturn]] void JPEGRefuse(j_common_ptr Info, const char* Message) {
  // Called from the scan monitor, which runs inside a guarded library call, so the longjmp lands
  // in the same JpegGuarded frame.
  auto* Err = reinterpret_cast<TJpegError*>(Info->err);
  if (Err->AbortFlag != nullptr) SetAbortFlag(*Err->AbortFlag, true);
  try {
    Err->Message = Message;
  } catch (...) {
    Err->Message.clear();
  }
  longjmp(Err->Jump, 1);
}

// The library calls this between images; both the count and the last code start again.
void JPEGResetErrorMgr(j_common_ptr Info) {
  auto* Err = reinterpret_cast<TJpegError*>(Info->err);
  Err->WarningCount = 0;
  Err->Pub.msg_code = 0;
}

// jpeg_std_error fills every field first, and the overrides follow; this must run before
// jpeg_create_*, which needs err set.
void InstallErrorManager(TJpegError& Err, bool* AbortFlag) {
  jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = JPEGErrorExit;
  Err.Pub.emit_message = JPEGEmitMessage;
  Err.Pub.output_message = JPEGOutputMessage;
  Err.Pub.format_message = JPEGFormatMessage;
  Err.Pub.reset_error_mgr = JPEGResetErrorMgr;
  Err.AbortFlag = AbortFlag;
}

// Runs Step, which calls the library, and returns false when the library
// reported an error. Step keeps no local with a destructor across a library
// call, since the way back is a longjmp.
template <class TStep>
bool JpegGuarded(TJpegError& Err, TStep& Step) {
  // setjmp returns 0 on the direct pass and nonzero when an error exit jumps back. Step is taken
  // by reference, so each caller names its lambda first.
  if (setjmp(Err.Jump) != 0) return false;
  Step();
  return true;
}

// The scans of a stream, told by the library's progress monitor as each
// starts, before its data are decoded, counted against the work of the
// picture the stream is (part of).
struct TScanMonitor {
  jpeg_progress_mgr Pub;
  plat::TJpegScanWork* Work = nullptr;
  int Scan = 0;  // the scan last counted
  bool Started = false;
};

// The library calls this often; work is done only when a new scan has begun, and comps_in_scan is
// 0 before the first scan header.
void JPEGScanMonitor(j_common_ptr Common) {
  if (!Common->is_decompressor) return;
  auto* Info = reinterpret_cast<j_decompress_ptr>(Common);
  auto* Monitor = reinterpret_cast<TScanMonitor*>(Info->progress);
  if (Info->input_scan_number == Monitor->Scan || Info->comps_in_scan <= 0) return;
  Monitor->Scan = Info->input_scan_number;
  // On the first scan the frame is reported as block counts per component: a 640x480 4:2:0 picture
  // gives 4800 for Y and 1200 for each chroma component.
  if (!Monitor->Started) {
    Monitor->Started = true;
    std::array<int64_t, MAX_COMPONENTS> Blocks{};
    const int Count = std::clamp(Info->num_components, 0, MAX_COMPONENTS);
    for (int i = 0; i < Count; ++i)
      Blocks[size_t(i)] =
          int64_t{Info->comp_info[i].width_in_blocks} * Info->comp_info[i].height_in_blocks;
    Monitor->Work->StartFrame(std::span<const int64_t>(Blocks.data(), size_t(Count)));
  }
  std::array<int, MAX_COMPS_IN_SCAN> Components{};
  // The scan's component indices, spectral range Ss..Se and successive-approximation bits Ah/Al go
  // to Work; when Work rejects the scan, the decode leaves through the error path.
  const int Count = std::min(Info->comps_in_scan, MAX_COMPS_IN_SCAN);
  for (int i = 0; i < Count; ++i) Components[size_t(i)] = Info->cur_comp_info[i]->component_index;
  if (!Monitor->Work->Scan(std::span<const int>(Components.data(), size_t(Count)), Info->Ss,
                           Info->Se, Info->Ah, Info->Al))
    JPEGRefuse(Common, sJpegScansPastWork);
}

// The stream as the library's data source; the stream's own exceptions stay
// on this side of the library.
struct TJpegSource {
  jpeg_source_mgr Pub;
  TStream* Stream = nullptr;
  bool* AbortFlag = nullptr;
  bool StartOfFile = false;
  std::vector<JOCTET> Buffer;
};

void JPEGInitSource(j_decompress_ptr Info) {
  // StartOfFile marks that nothing has been read since the source was started.
  reinterpret_cast<TJpegSource*>(Info->src)->StartOfFile = true;
}

boolean JPEGFillInputBuffer(j_decompress_ptr Info) {
  auto* Src = reinterpret_cast<TJpegSource*>(Info->src);
  int32_t Got = 0;
  try {
    // A negative count, or an exception from the stream, counts as zero bytes.
    Got = std::max(Src->Stream->Read(Src->Buffer.data(), kStreamBufferSize), 0);
  } catch (...) {
    Got = 0;
  }
  if (Got == 0) {
    // Nothing left: a fake end-of-image marker lets the library finish.
    if (Src->StartOfFile && Src->AbortFlag != nullptr) SetAbortFlag(*Src->AbortFlag, true);
    Src->Buffer[0] = 0xFF;
    Src->Buffer[1] = JPEG_EOI;
    Got = 2;
  }
  Src->Pub.next_input_byte = Src->Buffer.data();
  Src->Pub.bytes_in_buffer = static_cast<size_t>(Got);
  Src->StartOfFile = false;
  // TRUE, because this source never suspends; the fake marker stands in for missing data.
  return TRUE;
}

void JPEGSkipInputData(j_decompress_ptr Info, long Count) {
  if (Count <= 0) return;
  auto* Src = reinterpret_cast<TJpegSource*>(Info->src);
  // Buffered bytes are dropped and the buffer refilled until the rest fits; past the end, each
  // refill yields the two fake bytes, so a long skip still ends.
  while (Count > static_cast<long>(Src->Pub.bytes_in_buffer)) {
    Count -= static_cast<long>(Src->Pub.bytes_in_buffer);
    JPEGFillInputBuffer(Info);
  }
  Src->Pub.next_input_byte += Count;
  Src->Pub.bytes_in_buffer -= static_cast<size_t>(Count);
}

void JPEGTermSource(j_decompress_ptr /*Info*/) {}

// Buffered data start empty, so the first read calls fill_input_buffer. Calling this again for the
// image stream drops anything left from the tables stream.
void SetSource(TJpegSource& Src, TStream* Stream, bool* AbortFlag) {
  Src.Pub.init_source = JPEGInitSource;
  Src.Pub.fill_input_buffer = JPEGFillInputBuffer;
  Src.Pub.skip_input_data = JPEGSkipInputData;
  Src.Pub.resync_to_restart = jpeg_resync_to_restart;
  Src.Pub.term_source = JPEGTermSource;
  Src.Pub.next_input_byte = nullptr;
  Src.Pub.bytes_in_buffer = 0;
  Src.Stream = Stream;
  Src.AbortFlag = AbortFlag;
  Src.Buffer.resize(kStreamBufferSize);
}

struct TJpegDest {
  jpeg_destination_mgr Pub;
  TStream* Stream = nullptr;
  bool* AbortFlag = nullptr;
  std::vector<JOCTET> Buffer;
};

// A short write, or an exception, sets the abort flag. Compression carries on, but WriteJPEGStream
// stops at its next Aborting check.
void WriteOut(TJpegDest* Dest, int32_t Count) {
  bool Short = true;
  try {
    Short = Dest->Stream->Write(Dest->Buffer.data(), Count) != Count;
  } catch (...) {
    Short = true;
  }
  if (Short && Dest->AbortFlag != nullptr) SetAbortFlag(*Dest->AbortFlag, true);
}

void JPEGInitDestination(j_compress_ptr Info) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  Dest->Pub.next_output_byte = Dest->Buffer.data();
  Dest->Pub.free_in_buffer = Dest->Buffer.size();
}

// Called only when the buffer is full, so all of it is written.
boolean JPEGEmptyOutputBuffer(j_compress_ptr Info) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  WriteOut(Dest, kStreamBufferSize);
  Dest->Pub.next_output_byte = Dest->Buffer.data();
  Dest->Pub.free_in_buffer = Dest->Buffer.size();
  return TRUE;
}

void JPEGTermDestination(j_compress_ptr Info) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  // The bytes filled since the last flush; nothing is written when none are.
  const auto Used = static_cast<int32_t>(kStreamBufferSize - Dest->Pub.free_in_buffer);
  if (Used > 0) WriteOut(Dest, Used);
}

// Parameter codes 0 to 2 choose a DCT method; any other code keeps Default.
J_DCT_METHOD DctMethod(Byte Method, J_DCT_METHOD Default) {
  switch (Method) {
    case 0: return JDCT_ISLOW;
    case 1: return JDCT_IFAST;
    case 2: return JDCT_FLOAT;
    default: return Default;
  }
}

// What each colour space of a file reads as: its code in the parameters,
// the output asked of the library (three-byte pixels in memory order blue,
// green, red, or CMYK for the inversion) and the samples reported. Other
// colour spaces keep the library's choice.
struct TColorSpaceRule {
  J_COLOR_SPACE File;
  Byte Code;
  J_COLOR_SPACE Output;
  Integer Samples;
};
// At most one rule matches a file's space; for example a YCCK file reports code 4 and 4 samples,
// and the library outputs CMYK.
constexpr TColorSpaceRule kColorSpaceRules[] = {
    {JCS_GRAYSCALE, 1, JCS_EXT_BGR, 1}, {JCS_RGB, 0, JCS_EXT_BGR, 3},
    {JCS_YCbCr, 2, JCS_EXT_BGR, 3},     {JCS_CMYK, 3, JCS_CMYK, 4},
    {JCS_YCCK, 4, JCS_CMYK, 4},
};

// The guards destroy the library object on every exit, exceptions included, and are built only
// after creation has succeeded.
struct TDecompressGuard {
  jpeg_decompress_struct& Info;
  ~TDecompressGuard() { jpeg_destroy_decompress(&Info); }
};

struct TCompressGuard {
  jpeg_compress_struct& Info;
  ~TCompressGuard() { jpeg_destroy_compress(&Info); }
};

}  // namespace

// Returns the absolute position of FF D8 FF, or -1; the stream position is always restored. With 5
// junk bytes before the marker, it returns Start + 5.
int64_t JPEGFindHeader(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  Byte Window[kFindHeaderWindow + 2] = {};
  const int32_t Got = std::max(Stream->Read(Window, sizeof Window), 0);
  Stream->SetPosition(Start);
  for (Integer i = 0; i < kFindHeaderWindow && i + 2 < Got; ++i)
    if (Window[i] == 0xFF && Window[i + 1] == 0xD8 && Window[i + 2] == 0xFF) return Start + i;
  return -1;
}

namespace {

// Both roads: the picture at the scale the parameters ask, or reduced to
// the box (BoxWidth > 0): the library's own scaling first, then the rows it
// gives into a reducer.
void ReadJPEG(TStream* Stream, TStream* TablesStream, TPxBitmap* Bitmap, bool RawColor,
              bool ParamsOnly, TPxCodecProgress& Progress, TIOParamsVals* Params,
              Integer BoxWidth, Integer BoxHeight, plat::TJpegScanWork& Work) {
  // Cleared so that warnings from an earlier read do not remain.
  Params->JpegWarningCount = 0;
  Params->JpegWarningCode = 0;
  const int64_t Header = JPEGFindHeader(Stream);
  if (Header < 0) {
    Progress.Abort();
    return;
  }
  Stream->SetPosition(Header);

  jpeg_decompress_struct Info{};
  TJpegError Err;
  TJpegSource Src;
  TScanMonitor Scans;
  Scans.Work = &Work;
  InstallErrorManager(Err, Progress.AbortFlag);
  Info.err = &Err.Pub;
  auto Create = [&] { jpeg_create_decompress(&Info); };
  // A failed create throws before any guard exists, so nothing is destroyed.
  if (!JpegGuarded(Err, Create)) throw EPxJpegException(Err.Message);
  TDecompressGuard Guard{Info};
  // Set after create, which clears the library object apart from its error manager; Info.mem
  // exists only from then on.
  Scans.Pub.progress_monitor = JPEGScanMonitor;
  Info.progress = &Scans.Pub;
  // Within what this thread may take for pictures, when it is held to less.
  Info.mem->max_memory_to_use =
      long(std::min<int64_t>(kMaxLibraryMemory, plat::TDecodeAllowance::Current()));
  Info.src = &Src.Pub;

  // A tables-only stream is read with require_image FALSE; its tables stay in Info for the image
  // stream.
  if (TablesStream != nullptr && TablesStream != Stream) {
    SetSource(Src, TablesStream, Progress.AbortFlag);
    auto Tables = [&] { jpeg_read_header(&Info, FALSE); };
    if (!JpegGuarded(Err, Tables)) throw EPxJpegException(Err.Message);
  }
  SetSource(Src, Stream, Progress.AbortFlag);

  bool Failed = false;
  auto ReadHeader = [&] {
    // COM and every APPn marker are kept whole, so they can be copied to Params even if decoding
    // later fails.
    jpeg_save_markers(&Info, JPEG_COM, 0xFFFF);
    for (int i = 0; i < 16; ++i) jpeg_save_markers(&Info, JPEG_APP0 + i, 0xFFFF);
    jpeg_read_header(&Info, TRUE);
  };
  try {
    if (!JpegGuarded(Err, ReadHeader)) {
      Failed = true;
    } else {
      Params->BitsPerSample = 8;
      for (const TColorSpaceRule& Rule : kColorSpaceRules) {
        if (Rule.File != Info.jpeg_color_space) continue;
        Params->JpegColorSpace = Rule.Code;
        Info.out_color_space = Rule.Output;
        Params->SamplesPerPixel = Rule.Samples;
      }
      // YCbCr output still has three components, so the rows hold the file's YCbCr bytes
      // unconverted.
      if (RawColor) Info.out_color_space = JCS_YCbCr;
      Info.dct_method = DctMethod(Params->JpegDCTMethod, Info.dct_method);
      // Units 0 and 1 are copied as they are; unit 2 is per centimetre, so 118 becomes 299 dpi
      // after truncation.
      if (Info.density_unit == 0 || Info.density_unit == 1) {
        Params->DpiX = Info.X_density;
        Params->DpiY = Info.Y_density;
      } else if (Info.density_unit == 2) {
        Params->DpiX = static_cast<Integer>(Info.X_density * 2.54);
        Params->DpiY = static_cast<Integer>(Info.Y_density * 2.54);
      }
      Params->ColorMap.reset();
      Params->ColorMapCount = 0;
      Params->JpegProgressive = Info.progressive_mode != 0;
      Params->JpegOriginalWidth = static_cast<Integer>(Info.image_width);
      Params->JpegOriginalHeight = static_cast<Integer>(Info.image_height);

      // Scale codes 2 to 4 fix the denominator at 2, 4 or 8. Code 0 picks the largest denominator
      // whose reduced sides still reach the asked size: 4000x3000 for a 400x300 box gives 8, since
      // 500 and 375 still reach it. The box road always takes code 0.
      Integer Denominator = 1;
      const Integer Scale = BoxWidth > 0 ? 0 : Params->JpegScale;
      const Integer ScaleWidth = BoxWidth > 0 ? BoxWidth : Params->Width;
      const Integer ScaleHeight = BoxWidth > 0 ? BoxHeight : Params->Height;
      switch (Scale) {
        case 2: Denominator = 2; break;
        case 3: Denominator = 4; break;
        case 4: Denominator = 8; break;
        case 0:
          if (ScaleWidth > 0 && ScaleHeight > 0) {
            for (const Integer D : {8, 4, 2}) {
              if (static_cast<Integer>(Info.image_width) / D >= ScaleWidth &&
                  static_cast<Integer>(Info.image_height) / D >= ScaleHeight) {
                Denominator = D;
                break;
              }
            }
          }
          break;
        default: break;
      }
      Info.scale_num = 1;
      Info.scale_denom = static_cast<unsigned>(Denominator);
      Params->JpegScaleDenominator = Denominator;

      // Bytes left after the header, counted from the position the library has read to.
      const int64_t Left = std::max<int64_t>(Stream->GetSize() - Stream->GetPosition(), 0);
      const int64_t Pixels = int64_t{Info.image_width} * Info.image_height;
      if (!plat::DataCanDescribe(Pixels, Left, kMaxPixelsPerByte)) {
        Progress.Abort();
        Failed = true;
      }
      auto Start = [&] { jpeg_start_decompress(&Info); };
      if (!Failed && !JpegGuarded(Err, Start)) Failed = true;
      if (!Failed) {
        // These are the sizes after the library's scaling, and they replace what the caller asked.
        Params->Width = static_cast<Integer>(Info.output_width);
        Params->Height = static_cast<Integer>(Info.output_height);
        const bool Cmyk = Info.out_color_space == JCS_CMYK;
        // The rows hold three bytes a pixel: anything else goes through the
        // CMYK conversion or is refused.
        if (Info.output_components != (Cmyk ? 4 : 3)) {
          Progress.Abort();
          Failed = true;
        }
      }
      // Taken from the scaled size, so the reducer covers only what the library's scaling left.
      const TPxReduction By =
          Failed ? TPxReduction{}
                 : TPxReduction::For(Params->Width, Params->Height, BoxWidth, BoxHeight);
      if (!Failed && !ParamsOnly) {
        const Integer W = Params->Width;
        const Integer H = Params->Height;
        plat::TDecodeBudget Budget;
        // The reduced road: the rows through one row into a reducer.
        std::optional<TPxRowReducer> Reducer;
        std::vector<TPxRGBTriple> Reduced;
        if (By.Reduces()) {
          // The budget is taken before anything is allocated; Reduced holds one row of W pixels
          // that is reused for every row.
          Budget.Take(TPxRowReducer::Cost(W, H, By) + int64_t{W} * 7);
          Reducer.emplace(W, H, By);
          SetLength(Reduced, W);
        } else {
          internal::AllocateFromBudget(Budget, Bitmap, W, H, pxpk24RGB);
        }
        Progress.PerRow = 100.0 / H;
        Progress.RowCounter = 0;
        const bool Cmyk = Info.out_color_space == JCS_CMYK;
        // Four bytes a pixel, and used only for CMYK output.
        std::vector<JSAMPLE> Buffer(Cmyk ? static_cast<size_t>(W) * 4 : 0);
        while (Info.output_scanline < Info.output_height && !Progress.Aborting()) {
          const auto y = static_cast<Integer>(Info.output_scanline);
          Byte* Row = Reducer ? reinterpret_cast<Byte*>(Reduced.data()) : Bitmap->GetScanline(y);
          JSAMPROW Target = Cmyk ? Buffer.data() : Row;
          JDIMENSION Lines = 0;
          auto ReadLine = [&] { Lines = jpeg_read_scanlines(&Info, &Target, 1); };
          // Zero lines would mean a suspended source, which this source never is; both cases end
          // the decode as failed.
          if (!JpegGuarded(Err, ReadLine) || Lines == 0) {
            Failed = true;
            break;
          }
          if (Cmyk) {
            // Inverted CMYK, as Adobe writes it.
            for (Integer x = 0; x < W; ++x) {
              const JSAMPLE* P = Buffer.data() + x * 4;
              // Memory order is blue, green, red, so blue comes from P[2]. For example,
              // (200,100,50) with 128 in P[3] gives red 100, green 50 and blue 25.
              Row[x * 3] = static_cast<Byte>(P[2] * P[3] / 255);
              Row[x * 3 + 1] = static_cast<Byte>(P[1] * P[3] / 255);
              Row[x * 3 + 2] = static_cast<Byte>(P[0] * P[3] / 255);
            }
          }
          if (Reducer) Reducer->AddRow(y, Reduced.data());
          Progress.RowCounter += static_cast<Integer>(Lines);
          Progress.DoRowProgress();
        }
        // When rows stop early, from an abort or a failed line, the read is marked aborted.
        if (Info.output_scanline < Info.output_height) Progress.Abort();
        if (Reducer) Reducer->Finish(Bitmap);
      }
    }
  } catch (const Exception&) {
    Progress.Abort();
    Failed = true;
  }

  // The markers read so far, without the leading JFIF header, which the
  // writer makes again.
  Params->JpegMarkers->Clear();
  // This runs even after a failure, with whatever markers were saved before it. Only an APP0 in
  // first place is skipped.
  for (jpeg_saved_marker_ptr M = Info.marker_list; M != nullptr; M = M->next) {
    if (M == Info.marker_list && M->marker == JPEG_APP0) continue;
    Params->JpegMarkers->AddMarker(M->marker, M->data, static_cast<Integer>(M->data_length));
  }

  if (!Failed && !ParamsOnly && !Progress.Aborting()) {
    // The result is ignored, and the flag is cleared first, so an error while finishing loses
    // neither the picture nor the read.
    Err.AbortFlag = nullptr;
    auto Finish = [&] { jpeg_finish_decompress(&Info); };
    JpegGuarded(Err, Finish);
  }
  // The count and the last warning code are reported only when there were warnings.
  if (Err.WarningCount != 0) {
    Params->JpegWarningCount = Err.WarningCount;
    Params->JpegWarningCode = Err.Pub.msg_code;
  }
}

}  // namespace

void ReadJPEGStream(TStream* Stream, TStream* TablesStream, TPxBitmap* Bitmap, bool RawColor,
                    bool ParamsOnly, TPxCodecProgress& Progress, TIOParamsVals* Params) {
  // Each call starts with fresh scan work; ReadJPEGStreamOfPicture takes the caller's instead, so
  // several streams of one picture are counted together.
  plat::TJpegScanWork Work;
  ReadJPEG(Stream, TablesStream, Bitmap, RawColor, ParamsOnly, Progress, Params, 0, 0, Work);
}

void ReadJPEGStreamReduced(TStream* Stream, TPxBitmap* Bitmap, Integer BoxWidth,
                           Integer BoxHeight, TPxCodecProgress& Progress, TIOParamsVals* Params) {
  plat::TJpegScanWork Work;
  ReadJPEG(Stream, nullptr, Bitmap, false, false, Progress, Params, BoxWidth, BoxHeight, Work);
}

namespace internal {

void ReadJPEGStreamOfPicture(TStream* Stream, TStream* TablesStream, TPxBitmap* Bitmap,
                             TPxCodecProgress& Progress, TIOParamsVals* Params,
                             plat::TJpegScanWork& Work) {
  ReadJPEG(Stream, TablesStream, Bitmap, false, false, Progress, Params, 0, 0, Work);
}

}  // namespace internal

void WriteJPEGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                     TPxCodecProgress& Progress) {
  // The library takes three bytes a pixel.
  std::unique_ptr<TPxBitmap> Copy;
  // Copy owns any converted bitmap; Source is either it or Bitmap.
  TPxBitmap* Source = AsRGBSource(Bitmap, Copy);
  jpeg_compress_struct Info{};
  TJpegError Err;
  TJpegDest Dest;
  InstallErrorManager(Err, Progress.AbortFlag);
  Info.err = &Err.Pub;
  auto Create = [&] { jpeg_create_compress(&Info); };
  if (!JpegGuarded(Err, Create)) throw EPxJpegException(Err.Message);
  TCompressGuard Guard{Info};
  Dest.Pub.init_destination = JPEGInitDestination;
  Dest.Pub.empty_output_buffer = JPEGEmptyOutputBuffer;
  Dest.Pub.term_destination = JPEGTermDestination;
  Dest.Stream = Stream;
  Dest.AbortFlag = Progress.AbortFlag;
  Dest.Buffer.resize(kStreamBufferSize);
  Info.dest = &Dest.Pub;
  // An abort before setup leaves nothing written; the guard still destroys the object.
  if (Progress.Aborting()) return;

  const Integer W = Source->GetWidth();
  const Integer H = Source->GetHeight();
  const bool Cmyk = Params->JpegColorSpace == 3 || Params->JpegColorSpace == 4;
  // Sized in every case but used only for CMYK rows.
  std::vector<JSAMPLE> Buffer(static_cast<size_t>(W) * 4);
  // in_color_space must be set before jpeg_set_defaults, which reads it. The markers can only be
  // written after jpeg_start_compress and before the first row.
  auto Setup = [&] {
    Info.image_width = static_cast<JDIMENSION>(W);
    Info.image_height = static_cast<JDIMENSION>(H);
    Info.input_components = Cmyk ? 4 : 3;
    Info.in_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&Info);
    switch (Params->JpegColorSpace) {
      case 1: jpeg_set_colorspace(&Info, JCS_GRAYSCALE); break;
      case 2: jpeg_set_colorspace(&Info, JCS_YCbCr); break;
      case 3: jpeg_set_colorspace(&Info, JCS_CMYK); break;
      case 4: jpeg_set_colorspace(&Info, JCS_YCCK); break;
      default: jpeg_set_colorspace(&Info, JCS_RGB); break;
    }
    Info.density_unit = 1;
    // A DPI of 0 falls back to the screen's, clamped to 1..65535.
    Info.X_density = static_cast<UINT16>(std::clamp(Params->DpiX != 0 ? Params->DpiX : ScreenDpiX, 1, 65535));
    Info.Y_density = static_cast<UINT16>(std::clamp(Params->DpiY != 0 ? Params->DpiY : ScreenDpiY, 1, 65535));
    Info.dct_method = DctMethod(Params->JpegDCTMethod, Info.dct_method);
    Info.optimize_coding = Params->JpegOptimalHuffman ? TRUE : FALSE;
    Info.smoothing_factor = std::clamp(Params->JpegSmoothing, 0, 100);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&Info, Params->JpegQuality, TRUE);
    if (Params->JpegProgressive) jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
    for (Integer i = 0; i < Params->JpegMarkers->MarkerCount(); ++i)
      jpeg_write_marker(&Info, Params->JpegMarkers->GetMarkerType(i),
                        Params->JpegMarkers->GetMarkerData(i),
                        static_cast<unsigned>(Params->JpegMarkers->GetMarkerLength(i)));
  };
  if (!JpegGuarded(Err, Setup)) throw EPxJpegException(Err.Message);

  Progress.PerRow = 100.0 / H;
  Progress.RowCounter = 0;
  while (Info.next_scanline < Info.image_height && !Progress.Aborting()) {
    Byte* Row = Source->GetScanline(static_cast<Integer>(Info.next_scanline));
    JSAMPROW Line = Row;
    if (Cmyk) {
      // The largest channel becomes the fourth byte, and the others are scaled so that it reads
      // 255. R=100, G=50, B=0 gives 255,127,0,100, which the reader turns back into about
      // 100,49,0. A black pixel uses 1 as the divisor and gives all zeros.
      for (Integer x = 0; x < W; ++x) {
        const Byte B = Row[x * 3], G = Row[x * 3 + 1], R = Row[x * 3 + 2];
        const Integer M = std::max({R, G, B}) != 0 ? std::max({R, G, B}) : 1;
        JSAMPLE* P = Buffer.data() + x * 4;
        P[0] = static_cast<JSAMPLE>(R * 255 / M);
        P[1] = static_cast<JSAMPLE>(G * 255 / M);
        P[2] = static_cast<JSAMPLE>(B * 255 / M);
        P[3] = static_cast<JSAMPLE>(M);
      }
      Line = Buffer.data();
    }
    JDIMENSION Lines = 0;
    auto WriteLine = [&] { Lines = jpeg_write_scanlines(&Info, &Line, 1); };
    // A row the library rejects throws, and the guard then destroys the object.
    if (!JpegGuarded(Err, WriteLine)) throw EPxJpegException(Err.Message);
    Progress.RowCounter += static_cast<Integer>(Lines);
    Progress.DoRowProgress();
  }
  // An aborted write is left unfinished, with only the output flushed so far.
  if (!Progress.Aborting()) {
    auto Finish = [&] { jpeg_finish_compress(&Info); };
    if (!JpegGuarded(Err, Finish)) throw EPxJpegException(Err.Message);
  }
}

// 0xED is the APP13 marker; only the first one found is loaded.
void JpegMarkersToIptc(TIOParamsVals* Params) {
  const Integer Index = Params->JpegMarkers->IndexOfMarkerType(0xED);
  if (Index < 0) return;
  Params->IptcInfo->LoadFromBuffer(Params->JpegMarkers->GetMarkerData(Index),
                                   Params->JpegMarkers->GetMarkerLength(Index));
}

// Nothing changes unless the user has edited the IPTC data; the first APP13 is replaced, or a new
// one is appended.
void JpegIptcToMarkers(TIOParamsVals* Params) {
  if (!Params->IptcInfo->GetUserChanged()) return;
  const std::vector<Byte> Buffer = Params->IptcInfo->SaveToBuffer(true);
  const auto Length = static_cast<Integer>(Buffer.size());
  const Integer Index = Params->JpegMarkers->IndexOfMarkerType(0xED);
  if (Index >= 0) {
    Params->JpegMarkers->SetMarker(Index, 0xED, Length, Buffer.data());
  } else {
    Params->JpegMarkers->AddMarker(0xED, Buffer.data(), Length);
  }
}

}  // namespace imaging
