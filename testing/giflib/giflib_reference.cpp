/*
 * Wraps giflib for tests. Decoding feeds giflib from the caller's buffer through a read callback
 * and copies its slurped records into plain TRef values. Encoding writes through a callback into a
 * byte vector and returns only the image data. giflib's errors become std::runtime_error through
 * Fail, and TCloser closes the decoder on every exit, throws included.
 */
#include "testing/giflib/giflib_reference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ztest {

namespace {

struct TSource {
  const uint8_t* Data;
  size_t Left;
};

// Hands giflib at most Count bytes, taking a negative Count as zero, and advances the cursor; near
// the end it returns fewer.
int ReadSource(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* Source = static_cast<TSource*>(File->UserData);
  const size_t n = std::min<size_t>(Source->Left, static_cast<size_t>(std::max(Count, 0)));
  std::memcpy(Buffer, Source->Data, n);
  Source->Data += n;
  Source->Left -= n;
  return static_cast<int>(n);
}

// Appends every byte giflib emits to the vector given to EGifOpen and reports all of them written.
int WriteSink(GifFileType* File, const GifByteType* Data, int Count) {
  auto* Out = static_cast<std::vector<uint8_t>*>(File->UserData);
  Out->insert(Out->end(), Data, Data + Count);
  return Count;
}

struct TCloser {
  void operator()(GifFileType* File) const {
    int Error = 0;
    DGifCloseFile(File, &Error);
  }
};

// When GifErrorString gives no text, the numeric code goes into the message instead.
[[noreturn]] void Fail(const char* Stage, int Error) {
  const char* Text = GifErrorString(Error);
  throw std::runtime_error(std::string("giflib ") + Stage + ": " +
                           (Text != nullptr ? Text : std::to_string(Error)));
}

// A null map, as for a frame without a local table, gives an empty list, which ColorsOf reads as
// use the global table.
std::vector<TRefColor> Colors(const ColorMapObject* Map) {
  std::vector<TRefColor> Result;
  if (Map == nullptr) return Result;
  for (int i = 0; i < Map->ColorCount; ++i)
    Result.push_back({Map->Colors[i].Red, Map->Colors[i].Green, Map->Colors[i].Blue});
  return Result;
}

bool IsLoopIdent(const ExtensionBlock& Block) {
  return Block.Function == APPLICATION_EXT_FUNC_CODE && Block.ByteCount == 11 &&
         (std::memcmp(Block.Bytes, "NETSCAPE2.0", 11) == 0 ||
          std::memcmp(Block.Bytes, "ANIMEXTS1.0", 11) == 0);
}

// The loop count from a loop block's first data sub-block (1, count low,
// count high), or -1 when the blocks hold none.
int FindLoopCount(const ExtensionBlock* Blocks, int Count) {
  // Scans adjacent pairs, so an ident in the last block has no data to read and is skipped; data
  // bytes 1, 5, 0 give a count of 5.
  for (int i = 0; i + 1 < Count; ++i) {
    const ExtensionBlock& Data = Blocks[i + 1];
    if (IsLoopIdent(Blocks[i]) && Data.Function == CONTINUE_EXT_FUNC_CODE && Data.ByteCount >= 3 &&
        Data.Bytes[0] == 1)
      return Data.Bytes[1] | (Data.Bytes[2] << 8);
  }
  return -1;
}

}  // namespace

TRefImage GiflibDecode(const uint8_t* Data, size_t Size) {
  TSource Source{Data, Size};
  int Error = 0;
  std::unique_ptr<GifFileType, TCloser> File(DGifOpen(&Source, ReadSource, &Error));
  if (!File) Fail("open", Error);
  if (DGifSlurp(File.get()) != GIF_OK) Fail("read", File->Error);

  TRefImage Image;
  Image.Width = File->SWidth;
  Image.Height = File->SHeight;
  Image.BackgroundIndex = File->SBackGroundColor;
  Image.AspectByte = File->AspectByte;
  Image.GlobalColors = Colors(File->SColorMap);
  for (int i = 0; i < File->ImageCount; ++i) {
    const SavedImage& Saved = File->SavedImages[i];
    const GifImageDesc& Desc = Saved.ImageDesc;
    TRefFrame Frame;
    Frame.Left = Desc.Left;
    Frame.Top = Desc.Top;
    Frame.Width = Desc.Width;
    Frame.Height = Desc.Height;
    Frame.Interlaced = Desc.Interlace;
    Frame.LocalColors = Colors(Desc.ColorMap);
    const size_t Count = size_t(Desc.Width) * size_t(Desc.Height);
    // Without a raster, Pixels is still sized to Count and filled with index 0, so its length
    // matches Width x Height.
    if (Count > 0 && Saved.RasterBits != nullptr)
      Frame.Pixels.assign(Saved.RasterBits, Saved.RasterBits + Count);
    else
      Frame.Pixels.assign(Count, 0);
    // The HasControl test ends the loop at the first graphic control extension, so a later one in
    // the same frame is ignored.
    for (int b = 0; b < Saved.ExtensionBlockCount && !Frame.HasControl; ++b) {
      const ExtensionBlock& Block = Saved.ExtensionBlocks[b];
      if (Block.Function != GRAPHICS_EXT_FUNC_CODE) continue;
      GraphicsControlBlock Control;
      if (DGifExtensionToGCB(Block.ByteCount, Block.Bytes, &Control) != GIF_OK)
        throw std::runtime_error("giflib: bad graphic control extension");
      Frame.HasControl = true;
      Frame.Delay = Control.DelayTime;
      Frame.Disposal = Control.DisposalMode;
      Frame.UserInput = Control.UserInputFlag;
      Frame.Transparent = Control.TransparentColor != NO_TRANSPARENT_COLOR;
      Frame.TransparentIndex = Control.TransparentColor;
    }
    // Once a frame has given a count, later frames' loop blocks are not read.
    if (Image.LoopCount < 0)
      Image.LoopCount = FindLoopCount(Saved.ExtensionBlocks, Saved.ExtensionBlockCount);
    Image.Frames.push_back(std::move(Frame));
  }
  return Image;
}

TRefImage GiflibDecode(const std::vector<uint8_t>& Data) {
  return GiflibDecode(Data.data(), Data.size());
}

TRefImage GiflibDecodeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot open " + Path);
  const std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)),
                                  std::istreambuf_iterator<char>());
  return GiflibDecode(Data);
}

std::vector<uint8_t> GiflibEncodeImageData(const std::vector<uint8_t>& Pixels, int Width, int Height,
                                           int Bits, bool Interlaced) {
  std::vector<uint8_t> Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, WriteSink, &Error);
  if (Gif == nullptr) Fail("open", Error);
  // The global table of 1 << Bits entries sets the colour depth giflib encodes at; its colours are
  // not in the returned bytes.
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> Map(GifMakeMapObject(1 << Bits, nullptr),
                                                                 GifFreeMapObject);
  bool Ok = EGifPutScreenDesc(Gif, Width, Height, Bits, 0, Map.get()) == GIF_OK;
  // The descriptor (10 bytes, no local table) comes first; the image data
  // follows it up to the trailer.
  const size_t DataStart = Out.size() + 10;
  Ok = Ok && EGifPutImageDesc(Gif, 0, 0, Width, Height, Interlaced, nullptr) == GIF_OK;
  // giflib writes rows in the order it is given them.
  std::vector<int> Rows;
  // The four interlace passes; for Height 5 the rows go 0, 4, 2, 1, 3.
  if (Interlaced) {
    for (const auto& [Start, Step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = Start; y < Height; y += Step) Rows.push_back(y);
  } else {
    for (int y = 0; y < Height; ++y) Rows.push_back(y);
  }
  for (int y : Rows)
    Ok = Ok && EGifPutLine(Gif, const_cast<GifPixelType*>(&Pixels[size_t(y) * size_t(Width)]),
                           Width) == GIF_OK;
  // The close comes before any throw, so the handle is released even when an earlier step failed.
  if (EGifCloseFile(Gif, &Error) != GIF_OK || !Ok) Fail("write", Error);
  // The last byte, the trailer written at close, is dropped along with everything before
  // DataStart.
  return std::vector<uint8_t>(Out.begin() + std::ptrdiff_t(DataStart), Out.end() - 1);
}

}  // namespace ztest
