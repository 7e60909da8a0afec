#include "imaging/io/lzw_coders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_colormap.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

// TIFF's codes: 256 clears the table, 257 ends the strip, strings start at
// 258; codes are 9 to 12 bits wide.
constexpr Integer kClearCode = 256;
constexpr Integer kEndCode = 257;
constexpr Integer kFirstCode = 258;
constexpr Integer kMinWidth = 9;
constexpr Integer kMaxWidth = 12;
constexpr Integer kTableSize = 1 << kMaxWidth;

class TTiffLZWDecoder {
 public:
  TTiffLZWDecoder(const Byte* Data, size_t Size) : FData(Data), FSize(Size) {
    for (Integer c = 0; c < 256; ++c) {
      FSuffix[c] = Byte(c);
      FFirst[c] = Byte(c);
      FLength[c] = 1;
    }
    Reset();
  }

  // The next Count bytes, or nullptr when the codes cannot give them.
  const Byte* Next(size_t Count) {
    // The row handed out last has been taken by now.
    if (FOutPos > 0) {
      FOut.erase(FOut.begin(), FOut.begin() + std::ptrdiff_t(FOutPos));
      FOutPos = 0;
    }
    while (FOut.size() < Count)
      if (!DecodeCode()) return nullptr;
    FOutPos = Count;
    return FOut.data();
  }

 private:
  void Reset() {
    FNext = kFirstCode;
    FWidth = kMinWidth;
    FPrevious = -1;
  }

  // The next code, most significant bit first; -1 past the data.
  Integer ReadCode() {
    while (FBits < FWidth) {
      if (FPos >= FSize) return -1;
      FBuffer = FBuffer << 8 | FData[FPos++];
      FBits += 8;
    }
    FBits -= FWidth;
    return Integer((FBuffer >> FBits) & ((1u << FWidth) - 1));
  }

  // Appends the string of Code (defined) to the output.
  void PutString(Integer Code) {
    const size_t Length = FLength[Code];
    const size_t End = FOut.size() + Length;
    FOut.resize(End);
    Byte* p = FOut.data() + End;
    while (Code >= kFirstCode) {
      *--p = FSuffix[Code];
      Code = FPrefix[Code];
    }
    *--p = Byte(Code);
  }

  // Decodes one code into the output; false at the end code, past the data
  // or at a code the table cannot hold.
  bool DecodeCode() {
    if (FEnded) return false;
    Integer Code = ReadCode();
    while (Code == kClearCode) {
      Reset();
      Code = ReadCode();
    }
    if (Code < 0 || Code == kEndCode) {
      FEnded = true;
      return false;
    }
    if (FPrevious < 0) {
      // The first code of a table is a byte.
      if (Code >= 256) return Fail();
      FOut.push_back(Byte(Code));
      FPrevious = Code;
      return true;
    }
    if (Code > FNext || (Code >= 256 && Code < kFirstCode)) return Fail();
    // The code being defined is the previous string and its own first byte.
    const Byte Lead = Code == FNext ? FFirst[FPrevious] : FFirst[Code];
    if (FNext < kTableSize) {
      FPrefix[FNext] = uint16_t(FPrevious);
      FSuffix[FNext] = Lead;
      FFirst[FNext] = FFirst[FPrevious];
      FLength[FNext] = uint16_t(FLength[FPrevious] + 1);
      ++FNext;
      // One code early, as TIFF's writers widen.
      if (FNext >= (1 << FWidth) - 1 && FWidth < kMaxWidth) ++FWidth;
    }
    PutString(Code);
    FPrevious = Code;
    return true;
  }

  bool Fail() {
    FEnded = true;
    return false;
  }

  const Byte* FData;
  size_t FSize;
  size_t FPos = 0;
  uint32_t FBuffer = 0;
  Integer FBits = 0;
  Integer FWidth = kMinWidth;
  Integer FNext = kFirstCode;
  Integer FPrevious = -1;
  bool FEnded = false;
  uint16_t FPrefix[kTableSize] = {};
  Byte FSuffix[kTableSize] = {};
  Byte FFirst[kTableSize] = {};
  uint16_t FLength[kTableSize] = {};
  std::vector<Byte> FOut;  // decoded bytes not yet handed out
  size_t FOutPos = 0;
};

class TTiffLZWEncoder {
 public:
  explicit TTiffLZWEncoder(TStream* Stream) : FStream(Stream) {
    ResetTable();
    PutCode(kClearCode);
  }

  void Add(const Byte* Row, size_t Count) {
    for (size_t i = 0; i < Count; ++i) {
      const Byte c = Row[i];
      if (FPrefix < 0) {
        FPrefix = c;
        continue;
      }
      const uint32_t Key = uint32_t(FPrefix) << 8 | c;
      uint32_t Slot = Home(Key);
      while (FKeys[Slot] != 0 && FKeys[Slot] != Key + 1) Slot = (Slot + 1) & (kHashSize - 1);
      if (FKeys[Slot] != 0) {
        FPrefix = FCodes[Slot];
        continue;
      }
      PutCode(FPrefix);
      FKeys[Slot] = Key + 1;
      FCodes[Slot] = uint16_t(FNext);
      Grow();
      FPrefix = c;
    }
    if (FOut.size() >= kFlushBytes) Flush();
  }

  // The pending string, the end code and the last bits, padded with zeros.
  void Finish() {
    if (FPrefix >= 0) {
      PutCode(FPrefix);
      // The reader adds an entry for this code before it reads the next.
      Grow();
    }
    PutCode(kEndCode);
    if (FBits > 0) FOut.push_back(Byte(FBuffer << (8 - FBits)));
    FBits = 0;
    Flush();
  }

 private:
  static constexpr uint32_t kHashSize = 8192;
  static constexpr size_t kFlushBytes = 1 << 16;

  static uint32_t Home(uint32_t Key) { return (Key * 0x9E3779B1u) >> (32 - 13); }

  void ResetTable() {
    std::fill(std::begin(FKeys), std::end(FKeys), 0u);
    FNext = kFirstCode;
    FWidth = kMinWidth;
  }

  // One more string in the table: widen a code early, or start afresh
  // before the table is full, as TIFF's readers expect.
  void Grow() {
    ++FNext;
    if (FNext == kTableSize - 2) {
      PutCode(kClearCode);
      ResetTable();
    } else if (FNext > (1 << FWidth) - 1) {
      ++FWidth;
    }
  }

  void PutCode(Integer Code) {
    FBuffer = FBuffer << FWidth | uint32_t(Code);
    FBits += FWidth;
    while (FBits >= 8) {
      FBits -= 8;
      FOut.push_back(Byte(FBuffer >> FBits));
    }
    FBuffer &= (1u << FBits) - 1;
  }

  void Flush() {
    if (!FOut.empty()) FStream->WriteBuffer(FOut.data(), int32_t(FOut.size()));
    FOut.clear();
  }

  TStream* FStream;
  Integer FPrefix = -1;  // the string being matched, or -1 before the first byte
  Integer FNext = kFirstCode;
  Integer FWidth = kMinWidth;
  uint32_t FBuffer = 0;
  Integer FBits = 0;
  uint32_t FKeys[kHashSize];  // key + 1 of each slot's string, 0 when free
  uint16_t FCodes[kHashSize] = {};
  std::vector<Byte> FOut;
};

}  // namespace

const Byte* TiffLZWDecodeRow(const Byte* Data, Integer DataSize, Integer RowBytes, void*& State) {
  auto* Decoder = static_cast<TTiffLZWDecoder*>(State);
  if (Data == nullptr) {
    delete Decoder;
    State = nullptr;
    return nullptr;
  }
  if (Decoder == nullptr) {
    Decoder = new TTiffLZWDecoder(Data, size_t(std::max(DataSize, 0)));
    State = Decoder;
  }
  return RowBytes < 0 ? nullptr : Decoder->Next(size_t(RowBytes));
}

void TiffLZWEncodeRow(const Byte* Row, Integer RowBytes, TStream* Stream, void*& State) {
  if (Row == nullptr) {
    std::unique_ptr<TTiffLZWEncoder> Encoder(static_cast<TTiffLZWEncoder*>(State));
    State = nullptr;
    if (Encoder) Encoder->Finish();
    return;
  }
  if (State == nullptr) State = new TTiffLZWEncoder(Stream);
  static_cast<TTiffLZWEncoder*>(State)->Add(Row, size_t(std::max(RowBytes, 0)));
}

void GifLZWDecode(TStream* Stream, Integer Height, Integer Width, Byte* Pixels, bool Interlaced) {
  gif::TGIFSubImage Frame(nullptr);
  gif::TFrameDescriptorRec& Place = Frame.ImageDescriptor();
  Place.Width = Word(Width);
  Place.Height = Word(Height);
  Frame.SetInterlaced(Interlaced);
  Frame.DecodeRaster(Stream);
  if (Frame.GetData() != nullptr)
    std::memcpy(Pixels, Frame.GetData(), size_t(Frame.GetDataSize()));
}

void GifLZWDecodeRows(TStream* Stream, Integer Height, Integer Width, bool Interlaced,
                      const std::function<void(Integer Row, const Byte* Pixels)>& RowDone) {
  gif::TGIFSubImage Frame(nullptr);
  gif::TFrameDescriptorRec& Place = Frame.ImageDescriptor();
  Place.Width = Word(Width);
  Place.Height = Word(Height);
  Frame.SetInterlaced(Interlaced);
  Frame.DecodeRasterRows(Stream, RowDone);
}

const TPxGifLZWDecompressor& LibraryGifLZWDecompressor() {
  static const TPxGifLZWDecompressor Decoder = GifLZWDecode;
  return Decoder;
}

void GifLZWEncode(TStream* Stream, Integer Height, Integer Width, Integer BitsPerPixel,
                  const Byte* Pixels, bool Interlaced) {
  gif::TGIFSubImage Frame(nullptr);
  gif::TFrameDescriptorRec& Place = Frame.ImageDescriptor();
  Place.Width = Word(Width);
  Place.Height = Word(Height);
  Frame.SetInterlaced(Interlaced);
  // The map's size sets the code size and the indexes allowed.
  const Integer Colors = 1 << std::clamp(BitsPerPixel, 1, 8);
  for (Integer i = 0; i < Colors; ++i) Frame.GetColorMap()->AddColor(TColor(i));
  Frame.AllocateRaster(false);
  if (Frame.GetData() != nullptr)
    std::memcpy(Frame.GetData(), Pixels, size_t(Frame.GetDataSize()));
  Frame.EncodeRaster(Stream);
}

}  // namespace imaging
