// Crafted files whose JPEG data cost many passes over their pictures in a
// few bytes, for the benchmarks of the work bounds: a flat grey JPEG whose
// every scan adds one bit, a grey JPEG-compressed TIFF whose tiles or
// strips all name one such stream, and an AVI clip of such frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace jpegscans {

inline void Segment(std::string& Out, int Marker, const std::string& Body) {
  Out += {char(0xFF), char(Marker), char((Body.size() + 2) >> 8), char((Body.size() + 2) & 0xFF)};
  Out += Body;
}

// Entropy-coded bits, most significant first, 0xFF bytes stuffed.
class TBitWriter {
 public:
  void Put(unsigned Value, int Bits) {
    for (int i = Bits - 1; i >= 0; --i) {
      FByte = (FByte << 1) | ((Value >> i) & 1);
      if (++FCount == 8) {
        FOut += char(FByte);
        if (FByte == 0xFF) FOut += char(0);
        FByte = FCount = 0;
      }
    }
  }
  std::string Finish() {
    while (FCount != 0) Put(1, 1);  // padded with ones
    return FOut;
  }

 private:
  std::string FOut;
  unsigned FByte = 0;
  int FCount = 0;
};

// A flat grey picture (grey 160, quantiser 1) of Width x Height whose every
// scan adds one bit: a DC scan, then every AC coefficient in a band of its
// own, its top bit Levels - 1 first, then a refinement a bit (1 + 63 x
// Levels scans: 505 for 8 levels, 883 for 14, the most the library takes).
// Its AC coefficients are all 0, so each AC scan is end-of-band runs of up
// to 32767 blocks. The DC codes: 0 for no change, 10 for the first block's
// (category 9); the AC codes: four bits for each run size.
inline std::string OneBitScans(int Width, int Height, int Levels = 8) {
  const int64_t Blocks = int64_t((Width + 7) / 8) * ((Height + 7) / 8);
  const int Dc = (160 - 128) * 8, Category = 9;
  std::string Out = "\xFF\xD8";
  Segment(Out, 0xDB, std::string(1, '\0') + std::string(64, '\1'));
  Segment(Out, 0xC2,
          {char(8), char(Height >> 8), char(Height & 0xFF), char(Width >> 8), char(Width & 0xFF),
           char(1), char(1), char(0x11), char(0)});
  std::string Dht(1, char(0x00));
  Dht += {char(1), char(1)};
  Dht += std::string(14, '\0') + char(0) + char(Category);
  Segment(Out, 0xC4, Dht);
  std::string Aht(1, char(0x10));
  Aht += std::string(3, '\0') + char(15) + std::string(12, '\0');
  for (int Run = 0; Run < 15; ++Run) Aht += char(Run << 4);
  Segment(Out, 0xC4, Aht);
  const auto Scan = [&](int Ss, int Se, int Ah, int Al, const std::string& Data) {
    Segment(Out, 0xDA, {char(1), char(1), char(0), char(Ss), char(Se), char(Ah << 4 | Al)});
    Out += Data;
  };
  TBitWriter Dcs;
  Dcs.Put(0b10, 2);
  Dcs.Put(unsigned(Dc), Category);
  for (int64_t b = 1; b < Blocks; ++b) Dcs.Put(0, 1);
  Scan(0, 0, 0, 0, Dcs.Finish());
  TBitWriter Runs;
  for (int64_t Left = Blocks; Left > 0;) {
    const int64_t Run = std::min<int64_t>(Left, 32767);
    int Size = 0;
    while ((int64_t{2} << Size) <= Run) ++Size;
    Runs.Put(unsigned(Size), 4);
    Runs.Put(unsigned(Run - (int64_t{1} << Size)), Size);
    Left -= Run;
  }
  const std::string RunData = Runs.Finish();
  for (int k = 1; k < 64; ++k) {
    Scan(k, k, 0, Levels - 1, RunData);
    for (int Al = Levels - 2; Al >= 0; --Al) Scan(k, k, Al + 1, Al, RunData);
  }
  return Out + "\xFF\xD9";
}

// Little-endian values appended to a string.
inline void Le(std::string& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out += char((Value >> (8 * i)) & 0xFF);
}

// A grey JPEG-compressed TIFF of Side x Side whose chunks all name one
// stream: tiles of Chunk x Chunk, or (Chunk 0) strips of Rows rows; zeros
// after the stream bring it to Size bytes, as much data as could describe
// the picture were every chunk's bytes counted.
inline std::string SharedStreamTiff(int Side, int Chunk, int Rows, const std::string& Stream,
                                    size_t Size) {
  const bool Tiled = Chunk > 0;
  const int64_t Count = Tiled ? int64_t(Side / Chunk) * (Side / Chunk) : Side / Rows;
  std::string Out = "II*";
  Out += '\0';
  Le(Out, 8, 4);
  const uint32_t StreamAt = 8;
  Out += Stream;
  if (Out.size() % 2 != 0) Out += '\0';
  if (Out.size() + size_t(Count) * 8 < Size) Out.resize(Size - size_t(Count) * 8, '\0');
  const auto OffsetsAt = uint32_t(Out.size());
  for (int64_t i = 0; i < Count; ++i) Le(Out, StreamAt, 4);
  const auto CountsAt = uint32_t(Out.size());
  for (int64_t i = 0; i < Count; ++i) Le(Out, uint32_t(Stream.size()), 4);
  const auto IfdAt = uint32_t(Out.size());
  Out[4] = char(IfdAt & 0xFF);
  Out[5] = char((IfdAt >> 8) & 0xFF);
  Out[6] = char((IfdAt >> 16) & 0xFF);
  Out[7] = char(IfdAt >> 24);
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
  };
  std::vector<TEntry> Entries = {{256, 4, 1, uint32_t(Side)}, {257, 4, 1, uint32_t(Side)},
                                 {258, 3, 1, 8},              {259, 3, 1, 7},
                                 {262, 3, 1, 1},              {277, 3, 1, 1}};
  if (Tiled) {
    Entries.push_back({322, 4, 1, uint32_t(Chunk)});
    Entries.push_back({323, 4, 1, uint32_t(Chunk)});
    Entries.push_back({324, 4, uint32_t(Count), OffsetsAt});
    Entries.push_back({325, 4, uint32_t(Count), CountsAt});
  } else {
    Entries.push_back({273, 4, uint32_t(Count), OffsetsAt});
    Entries.push_back({278, 4, 1, uint32_t(Rows)});
    Entries.push_back({279, 4, uint32_t(Count), CountsAt});
  }
  std::sort(Entries.begin(), Entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
  Le(Out, uint32_t(Entries.size()), 2);
  for (const TEntry& E : Entries) {
    Le(Out, E.Tag, 2);
    Le(Out, E.Type, 2);
    Le(Out, E.Count, 4);
    Le(Out, E.Value, 4);
  }
  Le(Out, 0, 4);
  return Out;
}

// An AVI clip of motion JPEG frames of Side x Side, one chunk each, with
// its index, ten frames a second.
inline std::string MjpegClip(int Side, const std::vector<std::string>& Frames) {
  const auto Chunk = [](const std::string& Id, const std::string& Data) {
    std::string Out = Id;
    Le(Out, uint32_t(Data.size()), 4);
    Out += Data;
    if (Data.size() % 2 != 0) Out += '\0';
    return Out;
  };
  const auto List = [&](const std::string& Type, const std::string& Body) {
    return Chunk("LIST", Type + Body);
  };
  const auto N = uint32_t(Frames.size()), S = uint32_t(Side);
  std::string Main;
  for (uint32_t v : {100000u, 0u, 0u, 0x10u, N, 0u, 1u, 0u, S, S, 0u, 0u, 0u, 0u}) Le(Main, v, 4);
  std::string Header = "vidsMJPG";
  Le(Header, 0, 4);
  Le(Header, 0, 4);
  for (uint32_t v : {0u, 1u, 10u, 0u, N, 0u, 0xFFFFFFFFu, 0u}) Le(Header, v, 4);
  for (int i = 0; i < 4; ++i) Le(Header, i < 2 ? 0 : S, 2);
  std::string Format;
  Le(Format, 40, 4);
  Le(Format, S, 4);
  Le(Format, S, 4);
  Le(Format, 1, 2);
  Le(Format, 24, 2);
  Format += "MJPG";
  Le(Format, S * S * 3, 4);
  for (int i = 0; i < 4; ++i) Le(Format, 0, 4);
  std::string Movie, Index;
  for (const std::string& F : Frames) {
    Index += "00dc";
    Le(Index, 0x10, 4);
    Le(Index, uint32_t(4 + Movie.size()), 4);
    Le(Index, uint32_t(F.size()), 4);
    Movie += Chunk("00dc", F);
  }
  const std::string Hdrl =
      Chunk("avih", Main) + List("strl", Chunk("strh", Header) + Chunk("strf", Format));
  const std::string Body =
      "AVI " + List("hdrl", Hdrl) + List("movi", Movie) + Chunk("idx1", Index);
  return Chunk("RIFF", Body);
}

}  // namespace jpegscans
