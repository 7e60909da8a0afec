#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "platform/media/avifile.h"
#include "platform/media/internal/avi_riff.h"
#include "platform/media/media_messages.h"
#include "platform/rtl/streams.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(EAviError, Exception, &NewObject<EAviError>)

static_assert(std::endian::native == std::endian::little);

namespace {

[[noreturn]] void Fail(const char* why) { throw EAviError(std::string(sAviInvalid) + why); }

constexpr FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC kList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kHdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kStrl = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kStrn = mmioFOURCC('s', 't', 'r', 'n');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kRec = mmioFOURCC('r', 'e', 'c', ' ');
constexpr FOURCC kIdx1 = mmioFOURCC('i', 'd', 'x', '1');
constexpr FOURCC kAvix = mmioFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC kIndx = mmioFOURCC('i', 'n', 'd', 'x');
// OpenDML index types: a super index lists standard indexes, which list
// chunks; a chunk's size with this bit set is not a key frame.
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kOdmlNotKeyFrame = 0x80000000u;
// Index chunks read for one stream, at most; each must be a chunk of the
// file as well.
constexpr size_t kMaxOdmlIndexes = 1u << 16;
constexpr DWORD kIndexKeyFrame = 0x10;

template <class T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

struct TChunkHeader {
  FOURCC Id = 0;
  uint32_t Size = 0;
  uint64_t Data = 0;  // offset of the data
  FOURCC ListType = 0;  // for RIFF and LIST chunks
};

// Walks the chunks of one list, [Begin, End) of the source. Each chunk must
// end inside the list; the pad byte after an odd size may be missing only
// at the list's end.
class TChunkWalker {
 public:
  TChunkWalker(TAviSource& source, uint64_t begin, uint64_t end)
      : FSource(source), FPos(begin), FEnd(end) {}

  bool Next(TChunkHeader& chunk) {
    if (FPos >= FEnd) return false;
    if (FEnd - FPos < 8) Fail("chunk header past its list");
    uint8_t raw[12];
    FSource.Read(FPos, raw, 8);
    chunk.Id = Load<FOURCC>(raw);
    chunk.Size = Load<uint32_t>(raw + 4);
    chunk.Data = FPos + 8;
    if (chunk.Size > FEnd - chunk.Data) Fail("chunk size past its list");
    chunk.ListType = 0;
    if (chunk.Id == kList || chunk.Id == kRiff) {
      if (chunk.Size < 4) Fail("list without a type");
      FSource.Read(chunk.Data, raw + 8, 4);
      chunk.ListType = Load<FOURCC>(raw + 8);
    }
    FPos = chunk.Data + chunk.Size + (chunk.Size & 1);
    return true;
  }

 private:
  TAviSource& FSource;
  uint64_t FPos;
  uint64_t FEnd;
};

std::vector<uint8_t> ReadData(TAviSource& source, const TChunkHeader& chunk) {
  std::vector<uint8_t> data(chunk.Size);
  source.Read(chunk.Data, data.data(), data.size());
  return data;
}

TAviStreamHeader DecodeStreamHeader(const std::vector<uint8_t>& raw) {
  // The frame rectangle at the end is missing from some older writers.
  if (raw.size() < 48) Fail("stream header too short");
  const uint8_t* p = raw.data();
  TAviStreamHeader h;
  h.Type = Load<DWORD>(p);
  h.Handler = Load<DWORD>(p + 4);
  h.Flags = Load<DWORD>(p + 8);
  h.Priority = Load<WORD>(p + 12);
  h.Language = Load<WORD>(p + 14);
  h.InitialFrames = Load<DWORD>(p + 16);
  h.Scale = Load<DWORD>(p + 20);
  h.Rate = Load<DWORD>(p + 24);
  h.Start = Load<DWORD>(p + 28);
  h.Length = Load<DWORD>(p + 32);
  h.SuggestedBufferSize = Load<DWORD>(p + 36);
  h.Quality = Load<DWORD>(p + 40);
  h.SampleSize = Load<DWORD>(p + 44);
  if (raw.size() >= 56)
    for (int i = 0; i < 4; ++i) h.Frame[i] = Load<int16_t>(p + 48 + 2 * i);
  return h;
}

bool IsBuiltInCompression(DWORD compression) {
  return compression == BI_RGB || compression == BI_RLE8 || compression == BI_RLE4 ||
         compression == BI_BITFIELDS;
}

// A video format must describe a frame the reader can hold, and its colour
// table must lie inside it: the used-colour count is cut to the entries
// present, so whoever copies the table by that count stays inside.
void CheckVideoFormat(std::vector<uint8_t>& format) {
  if (format.size() < sizeof(BITMAPINFOHEADER)) Fail("video format too short");
  BITMAPINFOHEADER h;
  std::memcpy(&h, format.data(), sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > format.size())
    Fail("video format header size");
  const int64_t width = h.biWidth;
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  if (width <= 0 || height <= 0 || width > kMaxAviFrameDimension ||
      height > kMaxAviFrameDimension || width * height > kMaxAviFramePixels)
    Fail("frame size out of bounds");
  const int32_t bits = h.biBitCount;
  if (IsBuiltInCompression(h.biCompression)) {
    const bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                       bits == 32;
    if (!known) Fail("unsupported bit depth");
    if ((h.biCompression == BI_RLE8 && bits != 8) || (h.biCompression == BI_RLE4 && bits != 4))
      Fail("run-length depth");
    if ((h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) && h.biHeight < 0)
      Fail("top-down run-length frames");
    if (h.biCompression == BI_BITFIELDS) {
      if (bits != 16 && bits != 32) Fail("bit fields need 16 or 32 bits");
      if (format.size() - sizeof h < 12) Fail("bit-field masks missing");
    }
  } else if (bits < 0 || bits > 64) {
    Fail("unsupported bit depth");
  }
  if (bits <= 8 && bits > 0) {
    const size_t present = (format.size() - sizeof h) / sizeof(RGBQUAD);
    const size_t limit = std::min<size_t>(present, size_t{1} << bits);
    if (h.biClrUsed > limit) {
      h.biClrUsed = static_cast<DWORD>(limit);
      std::memcpy(format.data(), &h, sizeof h);
    }
  }
}

// The stream number and kind of a movie chunk id ("00dc"), or -1.
int StreamOfChunk(FOURCC id) {
  const char c0 = static_cast<char>(id & 0xFF);
  const char c1 = static_cast<char>((id >> 8) & 0xFF);
  if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9') return -1;
  return (c0 - '0') * 10 + (c1 - '0');
}

bool IsFrameChunk(FOURCC id) {
  const uint16_t kind = static_cast<uint16_t>(id >> 16);
  return kind == ('d' | ('b' << 8)) || kind == ('d' | ('c' << 8));
}

class TParser {
 public:
  explicit TParser(TAviSource& source) : FSource(source) {}

  TAviContents Run() {
    const uint64_t size = FSource.Size();
    if (size < 12) Fail("not a RIFF file");
    TChunkWalker top(FSource, 0, size);
    TChunkHeader riff;
    top.Next(riff);
    if (riff.Id != kRiff || riff.ListType != kAvi) Fail("not an AVI file");

    bool haveHeader = false;
    bool haveMovie = false;
    TChunkWalker body(FSource, riff.Data + 4, riff.Data + riff.Size);
    TChunkHeader c;
    while (body.Next(c)) {
      if (c.Id == kList && c.ListType == kHdrl && !haveHeader) {
        ParseHeaderList(c);
        haveHeader = true;
      } else if (c.Id == kList && c.ListType == kMovi && !haveMovie) {
        if (!haveHeader) Fail("movie list before the header list");
        FMovieBegin = c.Data;
        FMovieEnd = c.Data + c.Size;
        ScanMovie(c.Data + 4, c.Data + c.Size, true);
        haveMovie = true;
      } else if (c.Id == kIdx1 && haveMovie && !FContents.HasIndex) {
        ReadIndex(c);
      }
    }
    if (!haveHeader) Fail("no header list");
    if (!haveMovie) Fail("no movie list");
    // A file past 1 GB goes on in further RIFF lists, each with a movie list.
    // A damaged or cut extension keeps the frames found before it.
    try {
      TChunkHeader more;
      while (top.Next(more)) {
        if (more.Id != kRiff || more.ListType != kAvix) continue;
        TChunkWalker extension(FSource, more.Data + 4, more.Data + more.Size);
        while (extension.Next(c))
          if (c.Id == kList && c.ListType == kMovi) ScanMovie(c.Data + 4, c.Data + c.Size, true);
      }
    } catch (const EAviError&) {
    }
    ReadOpenDmlIndexes();
    if (!FContents.HasIndex)
      for (TAviStreamData& s : FContents.Streams)
        if (!s.Frames.empty()) s.Frames.front().KeyFrame = true;
    return std::move(FContents);
  }

 private:
  void ParseHeaderList(const TChunkHeader& list) {
    TChunkWalker walker(FSource, list.Data + 4, list.Data + list.Size);
    TChunkHeader c;
    while (walker.Next(c)) {
      if (c.Id != kList || c.ListType != kStrl) continue;
      if (static_cast<int32_t>(FContents.Streams.size()) >= kMaxAviStreams)
        Fail("too many streams");
      FContents.Streams.push_back(ParseStreamList(c));
    }
  }

  TAviStreamData ParseStreamList(const TChunkHeader& list) {
    TAviStreamData s;
    FSuperIndexes.emplace_back();
    bool haveHeader = false;
    bool haveFormat = false;
    TChunkWalker walker(FSource, list.Data + 4, list.Data + list.Size);
    TChunkHeader c;
    while (walker.Next(c)) {
      if (c.Id == kStrh && !haveHeader) {
        if (c.Size > 1024) Fail("stream header too long");
        s.Header = DecodeStreamHeader(ReadData(FSource, c));
        haveHeader = true;
      } else if (c.Id == kStrf && !haveFormat) {
        if (c.Size > kMaxAviFormatBytes) Fail("stream format too long");
        s.Format = ReadData(FSource, c);
        haveFormat = true;
      } else if (c.Id == kIndx && FSuperIndexes.back().Size == 0) {
        FSuperIndexes.back() = c;
      } else if (c.Id == kStrn && s.Name.empty()) {
        char name[64] = {};
        FSource.Read(c.Data, name, std::min<size_t>(c.Size, 63));
        s.Name = name;  // up to the first zero byte
      }
    }
    if (!haveHeader) Fail("stream without a header");
    if (s.IsVideo()) {
      if (!haveFormat) Fail("video stream without a format");
      CheckVideoFormat(s.Format);
    }
    return s;
  }

  void ScanMovie(uint64_t begin, uint64_t end, bool outer) {
    TChunkWalker walker(FSource, begin, end);
    TChunkHeader c;
    while (walker.Next(c)) {
      if (c.Id == kList) {
        // Frames grouped in 'rec ' lists; deeper nesting is not a movie's.
        if (outer && c.ListType == kRec) ScanMovie(c.Data + 4, c.Data + c.Size, false);
        continue;
      }
      const int n = StreamOfChunk(c.Id);
      if (n < 0 || n >= static_cast<int>(FContents.Streams.size()) || !IsFrameChunk(c.Id))
        continue;
      TAviStreamData& s = FContents.Streams[n];
      if (s.IsVideo()) s.Frames.push_back(TAviChunk{c.Data, c.Size, false});
    }
  }

  // The index gives the key-frame flags. Its offsets count from the movie
  // list's type code, or, in some writers' files, from the file's start;
  // the first frame entry tells which. Every entry must lie inside the
  // movie list, and every frame entry must name a frame chunk found there.
  void ReadIndex(const TChunkHeader& chunk) {
    const std::vector<uint8_t> raw = ReadData(FSource, chunk);
    const size_t count = raw.size() / 16;
    bool baseKnown = false;
    uint64_t base = FMovieBegin;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = raw.data() + i * 16;
      const FOURCC id = Load<FOURCC>(e);
      const DWORD flags = Load<DWORD>(e + 4);
      const uint64_t offset = Load<DWORD>(e + 8);
      const int n = StreamOfChunk(id);
      const bool frame = n >= 0 && n < static_cast<int>(FContents.Streams.size()) &&
                         IsFrameChunk(id) && FContents.Streams[n].IsVideo();
      if (frame && !baseKnown) {
        if (!FindFrame(FContents.Streams[n], FMovieBegin + offset + 8) &&
            FindFrame(FContents.Streams[n], offset + 8))
          base = 0;
        baseKnown = true;
      }
      const uint64_t at = base + offset;
      if (at < FMovieBegin + 4 || at >= FMovieEnd) Fail("index entry outside the movie list");
      if (!frame) continue;
      TAviChunk* f = FindFrame(FContents.Streams[n], at + 8);
      if (!f) Fail("index entry names no frame");
      if (flags & kIndexKeyFrame) f->KeyFrame = true;
    }
    FContents.HasIndex = true;
  }

  // The OpenDML index of each video stream: its super index in the stream
  // list names standard indexes ("ix00") anywhere in the file, whose
  // entries give each chunk's offset and whether it is a key frame. It
  // covers every RIFF list, so where it is read its flags decide.
  //
  // A standard index named again is read once, and the indexes read, each
  // a chunk of its own, hold no more bytes together than the file: the
  // work of reading them is bounded by the file's size, however many
  // entries name them.
  void ReadOpenDmlIndexes() {
    uint64_t indexBytes = 0;
    const auto count = [&](uint64_t bytes) {
      indexBytes += bytes;
      if (indexBytes > FSource.Size()) Fail("indexes larger than the file");
    };
    for (size_t n = 0; n < FContents.Streams.size(); ++n) {
      TAviStreamData& s = FContents.Streams[n];
      const TChunkHeader& super = FSuperIndexes[n];
      if (!s.IsVideo() || super.Size == 0) continue;
      count(super.Size);
      const std::vector<uint8_t> raw = ReadData(FSource, super);
      if (raw.size() < 24) continue;
      const uint8_t type = raw[3];
      if (type == kIndexOfChunks) {
        // A standard index in the stream list itself.
        ReadStandardIndex(s, raw);
        continue;
      }
      if (type != kIndexOfIndexes || Load<uint16_t>(raw.data()) != 4) continue;
      const size_t entries = std::min<size_t>(
          {Load<uint32_t>(raw.data() + 4), (raw.size() - 24) / 16, kMaxOdmlIndexes});
      std::unordered_set<uint64_t> seen;  // offsets of the indexes read
      bool read = false;
      for (size_t i = 0; i < entries; ++i) {
        const uint64_t offset = Load<uint64_t>(raw.data() + 24 + i * 16);
        if (!seen.insert(offset).second) continue;
        if (offset > FSource.Size() || FSource.Size() - offset < 8) Fail("index outside the file");
        uint8_t head[8];
        FSource.Read(offset, head, 8);
        TChunkHeader chunk;
        chunk.Id = Load<FOURCC>(head);
        chunk.Size = Load<uint32_t>(head + 4);
        chunk.Data = offset + 8;
        if (chunk.Size > FSource.Size() - chunk.Data) Fail("index outside the file");
        count(uint64_t(chunk.Size) + 8);
        if (!read) {
          // Only flags from the OpenDML index from here on.
          for (TAviChunk& f : s.Frames) f.KeyFrame = false;
          read = true;
        }
        ReadStandardIndex(s, ReadData(FSource, chunk));
      }
    }
  }

  // Sets the key-frame flags of the frames a standard index names; entries
  // that name no frame chunk of the stream are passed over.
  void ReadStandardIndex(TAviStreamData& s, const std::vector<uint8_t>& raw) {
    if (raw.size() < 24 || raw[3] != kIndexOfChunks || Load<uint16_t>(raw.data()) != 2) return;
    const uint64_t base = Load<uint64_t>(raw.data() + 12);
    const size_t count = std::min<size_t>(Load<uint32_t>(raw.data() + 4), (raw.size() - 24) / 8);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t offset = Load<uint32_t>(raw.data() + 24 + i * 8);
      const uint32_t size = Load<uint32_t>(raw.data() + 28 + i * 8);
      if (base > UINT64_MAX - offset) continue;
      if (TAviChunk* f = FindFrame(s, base + offset)) f->KeyFrame = (size & kOdmlNotKeyFrame) == 0;
    }
    FContents.HasIndex = true;
  }

  static TAviChunk* FindFrame(TAviStreamData& s, uint64_t dataOffset) {
    auto it = std::lower_bound(s.Frames.begin(), s.Frames.end(), dataOffset,
                               [](const TAviChunk& c, uint64_t o) { return c.Offset < o; });
    return it != s.Frames.end() && it->Offset == dataOffset ? &*it : nullptr;
  }

  TAviSource& FSource;
  TAviContents FContents;
  std::vector<TChunkHeader> FSuperIndexes;  // of each stream, Size 0: none
  uint64_t FMovieBegin = 0;
  uint64_t FMovieEnd = 0;
};

}  // namespace

void TAviMemorySource::Read(uint64_t offset, void* buffer, size_t count) {
  if (offset > FData.size() || count > FData.size() - offset) Fail("read past the end");
  if (count) std::memcpy(buffer, FData.data() + offset, count);
}

TAviFileSource::TAviFileSource(const std::string& fileName)
    : FStream(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite)) {
  FSize = static_cast<uint64_t>(FStream->GetSize());
}

TAviFileSource::~TAviFileSource() = default;

void TAviFileSource::Read(uint64_t offset, void* buffer, size_t count) {
  if (offset > FSize || count > FSize - offset) Fail("read past the end");
  std::lock_guard<std::mutex> guard(FLock);
  FStream->SetPosition(static_cast<int64_t>(offset));
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int32_t step = static_cast<int32_t>(std::min<size_t>(count, 1u << 30));
    if (FStream->Read(p, step) != step) Fail("file shorter than it was");
    p += step;
    count -= static_cast<size_t>(step);
  }
}

bool TAviStreamData::IsVideo() const { return Header.Type == streamtypeVIDEO; }

TAviVideoFormat TAviStreamData::VideoFormat() const {
  TAviVideoFormat f;
  std::memcpy(&f.Header, Format.data(), sizeof f.Header);
  f.Extra = std::span<const uint8_t>(Format).subspan(sizeof f.Header);
  f.Handler = Header.Handler;
  return f;
}

TAviContents ParseAvi(TAviSource& source) { return TParser(source).Run(); }

}  // namespace plat
