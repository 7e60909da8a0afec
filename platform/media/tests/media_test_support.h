// Test support for the media library: AVI files written chunk by chunk, so
// each test says exactly what its file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/media/avifile.h"
#include "testing/byte_writer.h"
#include "testing/temp_folder.h"

namespace mediatest {

using Bytes = ztest::TBytes;

// Chunks and lists over the shared byte writer: Begin leaves room for the
// size, End fills it in and pads an odd size.
class TRiffWriter {
 public:
  Bytes& Data = FWriter.B;
  void U16(uint16_t v) { FWriter.U16(v); }
  void U32(uint32_t v) { FWriter.U32(v); }
  void Code(const char* c) { FWriter.Text(std::string(c, 4)); }
  size_t Begin(const char* Id, const char* Type = nullptr) {
    Code(Id);
    const size_t at = Data.size();
    U32(0);
    if (Type) Code(Type);
    return at;
  }
  void End(size_t At) {
    const uint32_t size = static_cast<uint32_t>(Data.size() - At - 4);
    std::memcpy(Data.data() + At, &size, 4);
    if (size & 1) FWriter.U8(0);
  }
  void Chunk(const char* Id, const Bytes& Body) {
    const size_t at = Begin(Id);
    FWriter.Raw(Body);
    End(at);
  }

 private:
  ztest::TByteWriter FWriter;
};

// A video format: the 40-byte header, then Extra (colour table, masks or
// codec data).
inline Bytes VideoFormat(int32_t Width, int32_t Height, uint16_t Bits, uint32_t Compression,
                         const Bytes& Extra = {}, uint32_t ClrUsed = 0) {
  plat::BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = Bits;
  h.biCompression = Compression;
  h.biClrUsed = ClrUsed;
  Bytes f(sizeof h + Extra.size());
  std::memcpy(f.data(), &h, sizeof h);
  std::copy(Extra.begin(), Extra.end(), f.begin() + sizeof h);
  return f;
}

struct TAviLayout {
  Bytes Format;
  uint32_t Handler = 0;
  uint32_t Scale = 1;
  uint32_t Rate = 10;
  uint32_t Start = 0;
  int16_t Frame[4] = {0, 0, 0, 0};
  std::string Name;
  std::vector<Bytes> Frames;
  std::vector<bool> Keys;  // per frame; all key frames when empty
  const char* FrameId = "00dc";
  bool Index = true;
  bool AbsoluteIndex = false;
  bool Junk = false;        // JUNK chunks in the header and movie lists
  bool RecLists = false;    // each frame inside a 'rec ' list
  bool AudioFirst = false;  // an audio stream before the video one
  bool ShortStreamHeader = false;  // the older 48-byte stream header
};

inline Bytes BuildAvi(const TAviLayout& S) {
  TRiffWriter w;
  const size_t riff = w.Begin("RIFF", "AVI ");
  const size_t hdrl = w.Begin("LIST", "hdrl");
  {
    TRiffWriter avih;
    for (int i = 0; i < 14; ++i) avih.U32(0);
    w.Chunk("avih", avih.Data);
  }
  auto streamList = [&](const char* Type, const Bytes& Format, bool Video) {
    const size_t strl = w.Begin("LIST", "strl");
    TRiffWriter h;
    h.Code(Type);
    h.U32(Video ? S.Handler : 1);
    h.U32(0);
    h.U16(0);
    h.U16(0);
    h.U32(0);
    h.U32(Video ? S.Scale : 1);
    h.U32(Video ? S.Rate : 8000);
    h.U32(Video ? S.Start : 0);
    h.U32(Video ? static_cast<uint32_t>(S.Frames.size()) : 0);
    h.U32(0);
    h.U32(0xFFFFFFFF);
    h.U32(Video ? 0 : 1);
    if (!(Video && S.ShortStreamHeader))
      for (int16_t v : S.Frame) h.U16(static_cast<uint16_t>(Video ? v : 0));
    w.Chunk("strh", h.Data);
    w.Chunk("strf", Format);
    if (Video && !S.Name.empty()) {
      Bytes name(S.Name.begin(), S.Name.end());
      name.push_back(0);
      w.Chunk("strn", name);
    }
    w.End(strl);
  };
  if (S.AudioFirst) streamList("auds", Bytes(16, 1), false);
  streamList("vids", S.Format, true);
  if (S.Junk) w.Chunk("JUNK", Bytes(7, 0));
  w.End(hdrl);
  if (S.Junk) w.Chunk("JUNK", Bytes(3, 0));

  const char* id = S.FrameId;
  std::string frameId = id;
  if (S.AudioFirst) frameId[1] = '1';
  struct TEntry {
    uint32_t Offset, Size;
    bool Key;
  };
  std::vector<TEntry> entries;
  const size_t movi = w.Begin("LIST", "movi");
  const size_t moviType = movi + 4;
  for (size_t i = 0; i < S.Frames.size(); ++i) {
    if (S.Junk && i == 1) w.Chunk("JUNK", Bytes(5, 0));
    size_t rec = 0;
    if (S.RecLists) rec = w.Begin("LIST", "rec ");
    const size_t at = w.Data.size();
    w.Chunk(frameId.c_str(), S.Frames[i]);
    if (S.RecLists) w.End(rec);
    const bool key = S.Keys.empty() || S.Keys[i];
    entries.push_back({static_cast<uint32_t>(S.AbsoluteIndex ? at : at - moviType),
                       static_cast<uint32_t>(S.Frames[i].size()), key});
  }
  w.End(movi);
  if (S.Index) {
    TRiffWriter idx;
    for (const TEntry& e : entries) {
      idx.Code(frameId.c_str());
      idx.U32(e.Key ? 0x10 : 0);
      idx.U32(e.Offset);
      idx.U32(e.Size);
    }
    w.Chunk("idx1", idx.Data);
  }
  w.End(riff);
  return w.Data;
}

// Writes Data as the file Name in Folder and returns its path.
inline std::string WriteFile(const ztest::TTempFolder& Folder, const std::string& Name,
                             const Bytes& Data) {
  const std::string path = Folder / Name;
  ztest::WriteFile(path, std::string(Data.begin(), Data.end()));
  return path;
}

}  // namespace mediatest
