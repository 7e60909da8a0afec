#include "imaging/io/gif_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/gif_subimage.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_source.h"
#include "imaging/io/lzw_coders.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

namespace imaging {
namespace {

// LZW codes at most 12 bits long cover at most about 2,700 pixels a byte: a
// frame claiming more pixels than the bytes left can hold is refused before
// its index buffer is allocated. Small frames always pass
// (DataCanDescribe's allowance).
constexpr int64_t kMaxPixelsPerByte = 4096;
// A frame larger than this must be described by its own image data, as
// the GIF library counts it: a frame that is all but wholly fill is
// refused before its index buffer, bitmap and mask are made.
constexpr int64_t kCountDataAbove = int64_t{1} << 20;

struct TGifTable {
  std::vector<TPxRGBTriple> Entries;
  Integer Bits = 0;  // 0: no table
};

class TGifReader {
 public:
  explicit TGifReader(TStream* Stream) : FStream(Stream) {}

  bool Read(void* Buffer, int32_t Count) { return FStream->Read(Buffer, Count) == Count; }

  // One byte; false at the end of the data.
  bool ReadByte(Byte& Value) { return Read(&Value, 1); }

  // A colour table of 2^Bits entries, turned into blue, green, red.
  bool ReadTable(Integer Bits, TGifTable& Table) {
    const Integer Count = 1 << Bits;
    Byte Rgb[256 * 3];
    if (!Read(Rgb, Count * 3)) return false;
    Table.Bits = Bits;
    Table.Entries.resize(static_cast<size_t>(Count));
    for (Integer i = 0; i < Count; ++i)
      Table.Entries[static_cast<size_t>(i)] = TPxRGBTriple{Rgb[i * 3 + 2], Rgb[i * 3 + 1], Rgb[i * 3]};
    return true;
  }

  // Skips sub-blocks up to the empty one; a failed read of a length byte is
  // the end, so a stream that stops short cannot keep the loop going.
  void SkipSubBlocks() {
    Byte Length = 0;
    while (ReadByte(Length) && Length != 0) FStream->Seek(Length, soFromCurrent);
  }

  bool AtEnd() { return FStream->GetPosition() >= FStream->GetSize(); }
  int64_t ImageDataBytes() { return gif::ImageDataBytes(FStream); }

 private:
  TStream* FStream;
};

Integer NearestOfBlackAndWhite(const TPxRGBTriple& C) {
  const Integer Dark = C.Red * C.Red + C.Green * C.Green + C.Blue * C.Blue;
  const Integer Light = (255 - C.Red) * (255 - C.Red) + (255 - C.Green) * (255 - C.Green) +
                        (255 - C.Blue) * (255 - C.Blue);
  return Light < Dark ? 1 : 0;
}

void PutWord(std::vector<Byte>& Out, Integer Value) {
  Out.push_back(static_cast<Byte>(Value & 0xFF));
  Out.push_back(static_cast<Byte>((Value >> 8) & 0xFF));
}

}  // namespace

namespace {

// The wanted frame reduced while its rows are decoded: the library's own
// decoder gives them a row at a time; another hook decodes the indexes
// whole first. False when the frame was refused (the abort flag raised).
bool DecodeReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                   const TPxGifLZWDecompressor& Decoder, const TGifTable& Table, Integer W,
                   Integer H, TPxReduction By, plat::TDecodeBudget& Budget) {
  const auto Count = static_cast<Integer>(Table.Entries.size());
  std::unique_ptr<TPxRowReducer> Reducer;
  std::vector<TPxRGBTriple> Row;
  std::vector<Byte> Pixels;
  const bool ByRows = Decoder == LibraryGifLZWDecompressor();
  try {
    Budget.Take(TPxRowReducer::Cost(W, H, By) + int64_t{W} * 4);
    if (!ByRows) Budget.Take(int64_t{W} * H);
    Reducer = std::make_unique<TPxRowReducer>(W, H, By);
    SetLength(Row, W);
    if (!ByRows) SetLength(Pixels, int64_t{W} * H);
  } catch (const Exception&) {
    return false;
  }
  // An index past the table is black.
  const auto Put = [&](Integer y, const Byte* Src) {
    for (Integer x = 0; x < W; ++x)
      Row[size_t(x)] = Src[x] < Count ? Table.Entries[Src[x]] : TPxRGBTriple{};
    Reducer->AddRow(y, Row.data());
  };
  const int64_t Before = Stream->GetPosition();
  try {
    if (ByRows) {
      GifLZWDecodeRows(Stream, H, W, Params->GifInterlaced, Put);
    } else if (Decoder) {
      Decoder(Stream, H, W, Pixels.data(), Params->GifInterlaced);
      for (Integer y = 0; y < H; ++y) Put(y, Pixels.data() + size_t(y) * size_t(W));
    }
    // Data the decoder cannot survive, or none read.
    if (Stream->GetPosition() == Before) return false;
    Reducer->Finish(Bitmap);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Both roads: the frame in full, or reduced to the box (BoxWidth > 0).
void ReadGIF(TStream* Stream, TPxBitmap* Bitmap, Integer& FrameCount, bool IgnoreAlpha,
             std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress,
             TIOParamsVals* Params, Integer BoxWidth, Integer BoxHeight) {
  FrameCount = 0;
  Progress.DoProgress(0);
  if (Progress.Aborting()) return;
  TGifReader R(Stream);
  Byte GceFlags = 0, TransIndex = 0;
  Integer Delay = 0;

  // The index buffer, the bitmap and the mask of the frame read.
  plat::TDecodeBudget Budget;
  Byte Screen[13];
  if (!R.Read(Screen, 13) || std::memcmp(Screen, "GIF", 3) != 0) {
    Progress.Abort();
    return;
  }
  Params->GifVersion = std::string(reinterpret_cast<const char*>(Screen), 6) + '\0';
  Params->GifScreenWidth = Screen[6] | (Screen[7] << 8);
  Params->GifScreenHeight = Screen[8] | (Screen[9] << 8);
  Params->GifAspectRatio = Screen[12];
  Params->DpiX = ScreenDpiX;
  Params->DpiY = ScreenDpiY;
  Params->SamplesPerPixel = 1;
  TGifTable Global;
  if ((Screen[10] & 0x80) != 0) {
    if (!R.ReadTable((Screen[10] & 7) + 1, Global)) {
      Progress.Abort();
      return;
    }
    if (Screen[11] < Global.Entries.size()) Params->GifBackground = Global.Entries[Screen[11]];
  }
  if (R.AtEnd()) Progress.Abort();

  Integer Counter = 0;
  bool Done = false;
  while (!Progress.Aborting() && !Done) {
    Byte Block = 0;
    if (!R.ReadByte(Block) || R.AtEnd()) Block = ';';
    if (Block == '!') {
      Byte Label = 0;
      if (!R.ReadByte(Label)) break;
      if (Label == 0xF9 && Counter == Params->GifImageIndex) {
        Byte Ext[6];  // size, flags, delay, transparent index, terminator
        if (!R.Read(Ext, 6)) break;
        GceFlags = Ext[1];
        Delay = Ext[2] | (Ext[3] << 8);
        TransIndex = Ext[4];
      } else if (Label == 0xFE) {
        Byte Length = 0;
        char Text[256];
        while (R.ReadByte(Length) && Length != 0) {
          if (!R.Read(Text, Length)) break;
          const std::string Comment(Text, strnlen(Text, Length));
          if (!Comment.empty()) Params->GifComments->Add(Comment);
        }
      } else {
        R.SkipSubBlocks();
      }
    } else if (Block == ',') {
      Byte Desc[9];
      if (!R.Read(Desc, 9)) break;
      TGifTable Local;
      if ((Desc[8] & 0x80) != 0 && !R.ReadTable((Desc[8] & 7) + 1, Local)) break;
      if (Counter != Params->GifImageIndex) {
        Byte CodeSize = 0;
        R.ReadByte(CodeSize);
        R.SkipSubBlocks();
        ++Counter;
        continue;
      }
      // The wanted frame.
      Progress.DoProgress(30);
      if (Progress.Aborting()) break;
      const TGifTable& Table = Local.Bits != 0 ? Local : Global;
      if (TransIndex < Table.Entries.size()) Params->GifTransparentColor = Table.Entries[TransIndex];
      const Integer W = Desc[4] | (Desc[5] << 8);
      const Integer H = Desc[6] | (Desc[7] << 8);
      Params->GifXPos = Desc[0] | (Desc[1] << 8);
      Params->GifYPos = Desc[2] | (Desc[3] << 8);
      Params->Width = W;
      Params->Height = H;
      Params->GifDelayTime = Delay;
      Params->GifTransparent = (GceFlags & 1) != 0;
      Params->GifInterlaced = (Desc[8] & 0x40) != 0;
      if (Table.Bits == 0) {
        // Nothing to say what the indexes mean.
        Progress.Abort();
        break;
      }
      std::vector<Byte> Pixels;
      if (!ParamsOnly) {
        const auto& Decoder = Params->GifLZWDecompressor ? Params->GifLZWDecompressor
                                                         : GifLZWDefaultDecompressor;
        const int64_t Area = int64_t(W) * int64_t(H);
        const int64_t Left = std::max<int64_t>(Stream->GetSize() - Stream->GetPosition(), 0);
        if (!plat::DataCanDescribe(Area, Left, kMaxPixelsPerByte) ||
            (Area > kCountDataAbove && (Area - 1) / kMaxPixelsPerByte >= R.ImageDataBytes())) {
          Progress.Abort();
          break;
        }
        if (const TPxReduction By = TPxReduction::For(W, H, BoxWidth, BoxHeight); By.Reduces()) {
          if (!DecodeReduced(Stream, Bitmap, Params, Decoder, Table, W, H, By, Budget)) {
            Progress.Abort();
            break;
          }
          const auto Count = static_cast<Integer>(Table.Entries.size());
          Params->ColorMap = std::make_unique<TPxRGBTriple[]>(static_cast<size_t>(Count));
          std::copy(Table.Entries.begin(), Table.Entries.end(), Params->ColorMap.get());
          Params->BitsPerSample = Table.Bits;
          Params->ColorMapCount = Count;
          Progress.DoProgress(70);
          ++Counter;
          continue;
        }
        try {
          // The whole frame's cost is taken before anything is allocated:
          // the indexes, the decoder's own raster, the bitmap and the mask.
          const TPxRGBTriple Black{0, 0, 0}, White{255, 255, 255};
          const bool OneBit =
              Table.Bits == 1 && Table.Entries[0] == Black && Table.Entries[1] == White;
          Budget.Take(Area);
          Budget.Take(Area);
          Budget.Take(internal::ImageBytes(W, H, OneBit ? 1 : 24));
          if (!IgnoreAlpha) Budget.Take(internal::ImageBytes(W, H, 8));
          SetLength(Pixels, Area);
        } catch (const Exception&) {
          Progress.Abort();
          break;
        }
        const int64_t Before = Stream->GetPosition();
        try {
          if (Decoder) Decoder(Stream, H, W, Pixels.data(), Params->GifInterlaced);
        } catch (const Exception&) {
          // Data the decoder cannot survive.
          Progress.Abort();
          break;
        }
        if (Stream->GetPosition() == Before) {
          Progress.Abort();
          break;
        }
        Progress.DoProgress(70);
        if (Progress.Aborting()) break;
      } else {
        Byte CodeSize = 0;
        R.ReadByte(CodeSize);
        R.SkipSubBlocks();
      }
      const auto Count = static_cast<Integer>(Table.Entries.size());
      Params->ColorMap = std::make_unique<TPxRGBTriple[]>(static_cast<size_t>(Count));
      std::copy(Table.Entries.begin(), Table.Entries.end(), Params->ColorMap.get());
      Params->BitsPerSample = Table.Bits;
      Params->ColorMapCount = Count;
      if (!ParamsOnly) {
        const TPxRGBTriple Black{0, 0, 0}, White{255, 255, 255};
        const bool OneBit = Table.Bits == 1 && Table.Entries[0] == Black && Table.Entries[1] == White;
        try {
          Bitmap->Allocate(W, H, OneBit ? pxpk1Bit : pxpk24RGB);
          if (!IgnoreAlpha) {
            if (!Mask) Mask = std::make_unique<TPxMask>();
            Mask->Allocate(W, H, 8);
            Mask->Fill(255);
          }
        } catch (const Exception&) {
          // Memory the budget allowed but the system did not give.
          Progress.Abort();
          break;
        }
        // A frame of no width has rows of no bytes, and no memory behind them.
        for (Integer y = 0; W > 0 && y < H; ++y) {
          const Byte* Src = Pixels.data() + size_t(y) * size_t(W);
          Byte* Row = Bitmap->GetScanline(y);
          if (OneBit) {
            std::memset(Row, 0, static_cast<size_t>(Bitmap->GetRowLength()));
            for (Integer x = 0; x < W; ++x)
              if ((Src[x] & 1) != 0) Row[x >> 3] = static_cast<Byte>(Row[x >> 3] | (0x80 >> (x & 7)));
          } else {
            auto* Out = reinterpret_cast<TPxRGBTriple*>(Row);
            // An index past the table is black.
            for (Integer x = 0; x < W; ++x)
              Out[x] = Src[x] < Count ? Table.Entries[Src[x]] : TPxRGBTriple{};
          }
          if (!IgnoreAlpha && Params->GifTransparent) {
            for (Integer x = 0; x < W; ++x)
              if (Src[x] == TransIndex) Mask->SetPixel(x, y, 0);
          }
        }
      }
      ++Counter;
    } else if (Block == ';') {
      Done = true;
    }
  }
  Params->GifImageCount = Counter;
  FrameCount = Counter;
  if (!Progress.Aborting()) Progress.DoProgress(100);
}

}  // namespace

void ReadGIFStream(TStream* Stream, TPxBitmap* Bitmap, Integer& FrameCount, bool IgnoreAlpha,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress,
                   TIOParamsVals* Params) {
  ReadGIF(Stream, Bitmap, FrameCount, IgnoreAlpha, Mask, ParamsOnly, Progress, Params, 0, 0);
}

void ReadGIFStreamReduced(TStream* Stream, TPxBitmap* Bitmap, Integer& FrameCount,
                          std::unique_ptr<TPxMask>& Mask, Integer BoxWidth, Integer BoxHeight,
                          TPxCodecProgress& Progress, TIOParamsVals* Params) {
  ReadGIF(Stream, Bitmap, FrameCount, false, Mask, false, Progress, Params, BoxWidth, BoxHeight);
}

void ReadGIFFile(const std::string& FileName, TPxBitmap* Bitmap, Integer& FrameCount,
                 bool IgnoreAlpha, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly,
                 TPxCodecProgress& Progress, TIOParamsVals* Params) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  ReadGIFStream(&Stream, Bitmap, FrameCount, IgnoreAlpha, Mask, ParamsOnly, Progress, Params);
}

void WriteGIFStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress) {
  bool LocalAbort = false;
  bool& Aborting = Progress.AbortFlag != nullptr ? *Progress.AbortFlag : LocalAbort;
  Progress.DoProgress(0);
  if (AbortFlagSet(Aborting)) return;
  // More than 8 bits cannot be told in the flags byte.
  const Integer Bits = std::clamp(Params->BitsPerSample, 1, 8);
  const Integer TableSize = 1 << Bits;
  std::vector<TPxRGBTriple> Table(static_cast<size_t>(TableSize));
  std::unique_ptr<TPxBitmap> Copy;
  std::unique_ptr<TPxQuantizer> Quantizer;
  TPxBitmap* Source = Bits == 1 ? AsOneBitSource(Bitmap, Copy) : AsRGBSource(Bitmap, Copy);
  if (Bits == 1) {
    Table[1] = TPxRGBTriple{255, 255, 255};
  } else {
    Quantizer = std::make_unique<TPxQuantizer>(Source, Table.data(), TableSize, -1, 0);
  }
  auto IndexOf = [&](const TPxRGBTriple& C) {
    return Quantizer ? Quantizer->ColorIndex(C) : NearestOfBlackAndWhite(C);
  };
  Progress.DoProgress(30);
  if (AbortFlagSet(Aborting)) return;

  const Integer W = Source->GetWidth();
  const Integer H = Source->GetHeight();
  // A short version is completed from the usual one.
  std::string Version = Params->GifVersion.substr(0, 6);
  if (Version.size() < 6) Version += std::string("GIF89a").substr(Version.size());
  std::vector<Byte> Out(Version.begin(), Version.end());
  PutWord(Out, W);
  PutWord(Out, H);
  Out.push_back(static_cast<Byte>(0x80 | ((Bits - 1) << 4) | (Bits - 1)));
  Out.push_back(static_cast<Byte>(IndexOf(Params->GifBackground)));
  Out.push_back(0);
  for (const TPxRGBTriple& C : Table) Out.insert(Out.end(), {C.Red, C.Green, C.Blue});
  Out.insert(Out.end(), {0x21, 0xF9, 0x04, static_cast<Byte>(8 | (Params->GifTransparent ? 1 : 0))});
  PutWord(Out, Params->GifDelayTime);
  Out.push_back(static_cast<Byte>(IndexOf(Params->GifTransparentColor)));
  Out.push_back(0);
  Out.push_back(0x2C);
  PutWord(Out, Params->GifXPos);
  PutWord(Out, Params->GifYPos);
  PutWord(Out, W);
  PutWord(Out, H);
  Out.push_back(Params->GifInterlaced ? 0x40 : 0);
  StreamWriteChecked(Stream, Aborting, Out.data(), static_cast<Integer>(Out.size()));

  Progress.DoProgress(70);
  if (AbortFlagSet(Aborting)) return;
  const auto& Encoder = Params->GifLZWCompressor ? Params->GifLZWCompressor : GifLZWDefaultCompressor;
  if (!Encoder) {
    SetAbortFlag(Aborting, true);
    return;
  }
  std::vector<Byte> Pixels;
  try {
    SetLength(Pixels, int64_t(W) * H);
  } catch (const Exception&) {
    SetAbortFlag(Aborting, true);
    return;
  }
  for (Integer y = 0; y < H; ++y) {
    Byte* Dst = Pixels.data() + size_t(y) * size_t(W);
    if (Quantizer) {
      const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Source->GetScanline(y));
      for (Integer x = 0; x < W; ++x) Dst[x] = static_cast<Byte>(Quantizer->ColorIndex(Row[x]));
    } else {
      const Byte* Row = Source->GetScanline(y);
      for (Integer x = 0; x < W; ++x) Dst[x] = (Row[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
  try {
    Encoder(Stream, H, W, Bits, Pixels.data(), Params->GifInterlaced);
  } catch (const Exception&) {
    // A failed write.
    SetAbortFlag(Aborting, true);
    return;
  }

  // Comments in sub-blocks of at most 255 bytes; an empty one would end the
  // extension early, so it is left out. An extension with no sub-block at
  // all is more than giflib reads, so without comments there is none.
  Out.assign({0x21, 0xFE});
  for (Integer i = 0; i < Params->GifComments->GetCount(); ++i) {
    const std::string Text = Params->GifComments->Get(i);
    for (size_t Pos = 0; Pos < Text.size(); Pos += 255) {
      const size_t Length = std::min<size_t>(255, Text.size() - Pos);
      Out.push_back(static_cast<Byte>(Length));
      Out.insert(Out.end(), Text.begin() + static_cast<std::ptrdiff_t>(Pos),
                 Text.begin() + static_cast<std::ptrdiff_t>(Pos + Length));
    }
  }
  if (Out.size() == 2)
    Out.clear();
  else
    Out.push_back(0x00);
  Out.push_back(0x3B);
  StreamWriteChecked(Stream, Aborting, Out.data(), static_cast<Integer>(Out.size()));
  Progress.DoProgress(100);
}

void WriteGIFFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                  TPxCodecProgress& Progress) {
  try {
    SafeSaveToFile(FileName, [&](TStream& Out) {
      WriteGIFStream(&Out, Bitmap, Params, Progress);
      if (Progress.Aborting()) throw EAbort("");
    });
  } catch (const EAbort&) {
    // The abort flag tells the caller; the old file is still there.
  }
}

}  // namespace imaging
