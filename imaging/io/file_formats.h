// The format registry: per format code a full name, its file extensions and
// the read, write and content-test functions, and the detection of a
// stream's or file's format from its first bytes.
#pragma once

#include <string>

#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

enum : TPxFileType {
  iftUnknown = 0,
  iftTIFF = 1,
  iftGIF = 2,
  iftJPEG = 3,
  iftPCX = 4,
  iftBMP = 5,
  iftICO = 6,
  iftCUR = 7,
  iftPNG = 8,
  iftWMF = 9,
  iftEMF = 10,
  iftTGA = 11,
  iftPXM = 12,
  iftJP2 = 13,
  iftJ2K = 14,
};

using TPxReadFunction = void (*)(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
                                 bool ParamsOnly, TPxCodecProgress& Progress);
using TPxWriteFunction = void (*)(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params,
                                  TPxCodecProgress& Progress);
using TPxTryFunction = bool (*)(TStream* Stream);

// One row of the registry. Each function may be empty. A read or write
// function reports failure through the progress record's abort flag.
struct TPxFileFormatInfo {
  TPxFileType FileType = iftUnknown;
  std::string FullName;    // at most 80 characters
  std::string Extensions;  // without dots, separated by ";", at most 80 characters
  TPxReadFunction ReadFunction = nullptr;
  TPxWriteFunction WriteFunction = nullptr;
  TPxTryFunction TryFunction = nullptr;
};

// Appends a copy of Info (names cut to 80 characters). Rows are never
// removed, so the pointers the lookups give stay valid.
void AppendFormatInfo(const TPxFileFormatInfo& Info);
// The first row with that code, or nullptr.
const TPxFileFormatInfo* GetFileFormatInfo(TPxFileType FileType);
// The Index-th extension (from 0) of the code's list; empty past its end or
// without a row.
std::string GetFileExt(TPxFileType FileType, Integer Index);
Integer GetFileExtCount(TPxFileType FileType);
// The first row listing Extension (without its dot), ignoring case; nullptr
// when none does.
const TPxFileFormatInfo* FindFileFormatInfo(const std::string& Extension);

// The format of the stream's content from its position, which is the same
// afterwards; 0 when nothing matches. Never raises.
TPxFileType FindStreamFormat(TStream* Stream);
// The format of the file's content; 0 for a missing or unreadable file.
// With VerifyExtension the result must also agree with the extension's row
// (icon and cursor content take the extension's code).
TPxFileType FindFileFormat(const std::string& FileName, bool VerifyExtension);

}  // namespace imaging
