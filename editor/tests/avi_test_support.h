// Shared by the tests of the AVI import: small AVI files built byte by
// byte (one stream of uncompressed, bit-field or run-length video, or of
// sound), written at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/byte_writer.h"

namespace editortest {

struct TAviLayout {
  int32_t Width = 4;
  int32_t Height = 2;
  uint16_t Bits = 8;
  uint32_t Compression = 0;       // BI_RGB 0, BI_RLE8 1, BI_BITFIELDS 3, or a FourCC
  std::string StreamType = "vids";
  uint32_t Scale = 1;
  uint32_t Rate = 10;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB entries for the format
  // Each frame's data as stored: bottom-up rows, or run-length codes.
  std::vector<ztest::TBytes> Frames;
  // A JUNK chunk inside the RIFF list brings the file to this size (0: none).
  size_t PadTo = 0;
  // An index naming every frame a key frame; without one only the first is.
  bool KeyFrames = false;
};

inline ztest::TBytes Chunk(const std::string& Id, const ztest::TBytes& Data) {
  ztest::TByteWriter W;
  W.Text(Id).U32(static_cast<uint32_t>(Data.size())).Raw(Data);
  if (Data.size() % 2 != 0) W.U8(0);
  return W.B;
}

inline ztest::TBytes List(const std::string& Type, const ztest::TBytes& Body) {
  ztest::TByteWriter W;
  W.Text(Type).Raw(Body);
  return Chunk("LIST", W.B);
}

inline uint32_t FourCC(const std::string& Code) {
  return uint32_t(uint8_t(Code[0])) | uint32_t(uint8_t(Code[1])) << 8 |
         uint32_t(uint8_t(Code[2])) << 16 | uint32_t(uint8_t(Code[3])) << 24;
}

inline ztest::TBytes BuildAvi(const TAviLayout& S) {
  using ztest::TByteWriter;
  const uint32_t Stride = static_cast<uint32_t>((S.Width * S.Bits + 31) / 32 * 4);
  TByteWriter Main;
  Main.U32(100000).U32(0).U32(0).U32(0).U32(static_cast<uint32_t>(S.Frames.size())).U32(0).U32(1);
  Main.U32(0).U32(static_cast<uint32_t>(S.Width)).U32(static_cast<uint32_t>(S.Height));
  for (int i = 0; i < 4; ++i) Main.U32(0);
  TByteWriter Header;
  Header.Text(S.StreamType).U32(S.Compression > 3 ? S.Compression : 0).U32(0).U16(0).U16(0);
  Header.U32(0).U32(S.Scale).U32(S.Rate).U32(0).U32(static_cast<uint32_t>(S.Frames.size()));
  Header.U32(0).U32(0xFFFFFFFF).U32(0);
  Header.U16(0).U16(0).U16(static_cast<uint16_t>(S.Width)).U16(static_cast<uint16_t>(S.Height));
  TByteWriter Format;
  if (S.StreamType == "vids") {
    Format.U32(40).U32(static_cast<uint32_t>(S.Width)).U32(static_cast<uint32_t>(S.Height));
    Format.U16(1).U16(S.Bits).U32(S.Compression).U32(Stride * static_cast<uint32_t>(S.Height));
    Format.U32(0).U32(0).U32(static_cast<uint32_t>(S.Palette.size())).U32(0);
    for (uint32_t Color : S.Palette) Format.U32(Color);
    if (S.Compression == 3) Format.U32(0xF800).U32(0x07E0).U32(0x001F);  // 5-6-5
  } else {
    Format.U16(1).U16(1).U32(8000).U32(8000).U16(1).U16(8);  // a sound format
  }
  const ztest::TBytes Strl = List("strl", [&] {
    TByteWriter B;
    B.Raw(Chunk("strh", Header.B)).Raw(Chunk("strf", Format.B));
    return B.B;
  }());
  TByteWriter Hdrl;
  Hdrl.Raw(Chunk("avih", Main.B)).Raw(Strl);
  TByteWriter Movie;
  const std::string FrameId = S.StreamType == "vids" ? (S.Compression == 0 ? "00db" : "00dc")
                                                     : "00wb";
  for (const ztest::TBytes& Frame : S.Frames) Movie.Raw(Chunk(FrameId, Frame));
  TByteWriter Body;
  Body.Text("AVI ").Raw(List("hdrl", Hdrl.B)).Raw(List("movi", Movie.B));
  if (S.KeyFrames) {
    // Offsets count from the movie list's type code.
    TByteWriter Index;
    uint32_t Offset = 4;
    for (const ztest::TBytes& Frame : S.Frames) {
      const auto Size = static_cast<uint32_t>(Frame.size());
      Index.Text(FrameId).U32(0x10).U32(Offset).U32(Size);
      Offset += 8 + Size + Size % 2;
    }
    Body.Raw(Chunk("idx1", Index.B));
  }
  // Chunks keep even sizes, so an odd size ends in one byte after the list.
  const size_t Even = S.PadTo - S.PadTo % 2;
  if (S.PadTo > 0 && Even >= Body.B.size() + 8 + 8)
    Body.Raw(Chunk("JUNK", ztest::TBytes(Even - (Body.B.size() + 8 + 8), 0)));
  ztest::TBytes File = Chunk("RIFF", Body.B);
  if (S.PadTo % 2 != 0) File.push_back(0);
  return File;
}

inline std::string AsString(const ztest::TBytes& Bytes) {
  return std::string(Bytes.begin(), Bytes.end());
}

}  // namespace editortest
