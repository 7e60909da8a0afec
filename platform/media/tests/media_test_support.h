// Test support for the media library: AVI files written chunk by chunk, so
// each test says exactly what its file holds, and the compressed-video
// factory put in place for a scope.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/media/avi_decoder.h"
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
  void U8(uint8_t v) { FWriter.U8(v); }
  void U16(uint16_t v) { FWriter.U16(v); }
  void U32(uint32_t v) { FWriter.U32(v); }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Put32(size_t at, uint32_t v) { std::memcpy(Data.data() + at, &v, 4); }
  void Put64(size_t at, uint64_t v) { std::memcpy(Data.data() + at, &v, 8); }
  void Code(const char* c) { FWriter.Text(std::string(c, 4)); }
  size_t Begin(const char* id, const char* type = nullptr) {
    Code(id);
    const size_t at = Data.size();
    U32(0);
    if (type) Code(type);
    return at;
  }
  void End(size_t at) {
    const uint32_t size = static_cast<uint32_t>(Data.size() - at - 4);
    std::memcpy(Data.data() + at, &size, 4);
    if (size & 1) FWriter.U8(0);
  }
  void Chunk(const char* id, const Bytes& body) {
    const size_t at = Begin(id);
    FWriter.Raw(body);
    End(at);
  }

 private:
  ztest::TByteWriter FWriter;
};

// A video format: the 40-byte header, then Extra (colour table, masks or
// codec data).
inline Bytes VideoFormat(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const Bytes& extra = {}, uint32_t clrUsed = 0) {
  plat::BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biClrUsed = clrUsed;
  Bytes f(sizeof h + extra.size());
  std::memcpy(f.data(), &h, sizeof h);
  std::copy(extra.begin(), extra.end(), f.begin() + sizeof h);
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
  // Frames per RIFF list, as a file past 1 GB holds them: the first list
  // ("AVI ") and then "AVIX" lists, each movie list with its standard
  // index, a super index in the stream list and the total in "dmlh".
  // 0: one RIFF list.
  size_t OpenDml = 0;
  // Entries of the super index naming each standard index.
  size_t SuperIndexRepeats = 1;
};

inline Bytes BuildAvi(const TAviLayout& s) {
  TRiffWriter w;
  size_t superIndex = 0;  // the super index's first entry
  const size_t riff = w.Begin("RIFF", "AVI ");
  const size_t hdrl = w.Begin("LIST", "hdrl");
  {
    TRiffWriter avih;
    for (int i = 0; i < 14; ++i) avih.U32(0);
    w.Chunk("avih", avih.Data);
  }
  auto streamList = [&](const char* type, const Bytes& format, bool video) {
    const size_t strl = w.Begin("LIST", "strl");
    TRiffWriter h;
    h.Code(type);
    h.U32(video ? s.Handler : 1);
    h.U32(0);
    h.U16(0);
    h.U16(0);
    h.U32(0);
    h.U32(video ? s.Scale : 1);
    h.U32(video ? s.Rate : 8000);
    h.U32(video ? s.Start : 0);
    h.U32(video ? static_cast<uint32_t>(s.Frames.size()) : 0);
    h.U32(0);
    h.U32(0xFFFFFFFF);
    h.U32(video ? 0 : 1);
    if (!(video && s.ShortStreamHeader))
      for (int16_t v : s.Frame) h.U16(static_cast<uint16_t>(video ? v : 0));
    w.Chunk("strh", h.Data);
    w.Chunk("strf", format);
    if (video && s.OpenDml > 0) {
      const size_t lists = (s.Frames.size() + s.OpenDml - 1) / s.OpenDml;
      const size_t indx = w.Begin("indx");
      w.U16(4);
      w.U8(0);
      w.U8(0);  // an index of indexes
      w.U32(static_cast<uint32_t>(lists * s.SuperIndexRepeats));
      w.Code(s.FrameId);
      for (int i = 0; i < 3; ++i) w.U32(0);
      superIndex = w.Data.size();
      for (size_t i = 0; i < lists * s.SuperIndexRepeats * 4; ++i) w.U32(0);
      w.End(indx);
    }
    if (video && !s.Name.empty()) {
      Bytes name(s.Name.begin(), s.Name.end());
      name.push_back(0);
      w.Chunk("strn", name);
    }
    w.End(strl);
  };
  if (s.AudioFirst) streamList("auds", Bytes(16, 1), false);
  streamList("vids", s.Format, true);
  if (s.Junk) w.Chunk("JUNK", Bytes(7, 0));
  if (s.OpenDml > 0) {
    const size_t odml = w.Begin("LIST", "odml");
    TRiffWriter dmlh;
    dmlh.U32(static_cast<uint32_t>(s.Frames.size()));
    for (int i = 0; i < 61; ++i) dmlh.U32(0);
    w.Chunk("dmlh", dmlh.Data);
    w.End(odml);
  }
  w.End(hdrl);
  if (s.Junk) w.Chunk("JUNK", Bytes(3, 0));

  const char* id = s.FrameId;
  std::string frameId = id;
  if (s.AudioFirst) frameId[1] = '1';
  struct TEntry {
    uint32_t Offset, Size;
    bool Key;
  };
  std::vector<TEntry> entries;
  // Each movie list's standard index, absolute offsets of the frames' data.
  std::vector<TEntry> standard;
  auto standardIndex = [&](size_t list) {
    const size_t at = w.Data.size();
    const size_t ix = w.Begin("ix00");
    w.U16(2);
    w.U8(0);
    w.U8(1);  // an index of chunks
    w.U32(static_cast<uint32_t>(standard.size()));
    w.Code(frameId.c_str());
    w.U64(0);
    w.U32(0);
    for (const TEntry& e : standard) {
      w.U32(e.Offset);
      w.U32(e.Size | (e.Key ? 0 : 0x80000000u));
    }
    w.End(ix);
    for (size_t r = 0; r < s.SuperIndexRepeats; ++r) {
      const size_t entry = superIndex + (list * s.SuperIndexRepeats + r) * 16;
      w.Put64(entry, at);
      w.Put32(entry + 8, static_cast<uint32_t>(w.Data.size() - at));
      w.Put32(entry + 12, static_cast<uint32_t>(standard.size()));
    }
    standard.clear();
  };
  const size_t firstFrames = s.OpenDml > 0 ? std::min(s.OpenDml, s.Frames.size()) : s.Frames.size();
  const size_t movi = w.Begin("LIST", "movi");
  const size_t moviType = movi + 4;
  for (size_t i = 0; i < firstFrames; ++i) {
    if (s.Junk && i == 1) w.Chunk("JUNK", Bytes(5, 0));
    size_t rec = 0;
    if (s.RecLists) rec = w.Begin("LIST", "rec ");
    const size_t at = w.Data.size();
    w.Chunk(frameId.c_str(), s.Frames[i]);
    if (s.RecLists) w.End(rec);
    const bool key = s.Keys.empty() || s.Keys[i];
    entries.push_back({static_cast<uint32_t>(s.AbsoluteIndex ? at : at - moviType),
                       static_cast<uint32_t>(s.Frames[i].size()), key});
    standard.push_back({static_cast<uint32_t>(at + 8), static_cast<uint32_t>(s.Frames[i].size()), key});
  }
  if (s.OpenDml > 0) standardIndex(0);
  w.End(movi);
  if (s.Index) {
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
  for (size_t first = firstFrames, list = 1; first < s.Frames.size(); first += s.OpenDml, ++list) {
    const size_t avix = w.Begin("RIFF", "AVIX");
    const size_t more = w.Begin("LIST", "movi");
    for (size_t i = first; i < std::min(first + s.OpenDml, s.Frames.size()); ++i) {
      const size_t at = w.Data.size();
      w.Chunk(frameId.c_str(), s.Frames[i]);
      const bool key = s.Keys.empty() || s.Keys[i];
      standard.push_back({static_cast<uint32_t>(at + 8), static_cast<uint32_t>(s.Frames[i].size()), key});
    }
    standardIndex(list);
    w.End(more);
    w.End(avix);
  }
  return w.Data;
}

// --- Motion JPEG chunks, segment by segment (big-endian, as JPEG stores
// its fields) ---

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes Repeat(const Bytes& part, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes JpegMarker(uint8_t marker) { return {0xFF, marker}; }

inline Bytes JpegSegment(uint8_t marker, const Bytes& body) {
  const size_t length = body.size() + 2;
  return Cat({{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)},
              body});
}

// A frame (SOF0 to SOF3, JPEG-LS) of Width x Height of 8-bit samples, its
// components numbered from 1, each with its sampling (0x11: once across
// and down).
inline Bytes JpegFrame(uint8_t marker, int width, int height, const Bytes& sampling = {0x11}) {
  Bytes body = {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                static_cast<uint8_t>(sampling.size())};
  for (size_t i = 0; i < sampling.size(); ++i)
    body.insert(body.end(), {static_cast<uint8_t>(i + 1), sampling[i], 0});
  return JpegSegment(marker, body);
}

// A scan of the components Ids over the coefficients Ss to Se, its bits
// from Ah down to Al, then its coded data.
inline Bytes JpegScan(const Bytes& ids, int ss, int se, int ah, int al,
                      const Bytes& data = {0x12, 0x34, 0x56}) {
  Bytes body = {static_cast<uint8_t>(ids.size())};
  for (uint8_t id : ids) body.insert(body.end(), {id, 0});
  body.insert(body.end(), {static_cast<uint8_t>(ss), static_cast<uint8_t>(se),
                           static_cast<uint8_t>(ah << 4 | al)});
  return Cat({JpegSegment(0xDA, body), data});
}

// A quantisation table of Value everywhere, and a DC and an AC Huffman
// table of one code each.
inline Bytes JpegTables(uint8_t value = 1) {
  Bytes quant = {0};
  quant.resize(65, value);
  Bytes dc = {0x00, 1};
  dc.resize(17, 0);
  dc.push_back(0);
  Bytes ac = {0x10, 1};
  ac.resize(17, 0);
  ac.push_back(0);
  return Cat({JpegSegment(0xDB, quant), JpegSegment(0xC4, dc), JpegSegment(0xC4, ac)});
}

// An EXIF application segment (APP1) as a camera writes it with a JPEG
// thumbnail: a TIFF header (little-endian), an empty first directory and
// a second naming the thumbnail's place and size, then the thumbnail.
inline Bytes ExifSegment(const Bytes& thumbnail) {
  ztest::TByteWriter tiff;
  tiff.Text("II").U16(42).U32(8);
  tiff.U16(0).U32(14);  // the first directory, then where the second is
  constexpr uint32_t kThumbnailAt = 14 + 2 + 2 * 12 + 4;
  tiff.U16(2);
  tiff.U16(0x0201).U16(4).U32(1).U32(kThumbnailAt);
  tiff.U16(0x0202).U16(4).U32(1).U32(static_cast<uint32_t>(thumbnail.size()));
  tiff.U32(0);
  tiff.Raw(thumbnail);
  return JpegSegment(0xE1, Cat({{'E', 'x', 'i', 'f', 0, 0}, tiff.B}));
}

// Puts a compressed-video factory in place for a scope and the one it
// replaced back at the scope's end, a failed ASSERT's return included: a
// factory left behind would hold references to the test's locals. Declared
// after what the factory refers to.
class TAviDecodersGuard {
 public:
  explicit TAviDecodersGuard(plat::TAviDecoderFactory factory)
      : FPrevious(plat::SetAviCompressedDecoders(std::move(factory))) {}
  ~TAviDecodersGuard() { plat::SetAviCompressedDecoders(std::move(FPrevious)); }
  TAviDecodersGuard(const TAviDecodersGuard&) = delete;
  TAviDecodersGuard& operator=(const TAviDecodersGuard&) = delete;

 private:
  plat::TAviDecoderFactory FPrevious;
};

// Writes Data as the file Name in Folder and returns its path.
inline std::string WriteFile(const ztest::TTempFolder& folder, const std::string& name,
                             const Bytes& data) {
  const std::string path = folder / name;
  ztest::WriteFile(path, std::string(data.begin(), data.end()));
  return path;
}

}  // namespace mediatest
