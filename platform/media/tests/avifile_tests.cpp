#include "platform/media/avifile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/media/avi_decoder.h"
#include "platform/media/internal/avi_riff.h"
#include "platform/media/tests/media_test_support.h"
#include "platform/rtl/memstatus.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/system_library.h"
#include "testing/run_program.h"
#include "testing/tests_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/macros.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

using namespace plat;
using namespace mediatest;

namespace {

// A video stream opened the way the editor's import opens one.
struct TVideo {
  PAVIFILE File = nullptr;
  PAVISTREAM Stream = nullptr;
  PGETFRAME Frames = nullptr;
  HRESULT Result = AVIERR_OK;

  explicit TVideo(const std::string& path) {
    AVIFileInit();
    Result = AVIFileOpen(&File, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (Result == AVIERR_OK) Result = AVIFileGetStream(File, &Stream, streamtypeVIDEO, 0);
    if (Result == AVIERR_OK) {
      Result = AVIStreamBeginStreaming(Stream, 0, 0, 1000);
      Frames = AVIStreamGetFrameOpen(Stream, nullptr);
    }
  }
  ~TVideo() {
    if (Frames) AVIStreamGetFrameClose(Frames);
    if (Stream) {
      AVIStreamEndStreaming(Stream);
      AVIStreamRelease(Stream);
    }
    if (File) AVIFileRelease(File);
    AVIFileExit();
  }
  AVISTREAMINFOA Info() const {
    AVISTREAMINFOA info{};
    AVIStreamInfo(Stream, &info, sizeof info);
    return info;
  }
};

// A returned frame taken apart: header, what follows it, pixel rows.
struct TFrame {
  BITMAPINFOHEADER Header{};
  Bytes Table;
  Bytes Bits;
};

size_t TableBytes(const BITMAPINFOHEADER& h) {
  if (h.biBitCount <= 8) return (size_t{1} << h.biBitCount) * 4;
  return h.biCompression == BI_BITFIELDS ? 12 : 0;
}

TFrame Take(const void* packed) {
  TFrame f;
  const auto* p = static_cast<const uint8_t*>(packed);
  std::memcpy(&f.Header, p, sizeof f.Header);
  const size_t table = TableBytes(f.Header);
  f.Table.assign(p + 40, p + 40 + table);
  f.Bits.assign(p + 40 + table, p + 40 + table + f.Header.biSizeImage);
  return f;
}

// The frame's pixels as top-down blue-green-red triples, drawn by the
// drawing layer into a 32-bit bitmap.
Bytes ToBgr(const void* packed) {
  BITMAPINFOHEADER src;
  std::memcpy(&src, packed, sizeof src);
  const int w = src.biWidth, h = src.biHeight;
  BITMAPINFOHEADER dst{sizeof dst, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&dst), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const auto* pixels = static_cast<const uint8_t*>(packed) + 40 + TableBytes(src);
  SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels,
                    static_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS);
  Bytes out;
  const auto* q = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), q + 4 * i, q + 4 * i + 3);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

bool HaveFfmpeg() {
  static const bool present = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  return present;
}

// ffmpeg's decoding of every frame, as top-down blue-green-red triples.
Bytes PeerDecode(const std::string& path) {
  const ztest::TRun run = ztest::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                                             "-pix_fmt", "bgr24", "-fps_mode", "passthrough", "-"});
  EXPECT_EQ(run.Status, 0);
  return Bytes(run.Output.begin(), run.Output.end());
}

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes b(size);
  for (auto& v : b) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<uint8_t>(seed >> 16);
  }
  return b;
}

Bytes Palette(int count) {
  Bytes t;
  for (int i = 0; i < count; ++i) {
    t.push_back(static_cast<uint8_t>(i * 7));
    t.push_back(static_cast<uint8_t>(255 - i * 3));
    t.push_back(static_cast<uint8_t>(i * 13 + 5));
    t.push_back(0);
  }
  return t;
}

Bytes Masks(uint32_t r, uint32_t g, uint32_t b) {
  TRiffWriter w;
  w.U32(r);
  w.U32(g);
  w.U32(b);
  return w.Data;
}

size_t LiveBefore() { return AviLiveHandles(); }

// --- Uncompressed frames ---

struct TRawCase {
  const char* Name;
  uint16_t Bits;
  uint32_t Compression;
  bool TopDown;
  Bytes Extra;  // colour table or masks
  uint32_t ClrUsed;
  bool Peer;  // ffmpeg reads this kind too
};

TEST(AviUncompressed, FramesComeAsStoredBottomUpWithAFullTable) {
  const TRawCase cases[] = {
      {"mono", 1, BI_RGB, false, Palette(2), 0, false},
      {"short nibble table", 4, BI_RGB, false, Palette(6), 6, false},
      {"bytes", 8, BI_RGB, false, Palette(256), 0, true},
      {"rgb555", 16, BI_RGB, false, {}, 0, false},
      {"rgb24", 24, BI_RGB, false, {}, 0, true},
      {"rgb24 top-down", 24, BI_RGB, true, {}, 0, false},
      {"rgb32", 32, BI_RGB, false, {}, 0, false},
      {"565 fields", 16, BI_BITFIELDS, false, Masks(0xF800, 0x07E0, 0x001F), 0, false},
      {"swapped 32 fields", 32, BI_BITFIELDS, false, Masks(0xFF, 0xFF00, 0xFF0000), 0, false},
  };
  const int w = 13, h = 5;
  ztest::TTempFolder folder;
  for (const TRawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t rowBytes = DibStride(w, c.Bits);
    TAviLayout layout;
    layout.Format = VideoFormat(w, c.TopDown ? -h : h, c.Bits, c.Compression, c.Extra, c.ClrUsed);
    for (uint32_t i = 0; i < 3; ++i) layout.Frames.push_back(Pattern(rowBytes * h, i + c.Bits));
    const std::string path = WriteFile(folder, "raw.avi", BuildAvi(layout));

    TVideo video(path);
    ASSERT_EQ(video.Result, AVIERR_OK);
    ASSERT_NE(video.Frames, nullptr);
    Bytes expectedTable = c.Compression == BI_BITFIELDS ? c.Extra : Bytes{};
    if (c.Bits <= 8) {
      expectedTable = c.Extra;
      expectedTable.resize((size_t{1} << c.Bits) * 4, 0);
    }
    Bytes peer;
    for (LONG p = 0; p < 3; ++p) {
      const void* packed = AVIStreamGetFrame(video.Frames, p);
      ASSERT_NE(packed, nullptr);
      const TFrame f = Take(packed);
      EXPECT_EQ(f.Header.biBitCount, c.Bits);
      EXPECT_EQ(f.Header.biCompression, c.Compression);
      EXPECT_EQ(f.Header.biHeight, h);
      EXPECT_EQ(f.Header.biSizeImage, rowBytes * h);
      EXPECT_EQ(f.Table, expectedTable);
      Bytes expected = layout.Frames[p];
      for (int y = 0; c.TopDown && y < h; ++y)
        std::memcpy(expected.data() + y * rowBytes, layout.Frames[p].data() + (h - 1 - y) * rowBytes,
                    rowBytes);
      EXPECT_EQ(f.Bits, expected) << "frame " << p;
      if (c.Peer) {
        const Bytes bgr = ToBgr(packed);
        peer.insert(peer.end(), bgr.begin(), bgr.end());
      }
    }
    if (c.Peer && HaveFfmpeg()) {
      EXPECT_EQ(peer, PeerDecode(path));
    }
  }
}

// --- Run-length frames ---

// An 8 x 4 picture of 16 colours: a key frame, a delta frame (with a
// trailing byte after its end code, so its chunk has an odd size), an empty
// chunk repeating it, a delta over two rows, and a second key frame.
std::vector<Bytes> Rle8Frames() {
  auto key = [](uint8_t base) {
    Bytes b;
    for (uint8_t y = 0; y < 4; ++y) {
      const uint8_t run[] = {3, uint8_t(base + y), 0, 5, 5, 6, 7, 8, 9, 0};
      b.insert(b.end(), run, run + sizeof run);
      b.push_back(0);
      b.push_back(y == 3 ? 1 : 0);
    }
    return b;
  };
  return {key(1),
          {0, 2, 2, 1, 3, 10, 0, 1, 0x55},
          {},
          {0, 0, 0, 0, 0, 2, 5, 0, 0, 3, 11, 12, 13, 0, 0, 1},
          key(3)};
}

// The pictures those frames make, rows from the bottom.
std::vector<Bytes> Rle8Pictures() {
  auto key = [](uint8_t base) {
    Bytes b(32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) b[y * 8 + x] = static_cast<uint8_t>(x < 3 ? base + y : x + 2);
    return b;
  };
  Bytes p1 = key(1);
  for (int x = 2; x < 5; ++x) p1[8 + x] = 10;
  Bytes p3 = p1;
  p3[16 + 5] = 11;
  p3[16 + 6] = 12;
  p3[16 + 7] = 13;
  return {key(1), p1, p1, p3, key(3)};
}

TAviLayout Rle8Layout() {
  TAviLayout layout;
  layout.Format = VideoFormat(8, 4, 8, BI_RLE8, Palette(16), 16);
  layout.Frames = Rle8Frames();
  layout.Keys = {true, false, false, false, true};
  return layout;
}

TEST(AviRunLength, DeltaFramesBuildOnTheFrameBeforeInAnyOrderOfAccess) {
  const std::vector<Bytes> pictures = Rle8Pictures();
  const std::vector<std::vector<LONG>> orders = {{0, 1, 2, 3, 4}, {3, 1, 4, 0, 2}, {4, 3, 2, 1, 0}};
  ztest::TTempFolder folder;
  TVideo video(WriteFile(folder, "rle8.avi", BuildAvi(Rle8Layout())));
  ASSERT_NE(video.Frames, nullptr);
  for (const auto& order : orders)
    for (LONG p : order) {
      const void* packed = AVIStreamGetFrame(video.Frames, p);
      ASSERT_NE(packed, nullptr) << p;
      const TFrame f = Take(packed);
      EXPECT_EQ(f.Header.biCompression, BI_RGB);
      EXPECT_EQ(f.Header.biBitCount, 8);
      EXPECT_EQ(f.Table.size(), 1024u);
      EXPECT_EQ(f.Bits, pictures[p]) << "frame " << p;
    }
}

TEST(AviRunLength, FileLayoutsReadTheSame) {
  struct TLayout {
    const char* Name;
    void (*Apply)(TAviLayout&);
  };
  const TLayout layouts[] = {
      {"plain", [](TAviLayout&) {}},
      {"no index", [](TAviLayout& s) { s.Index = false; }},
      {"index from the file's start", [](TAviLayout& s) { s.AbsoluteIndex = true; }},
      {"JUNK chunks", [](TAviLayout& s) { s.Junk = true; }},
      {"rec lists", [](TAviLayout& s) { s.RecLists = true; }},
      {"uncompressed chunk ids", [](TAviLayout& s) { s.FrameId = "00db"; }},
      {"audio stream first", [](TAviLayout& s) { s.AudioFirst = true; }},
      {"short stream header", [](TAviLayout& s) { s.ShortStreamHeader = true; }},
      {"OpenDML lists of two frames", [](TAviLayout& s) { s.OpenDml = 2; }},
      {"OpenDML lists without idx1", [](TAviLayout& s) {
         s.OpenDml = 3;
         s.Index = false;
       }},
  };
  const std::vector<Bytes> pictures = Rle8Pictures();
  ztest::TTempFolder folder;
  for (const TLayout& l : layouts) {
    SCOPED_TRACE(l.Name);
    TAviLayout layout = Rle8Layout();
    l.Apply(layout);
    TVideo video(WriteFile(folder, "layout.avi", BuildAvi(layout)));
    ASSERT_EQ(video.Result, AVIERR_OK);
    ASSERT_NE(video.Frames, nullptr);
    EXPECT_EQ(video.Info().dwLength, 5u);
    for (LONG p : {4, 1, 2, 3, 0}) {
      const void* packed = AVIStreamGetFrame(video.Frames, p);
      ASSERT_NE(packed, nullptr) << p;
      EXPECT_EQ(Take(packed).Bits, pictures[p]) << "frame " << p;
    }
  }
}

TEST(AviRunLength, RunLength4NibblesAndDeltas) {
  TAviLayout layout;
  layout.Format = VideoFormat(6, 2, 4, BI_RLE4, Palette(16));
  layout.Frames = {{6, 0x12, 0, 0, 0, 4, 0x34, 0x56, 2, 0x77, 0, 1}, {0, 2, 1, 1, 2, 0x99, 0, 1}};
  layout.Keys = {true, false};
  ztest::TTempFolder folder;
  TVideo video(WriteFile(folder, "rle4.avi", BuildAvi(layout)));
  ASSERT_NE(video.Frames, nullptr);
  const Bytes pictures[] = {{0x12, 0x12, 0x12, 0, 0x34, 0x56, 0x77, 0},
                            {0x12, 0x12, 0x12, 0, 0x39, 0x96, 0x77, 0}};
  for (LONG p : {0, 1}) {
    const void* packed = AVIStreamGetFrame(video.Frames, p);
    ASSERT_NE(packed, nullptr);
    const TFrame f = Take(packed);
    EXPECT_EQ(f.Header.biBitCount, 4);
    EXPECT_EQ(f.Table.size(), 64u);
    EXPECT_EQ(f.Bits, pictures[p]) << "frame " << p;
  }
}

// The peer keeps no picture between 4-bit delta frames, so only 8-bit
// frames are compared.
// A frame reader holds its pictures within the memory there was when it
// opened, less the runtime's reserve. Pictures of frames passed are let go,
// so eight 1 MB pictures of delta frames from a file of a few hundred bytes
// never pile up: the last frame comes within 3 MB. A picture and its packed
// copy do not fit in 1.5 MB; with the memory back they do.
TEST(AviRunLength, HeldPicturesStayWithinTheMemoryThereIs) {
  struct TRestore {
    ~TRestore() { SetReportedAvailableMemory(0); }
  } restore;
  TAviLayout layout;
  layout.Format = VideoFormat(1024, 1024, 8, BI_RLE8, Palette(2), 2);
  layout.Frames.assign(8, Bytes{0, 1});
  layout.Keys.assign(8, false);
  layout.Keys[0] = true;
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "big_rle8.avi", BuildAvi(layout));
  struct TCase {
    uint64_t Available;
    bool Comes;
  };
  for (const TCase c : {TCase{4 << 20, true}, TCase{2 << 20, false}, TCase{0, true}}) {
    SCOPED_TRACE(c.Available);
    SetReportedAvailableMemory(c.Available);
    TVideo video(path);
    ASSERT_NE(video.Frames, nullptr);
    EXPECT_EQ(AVIStreamGetFrame(video.Frames, 0) != nullptr, c.Comes);
    EXPECT_EQ(AVIStreamGetFrame(video.Frames, 7) != nullptr, c.Comes);
  }
}

TEST(AviRunLength, FramesMatchThePeerDecoder) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TAviLayout layout = Rle8Layout();
  layout.Frames.erase(layout.Frames.begin() + 2);  // the peer drops empty chunks
  layout.Keys.erase(layout.Keys.begin() + 2);
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "peer.avi", BuildAvi(layout));
  TVideo video(path);
  ASSERT_NE(video.Frames, nullptr);
  Bytes ours;
  for (LONG p = 0; p < static_cast<LONG>(layout.Frames.size()); ++p) {
    const void* packed = AVIStreamGetFrame(video.Frames, p);
    ASSERT_NE(packed, nullptr);
    const Bytes bgr = ToBgr(packed);
    ours.insert(ours.end(), bgr.begin(), bgr.end());
  }
  EXPECT_EQ(ours, PeerDecode(path));
}

// --- Stream information and format ---

TEST(AviStreams, InformationFormatAndStreamChoice) {
  TAviLayout layout = Rle8Layout();
  layout.AudioFirst = true;
  layout.Scale = 1;
  layout.Rate = 15;
  layout.Start = 2;
  layout.Handler = mmioFOURCC('m', 'r', 'l', 'e');
  layout.Name = "Clip of the day";
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "info.avi", BuildAvi(layout));
  TVideo video(path);
  ASSERT_EQ(video.Result, AVIERR_OK);

  const AVISTREAMINFOA info = video.Info();
  EXPECT_EQ(info.fccType, streamtypeVIDEO);
  EXPECT_EQ(info.fccHandler, layout.Handler);
  EXPECT_EQ(info.dwScale, 1u);
  EXPECT_EQ(info.dwRate, 15u);
  EXPECT_EQ(info.dwStart, 2u);
  EXPECT_EQ(info.dwLength, 5u);
  EXPECT_EQ(info.dwQuality, 0xFFFFFFFFu);
  EXPECT_EQ(info.rcFrame, Rect(0, 0, 8, 4));  // none in the file: the format's size
  EXPECT_STREQ(info.szName, "Clip of the day");
  // Positions count from the stream's start.
  EXPECT_EQ(AVIStreamGetFrame(video.Frames, 1), nullptr);
  ASSERT_NE(AVIStreamGetFrame(video.Frames, 2), nullptr);
  EXPECT_EQ(Take(AVIStreamGetFrame(video.Frames, 6)).Bits, Rle8Pictures()[4]);
  EXPECT_EQ(AVIStreamGetFrame(video.Frames, 7), nullptr);

  LONG size = 0;
  ASSERT_EQ(AVIStreamReadFormat(video.Stream, 0, nullptr, &size), AVIERR_OK);
  ASSERT_EQ(size, static_cast<LONG>(layout.Format.size()));
  Bytes format(size);
  ASSERT_EQ(AVIStreamReadFormat(video.Stream, 0, format.data(), &size), AVIERR_OK);
  EXPECT_EQ(format, layout.Format);
  LONG part = 10;
  Bytes head(10);
  EXPECT_EQ(AVIStreamReadFormat(video.Stream, 0, head.data(), &part), AVIERR_OK);
  EXPECT_EQ(part, 10);

  // A short information record gets only what fits.
  AVISTREAMINFOA shortInfo{};
  EXPECT_EQ(AVIStreamInfo(video.Stream, &shortInfo, 8), AVIERR_OK);
  EXPECT_EQ(shortInfo.fccHandler, layout.Handler);
  EXPECT_EQ(shortInfo.dwScale, 0u);

  PAVISTREAM other = nullptr;
  EXPECT_EQ(AVIFileGetStream(video.File, &other, streamtypeVIDEO, 1), AVIERR_NODATA);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(AVIFileGetStream(video.File, &other, 0, 0), AVIERR_OK);
  AVISTREAMINFOA audio{};
  AVIStreamInfo(other, &audio, sizeof audio);
  EXPECT_EQ(audio.fccType, streamtypeAUDIO);
  EXPECT_EQ(AVIStreamGetFrameOpen(other, nullptr), nullptr);  // no video in it
  EXPECT_EQ(AVIStreamRelease(other), 0u);
}

TEST(AviStreams, FileFrameRectangleAndZeroRateAreKept) {
  TAviLayout layout = Rle8Layout();
  layout.Rate = 0;
  layout.Scale = 250;
  layout.Frame[2] = 6;
  layout.Frame[3] = 3;
  ztest::TTempFolder folder;
  TVideo video(WriteFile(folder, "rate0.avi", BuildAvi(layout)));
  ASSERT_EQ(video.Result, AVIERR_OK);
  const AVISTREAMINFOA info = video.Info();
  EXPECT_EQ(info.dwRate, 0u);
  EXPECT_EQ(info.dwScale, 250u);
  EXPECT_EQ(info.rcFrame, Rect(0, 0, 6, 3));
  EXPECT_NE(AVIStreamGetFrame(video.Frames, 0), nullptr);
}

// --- Damaged and hostile files ---

size_t Find(const Bytes& data, const char* code) {
  for (size_t i = 0; i + 4 <= data.size(); ++i)
    if (std::memcmp(data.data() + i, code, 4) == 0) return i;
  ADD_FAILURE() << code << " not found";
  return 0;
}

void Put32(Bytes& data, size_t at, uint32_t value) { std::memcpy(data.data() + at, &value, 4); }

Bytes WithFormat(const Bytes& format) {
  TAviLayout layout = Rle8Layout();
  layout.Format = format;
  return BuildAvi(layout);
}

Bytes ManyStreams(int count) {
  TRiffWriter w;
  const size_t riff = w.Begin("RIFF", "AVI ");
  const size_t hdrl = w.Begin("LIST", "hdrl");
  for (int i = 0; i < count; ++i) {
    const size_t strl = w.Begin("LIST", "strl");
    Bytes strh(56, 0);
    std::memcpy(strh.data(), "auds", 4);
    w.Chunk("strh", strh);
    w.End(strl);
  }
  w.End(hdrl);
  w.End(w.Begin("LIST", "movi"));
  w.End(riff);
  return w.Data;
}

TEST(AviDamaged, UnsoundFilesAreRefusedAndLeaveNothingOpen) {
  const Bytes good = BuildAvi(Rle8Layout());
  struct TCase {
    const char* Name;
    Bytes Data;
    HRESULT Expected;
  };
  std::vector<TCase> cases;
  auto mutate = [&](const char* name, auto change) {
    Bytes b = good;
    change(b);
    cases.push_back({name, b, AVIERR_BADFORMAT});
  };
  mutate("truncated file", [](Bytes& b) { b.resize(b.size() - 10); });
  mutate("cut inside the movie list", [&](Bytes& b) { b.resize(Find(b, "movi") + 30); });
  mutate("RIFF size past the file", [](Bytes& b) { Put32(b, 4, static_cast<uint32_t>(b.size())); });
  mutate("format size past its list", [](Bytes& b) { Put32(b, Find(b, "strf") + 4, 0x7FFFFFF0); });
  mutate("stream header too short", [](Bytes& b) {
    // Shrinks strh to 20 bytes, the rest turning into a JUNK chunk.
    const size_t at = Find(b, "strh");
    Put32(b, at + 4, 20);
    std::memcpy(b.data() + at + 28, "JUNK", 4);
    Put32(b, at + 32, 56 - 28);
  });
  mutate("index entry outside the movie list",
         [](Bytes& b) { Put32(b, Find(b, "idx1") + 16, 0x00100000); });
  mutate("index entry naming no frame", [](Bytes& b) {
    const size_t at = Find(b, "idx1") + 16;
    uint32_t offset;
    std::memcpy(&offset, b.data() + at, 4);
    Put32(b, at, offset + 2);
  });
  mutate("no movie list", [](Bytes& b) { std::memcpy(b.data() + Find(b, "movi"), "movx", 4); });
  mutate("not an AVI form", [](Bytes& b) { std::memcpy(b.data() + 8, "WAVE", 4); });
  mutate("list with a size below its type",
         [](Bytes& b) { Put32(b, Find(b, "hdrl") - 4, 2); });
  cases.push_back({"huge format", WithFormat(VideoFormat(8, 4, 8, BI_RLE8, Bytes(70000, 0))),
                   AVIERR_BADFORMAT});
  cases.push_back({"huge width", WithFormat(VideoFormat(100000, 4, 8, BI_RLE8, Palette(16))),
                   AVIERR_BADFORMAT});
  cases.push_back({"huge area", WithFormat(VideoFormat(16384, 16384, 8, BI_RLE8, Palette(16))),
                   AVIERR_BADFORMAT});
  cases.push_back({"zero width", WithFormat(VideoFormat(0, 4, 8, BI_RLE8, Palette(16))),
                   AVIERR_BADFORMAT});
  cases.push_back({"format shorter than its header", WithFormat(Bytes(20, 0)), AVIERR_BADFORMAT});
  cases.push_back({"top-down run lengths", WithFormat(VideoFormat(8, -4, 8, BI_RLE8, Palette(16))),
                   AVIERR_BADFORMAT});
  cases.push_back({"odd depth", WithFormat(VideoFormat(8, 4, 7, BI_RGB)), AVIERR_BADFORMAT});
  cases.push_back({"fields without masks", WithFormat(VideoFormat(8, 4, 16, BI_BITFIELDS)),
                   AVIERR_BADFORMAT});
  cases.push_back({"101 streams", ManyStreams(101), AVIERR_BADFORMAT});
  cases.push_back({"empty file", {}, AVIERR_BADFORMAT});

  const size_t before = LiveBefore();
  ztest::TTempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpen(&file, WriteFile(folder, "bad.avi", c.Data).c_str(), OF_READ, nullptr),
              c.Expected);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(AviLiveHandles(), before);
  }
  PAVIFILE file = nullptr;
  EXPECT_EQ(AVIFileOpen(&file, (folder / "missing.avi").c_str(), OF_READ, nullptr),
            AVIERR_FILEOPEN);
  EXPECT_EQ(AVIFileOpen(&file, WriteFile(folder, "ok.avi", good).c_str(), OF_WRITE, nullptr),
            AVIERR_READONLY);
  EXPECT_EQ(AVIFileOpen(&file, WriteFile(folder, "ok.avi", ManyStreams(100)).c_str(), OF_READ, nullptr),
            AVIERR_OK);
  EXPECT_EQ(AVIFileRelease(file), 0u);
  EXPECT_EQ(AviLiveHandles(), before);
}

// A source that counts the bytes the parser reads.
class TCountingSource : public TAviSource {
 public:
  explicit TCountingSource(const Bytes& data) : FInner(data) {}
  uint64_t Size() const override { return FInner.Size(); }
  void Read(uint64_t offset, void* buffer, size_t count) override {
    BytesRead += count;
    FInner.Read(offset, buffer, count);
  }
  uint64_t BytesRead = 0;

 private:
  TAviMemorySource FInner;
};

// Index reading is bounded by the file: a standard index that the super
// index names thousands of times is read once, and standard indexes that
// overlap one another past the file's size are damage.
TEST(AviDamaged, IndexWorkIsBoundedByTheFile) {
  TAviLayout layout = Rle8Layout();
  layout.OpenDml = 2;
  layout.Index = false;
  layout.Keys = {true, false, true, false, false};
  layout.SuperIndexRepeats = 4000;
  const Bytes data = BuildAvi(layout);
  TCountingSource source(data);
  const TAviContents contents = ParseAvi(source);
  EXPECT_LE(source.BytesRead, 2 * data.size());
  ASSERT_EQ(contents.Streams.size(), 1u);
  std::vector<bool> keys;
  for (const TAviChunk& f : contents.Streams[0].Frames) keys.push_back(f.KeyFrame);
  EXPECT_EQ(keys, layout.Keys);

  // Entries naming chunks that start 8 bytes apart inside one JUNK chunk
  // and all end at its end: each a chunk of the file, together far more.
  layout.SuperIndexRepeats = 40;
  Bytes overlapping = BuildAvi(layout);
  constexpr uint32_t kFakes = 120;
  TRiffWriter junk;
  const size_t junkData = overlapping.size() + 8;
  for (uint32_t k = 0; k < kFakes; ++k) {
    junk.Code("ix00");
    junk.U32((kFakes - k - 1) * 8);
  }
  TRiffWriter tail;
  tail.Chunk("JUNK", junk.Data);
  overlapping.insert(overlapping.end(), tail.Data.begin(), tail.Data.end());
  const size_t super = Find(overlapping, "indx") + 8 + 24;
  for (uint32_t k = 0; k < kFakes; ++k) {
    const uint64_t at = junkData + size_t(k) * 8;
    std::memcpy(overlapping.data() + super + k * 16, &at, 8);
  }
  TAviMemorySource damaged(overlapping);
  EXPECT_THROW(ParseAvi(damaged), EAviError);
}

TEST(AviDamaged, ColourCountIsCutToTheTablePresent) {
  ztest::TTempFolder folder;
  TVideo video(WriteFile(folder, "colours.avi",
                            WithFormat(VideoFormat(8, 4, 8, BI_RLE8, Palette(16), 5000))));
  ASSERT_EQ(video.Result, AVIERR_OK);
  BITMAPINFOHEADER h{};
  LONG size = sizeof h;
  ASSERT_EQ(AVIStreamReadFormat(video.Stream, 0, &h, &size), AVIERR_OK);
  EXPECT_EQ(h.biClrUsed, 16u);
}

TEST(AviDamaged, BadFramesFailAloneAndLaterFramesStillCome) {
  TAviLayout raw;
  raw.Format = VideoFormat(4, 4, 24, BI_RGB);
  raw.Frames = {Pattern(48, 1), Pattern(20, 2), Pattern(48, 3)};
  TAviLayout rle = Rle8Layout();
  rle.Frames[3] = {0, 2, 7, 3, 4, 1, 0, 1};  // a run past the row's end
  TAviLayout rleShort = Rle8Layout();
  rleShort.Frames[0].resize(20);  // stops before the picture is complete
  rleShort.Frames.resize(1);
  struct TCase {
    const char* Name;
    TAviLayout Layout;
    std::vector<bool> Decodes;
  };
  const TCase cases[] = {{"uncompressed frame too short", raw, {true, false, true}},
                         {"run past the row", rle, {true, true, true, false, true}},
                         {"run-length data cut short", rleShort, {false}}};
  ztest::TTempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVideo video(WriteFile(folder, "frames.avi", BuildAvi(c.Layout)));
    ASSERT_NE(video.Frames, nullptr);
    for (size_t p = 0; p < c.Decodes.size(); ++p)
      EXPECT_EQ(AVIStreamGetFrame(video.Frames, static_cast<LONG>(p)) != nullptr, c.Decodes[p])
          << "frame " << p;
    EXPECT_EQ(AVIStreamGetFrame(video.Frames, -1), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(video.Frames, static_cast<LONG>(c.Decodes.size())), nullptr);
  }
}

// --- Handles ---

TEST(AviHandles, ForeignAndStaleHandlesAreRefused) {
  const size_t before = LiveBefore();
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "h.avi", BuildAvi(Rle8Layout()));
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
  PGETFRAME frames = AVIStreamGetFrameOpen(stream, AVIGETFRAMEF_BESTDISPLAYFMT);
  ASSERT_NE(frames, nullptr);
  BITMAPINFOHEADER wanted{sizeof wanted, 8, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(AVIStreamGetFrameOpen(stream, &wanted), nullptr);

  // A handle of one kind where another is expected.
  AVISTREAMINFOA info;
  EXPECT_EQ(AVIStreamInfo(reinterpret_cast<PAVISTREAM>(file), &info, sizeof info),
            AVIERR_BADHANDLE);
  EXPECT_EQ(AVIStreamGetFrame(reinterpret_cast<PGETFRAME>(stream), 0), nullptr);
  PAVISTREAM none = nullptr;
  EXPECT_EQ(AVIFileGetStream(reinterpret_cast<PAVIFILE>(frames), &none, 0, 0), AVIERR_BADHANDLE);
  EXPECT_EQ(AVIStreamGetFrameClose(nullptr), AVIERR_BADHANDLE);

  // The file and the stream go first; the reader keeps what it needs.
  EXPECT_EQ(AVIFileRelease(file), 0u);
  EXPECT_EQ(AVIFileRelease(file), 0u);
  EXPECT_EQ(AVIStreamRelease(stream), 0u);
  const void* packed = AVIStreamGetFrame(frames, 3);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(Take(packed).Bits, Rle8Pictures()[3]);
  EXPECT_EQ(AVIStreamGetFrameClose(frames), AVIERR_OK);
  EXPECT_EQ(AVIStreamGetFrameClose(frames), AVIERR_BADHANDLE);
  EXPECT_EQ(AviLiveHandles(), before);
}

// Readers on several threads: each thread its own file handle, and its own
// stream and reader on one shared file handle; plus one reader shared by
// all, whose frames stay valid only until its next call, so its callers
// take turns.
TEST(ThreadsAvi, FramesReadOnSeveralThreadsAtOnce) {
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "threads.avi", BuildAvi(Rle8Layout()));
  const std::vector<Bytes> pictures = Rle8Pictures();
  TVideo shared(path);
  ASSERT_NE(shared.Frames, nullptr);
  std::mutex sharedLock;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      TVideo own(path);
      PAVISTREAM stream = nullptr;
      AVIFileGetStream(shared.File, &stream, streamtypeVIDEO, 0);
      PGETFRAME onShared = AVIStreamGetFrameOpen(stream, nullptr);
      for (int round = 0; round < 20; ++round)
        for (LONG p = 0; p < 5; ++p) {
          const LONG q = (p + t + round) % 5;
          for (PGETFRAME reader : {own.Frames, onShared}) {
            const void* packed = AVIStreamGetFrame(reader, q);
            if (!packed || Take(packed).Bits != pictures[q]) ++wrong;
          }
          std::lock_guard<std::mutex> guard(sharedLock);
          const void* packed = AVIStreamGetFrame(shared.Frames, q);
          if (!packed || Take(packed).Bits != pictures[q]) ++wrong;
        }
      AVIStreamGetFrameClose(onShared);
      AVIStreamRelease(stream);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// --- Compressed video ---

constexpr int kWidth = 64, kHeight = 48, kFrames = 6;

// Smooth moving pictures, top-down blue-green-red triples.
Bytes SourceFrames(int frames = kFrames) {
  Bytes b;
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        b.push_back(static_cast<uint8_t>(x * 3 + f * 8));
        b.push_back(static_cast<uint8_t>(y * 4 + 20));
        b.push_back(static_cast<uint8_t>((x + y) * 2 + f * 5));
      }
  return b;
}

TEST(AviCompressed, FramesDecodeThroughTheCodecLibrary) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  struct TCase {
    const char* Name;
    std::vector<std::string> Codec;
    double MinPsnr;  // against the source pictures; 99 means exact, 0 another
                     // colour space (then exactly as the peer decodes it)
  };
  const TCase cases[] = {
      {"motion JPEG", {"-c:v", "mjpeg", "-q:v", "2"}, 30},
      {"MPEG-4 part 2 with predicted frames", {"-c:v", "mpeg4", "-q:v", "2", "-g", "3"}, 30},
      {"lossless", {"-c:v", "huffyuv", "-pix_fmt", "rgb24"}, 99},
      {"lossless screen capture", {"-c:v", "zmbv", "-pix_fmt", "bgr0"}, 99},
      {"grey levels", {"-c:v", "rawvideo", "-pix_fmt", "gray"}, 0},
  };
  ztest::TTempFolder folder;
  const Bytes source = SourceFrames();
  const std::string raw = WriteFile(folder, "source.bgr", source);
  const size_t frameBytes = kWidth * kHeight * 3;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (folder / "coded.avi");
    std::vector<std::string> args = {"ffmpeg", "-v",  "error", "-y",  "-f", "rawvideo", "-pix_fmt",
                                     "bgr24",  "-s",  "64x48", "-r",  "10", "-i",       raw};
    args.insert(args.end(), c.Codec.begin(), c.Codec.end());
    args.push_back(path);
    ASSERT_EQ(ztest::RunProgram(args).Status, 0);
    const Bytes peer = PeerDecode(path);
    ASSERT_EQ(peer.size(), source.size());

    TVideo video(path);
    ASSERT_EQ(video.Result, AVIERR_OK);
    ASSERT_NE(video.Frames, nullptr);
    EXPECT_EQ(video.Info().dwLength, static_cast<DWORD>(kFrames));
    // In order, then backwards across the predicted frames.
    for (LONG p : {0, 1, 2, 3, 4, 5, 4, 2, 1}) {
      SCOPED_TRACE(p);
      const void* packed = AVIStreamGetFrame(video.Frames, p);
      ASSERT_NE(packed, nullptr);
      const TFrame f = Take(packed);
      EXPECT_EQ(f.Header.biBitCount, 24);
      EXPECT_EQ(f.Header.biWidth, kWidth);
      EXPECT_EQ(f.Header.biHeight, kHeight);
      EXPECT_TRUE(f.Table.empty());
      const Bytes ours = ToBgr(packed);
      const Bytes src(source.begin() + p * frameBytes, source.begin() + (p + 1) * frameBytes);
      const Bytes theirs(peer.begin() + p * frameBytes, peer.begin() + (p + 1) * frameBytes);
      EXPECT_GE(Psnr(ours, src), c.MinPsnr);
      EXPECT_GE(Psnr(ours, theirs), c.MinPsnr == 99 || c.MinPsnr == 0 ? 99 : 40);
    }
  }
}

// Pictures held back and reordered (B-frames) come for the frame asked
// for, whichever frame a reader starts at and in whatever order it goes,
// the last ones included.
TEST(AviCompressed, ReorderedFramesComeForThePositionAskedInAnyOrder) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ztest::TTempFolder folder;
  constexpr int kCount = 24;
  const Bytes source = SourceFrames(kCount);
  const std::string raw = WriteFile(folder, "source.bgr", source);
  const std::string path = (folder / "bframes.avi");
  ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24",
                               "-s", "64x48", "-r", "10", "-i", raw, "-c:v", "mpeg4", "-q:v", "2",
                               "-bf", "2", "-g", "5", path})
                .Status,
            0);
  const Bytes peer = PeerDecode(path);
  const size_t frameBytes = kWidth * kHeight * 3;
  ASSERT_EQ(peer.size(), source.size());
  // The peer's frame closest to ours must be the one asked for (the pixel
  // conversions differ a little; neighbouring frames differ much more).
  auto check = [&](const void* packed, LONG p) {
    ASSERT_NE(packed, nullptr) << p;
    const Bytes ours = ToBgr(packed);
    LONG closest = -1;
    double best = 0;
    for (LONG q = 0; q < kCount; ++q) {
      const double psnr =
          Psnr(ours, Bytes(peer.begin() + q * frameBytes, peer.begin() + (q + 1) * frameBytes));
      if (psnr > best) {
        best = psnr;
        closest = q;
      }
    }
    EXPECT_EQ(closest, p);
    EXPECT_GE(best, 30) << p;
  };
  std::vector<LONG> order;
  for (LONG p = 0; p < kCount; ++p) order.push_back(p);
  uint32_t seed = 3;
  for (size_t i = order.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[seed % i]);
  }
  // A fresh reader for each frame, then one reader for all of them.
  for (LONG p : order) {
    TVideo video(path);
    ASSERT_NE(video.Frames, nullptr);
    check(AVIStreamGetFrame(video.Frames, p), p);
  }
  TVideo video(path);
  ASSERT_NE(video.Frames, nullptr);
  for (LONG p : order) check(AVIStreamGetFrame(video.Frames, p), p);
}

// --- Every clip ffmpeg writes ---

// A clip for ffmpeg to write: an encoder in a pixel format ("" where the
// encoder names none), at a size.
struct TPeerClip {
  std::string Encoder, Format;
  std::vector<std::string> Options;
  bool Raw = false;       // uncompressed video
  bool Converts = true;   // ffmpeg's conversion gives the format
  int Width = 0, Height = 0;
  std::string Path;
  std::string Name() const {
    std::string name = Encoder + (Format.empty() ? "" : " " + Format);
    for (const std::string& o : Options) name += " " + o;
    return name;
  }
};

decltype(&::av_codec_iterate) PeerCodecIterate = nullptr;
decltype(&::av_codec_is_encoder) PeerIsEncoder = nullptr;
decltype(&::av_get_pix_fmt_name) PeerFormatName = nullptr;
decltype(&::sws_isSupportedOutput) PeerConversionGives = nullptr;
decltype(&::sws_isSupportedEndiannessConversion) PeerConversionSwaps = nullptr;

// A clip of every video encoder of the codec library ffmpeg runs on (its
// own list, read where it stands, as "ffmpeg -encoders" and "ffmpeg -h
// encoder=X" print it) in every pixel format it takes. Hardware encoders,
// which need a device, are left out.
std::vector<TPeerClip> PeerEncoderClips() {
  const std::string feature = "the tests' list of encoders";
  static TNeverDestroyed<TSystemLibrary> codec(
      feature, "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      TSystemLibrary::TFunctions{TSystemLibrary::Function("av_codec_iterate", PeerCodecIterate),
                                 TSystemLibrary::Function("av_codec_is_encoder", PeerIsEncoder)});
  static TNeverDestroyed<TSystemLibrary> util(
      feature, "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
      TSystemLibrary::TFunctions{TSystemLibrary::Function("av_get_pix_fmt_name", PeerFormatName)});
  static TNeverDestroyed<TSystemLibrary> scale(
      feature, "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
      TSystemLibrary::TFunctions{
          TSystemLibrary::Function("sws_isSupportedOutput", PeerConversionGives),
          TSystemLibrary::Function("sws_isSupportedEndiannessConversion", PeerConversionSwaps)});
  std::vector<TPeerClip> clips;
  if (!codec->Load() || !util->Load() || !scale->Load()) return clips;
  void* at = nullptr;
  while (const AVCodec* c = PeerCodecIterate(&at)) {
    if (!PeerIsEncoder(c) || c->type != AVMEDIA_TYPE_VIDEO ||
        (c->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) != 0)
      continue;
    TPeerClip clip;
    clip.Encoder = c->name;
    clip.Raw = c->id == AV_CODEC_ID_RAWVIDEO;
    if (!c->pix_fmts) clips.push_back(clip);
    for (const AVPixelFormat* f = c->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
      clip.Format = PeerFormatName(*f);
      // As ffmpeg's scaler offers its outputs.
      clip.Converts =
          PeerConversionGives(*f) || *f == AV_PIX_FMT_PAL8 || PeerConversionSwaps(*f);
      clips.push_back(clip);
    }
  }
  return clips;
}

// Three frames, top-down blue-green-red: one picture twice (still), then
// it moving, with smooth shades and sharp coloured edges.
Bytes StillThenMoving(int width, int height) {
  Bytes b;
  for (const int f : {0, 0, 1})
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool square = (x - 8 * f) / 12 % 2 == 0 && y / 12 % 2 == 0 && x >= 8 * f;
        b.push_back(square ? 230 : static_cast<uint8_t>(x * 255 / width));
        b.push_back(square ? 40 : static_cast<uint8_t>(y * 255 / height));
        b.push_back(static_cast<uint8_t>(square ? 20 : (x + y + 16 * f) % 256));
      }
  return b;
}

// Encoders slow at their defaults are asked for speed, and VC-2's for a
// rate of bits of some kilobytes a frame rather than some hundreds: the
// clips test the reading, not the coding.
std::vector<std::string> SpeedOptions(const std::string& encoder) {
  if (encoder == "libaom-av1") return {"-cpu-used", "8"};
  if (encoder == "librav1e") return {"-speed", "10"};
  if (encoder == "libx265") return {"-preset", "ultrafast"};
  if (encoder == "vc2") return {"-b:v", "1M"};
  return {};
}

// Writes the clips (all of one size) from Source in one run of ffmpeg and
// returns those it could not write. A run stops at the first clip that
// fails: where ffmpeg names its encoder (or the clip, hence its encoder),
// the other encoders' clips run again, and that encoder's on their own;
// where it names none, the clips run again by halves.
std::vector<TPeerClip> WritePeerClips(const std::vector<TPeerClip>& clips,
                                      const std::string& source) {
  if (clips.empty()) return {};
  std::vector<std::string> args = {
      "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
      std::to_string(clips[0].Width) + "x" + std::to_string(clips[0].Height), "-r", "25", "-i",
      source};
  for (const TPeerClip& c : clips) {
    args.insert(args.end(), {"-c:v", c.Encoder});
    if (!c.Format.empty()) args.insert(args.end(), {"-pix_fmt", c.Format});
    const std::vector<std::string> speed = SpeedOptions(c.Encoder);
    args.insert(args.end(), speed.begin(), speed.end());
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.insert(args.end(), {"-strict", "experimental", c.Path});
  }
  const ztest::TRun run = ztest::RunProgram(args, ztest::ptOne, true);
  if (run.Status == 0) return {};
  std::smatch found;
  static const std::regex kOutput("output (?:stream |file #)(\\d+)");
  size_t failing = clips.size();
  if (std::regex_search(run.Output, found, kOutput)) failing = std::stoul(found[1]);
  std::string encoder = failing < clips.size() ? clips[failing].Encoder : "";
  for (const TPeerClip& c : clips)
    if (encoder.empty() && run.Output.find("[" + c.Encoder + " @ ") != std::string::npos)
      encoder = c.Encoder;
  std::vector<TPeerClip> its, others;
  for (const TPeerClip& c : clips) (c.Encoder == encoder ? its : others).push_back(c);
  std::vector<TPeerClip> failed;
  const auto write = [&](const std::vector<TPeerClip>& some) {
    const std::vector<TPeerClip> lost = WritePeerClips(some, source);
    failed.insert(failed.end(), lost.begin(), lost.end());
  };
  if (!others.empty() && !its.empty()) {
    write(others);
    write(its);
  } else if (failing < clips.size()) {
    failed.push_back(clips[failing]);
    others = clips;
    others.erase(others.begin() + std::ptrdiff_t(failing));
    write(others);
  } else if (clips.size() == 1) {
    failed = clips;
  } else {
    const auto half = clips.begin() + std::ptrdiff_t(clips.size() / 2);
    write({clips.begin(), half});
    write({half, clips.end()});
  }
  return failed;
}

// ffmpeg's pictures of each clip (one thread each, so that every decoder
// gives the same pictures every time), as top-down blue-green-red triples:
// each picture its decoder gives, none for a clip it cannot open. The
// clips go in one run of ffmpeg; one that fails the run runs again apart,
// found by the input ffmpeg names, or by halves.
void PeerPictures(const std::vector<TPeerClip>& clips, std::map<std::string, Bytes>& pictures) {
  if (clips.empty()) return;
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
  for (const TPeerClip& c : clips) args.insert(args.end(), {"-threads", "1", "-i", c.Path});
  for (size_t k = 0; k < clips.size(); ++k)
    args.insert(args.end(), {"-map", std::to_string(k) + ":v:0", "-fps_mode", "passthrough", "-f",
                             "rawvideo", "-pix_fmt", "bgr24", clips[k].Path + ".bgr"});
  const ztest::TRun run = ztest::RunProgram(args, ztest::ptOne, true);
  if (run.Status != 0 && clips.size() > 1) {
    std::smatch found;
    static const std::regex kInput("input stream #(\\d+):");
    size_t failing = clips.size();
    if (std::regex_search(run.Output, found, kInput)) failing = std::stoul(found[1]);
    for (size_t k = 0; k < clips.size(); ++k)
      if (run.Output.find(clips[k].Path + ": ") != std::string::npos) failing = k;
    if (failing < clips.size()) {
      std::vector<TPeerClip> others = clips;
      others.erase(others.begin() + std::ptrdiff_t(failing));
      PeerPictures(others, pictures);
      PeerPictures({clips[failing]}, pictures);
    } else {
      const auto half = clips.begin() + std::ptrdiff_t(clips.size() / 2);
      PeerPictures({clips.begin(), half}, pictures);
      PeerPictures({half, clips.end()}, pictures);
    }
    return;
  }
  for (const TPeerClip& c : clips) {
    const std::string got = ztest::ReadFile(c.Path + ".bgr");
    pictures[c.Path] = Bytes(got.begin(), got.end());
  }
}

// The clip's frame chunks, with their sizes; none when the file is no AVI
// file to the parser.
std::vector<TAviChunk> ClipChunks(const std::string& path, DWORD& compression) {
  try {
    TAviFileSource source(path);
    const TAviContents contents = ParseAvi(source);
    for (const TAviStreamData& s : contents.Streams)
      if (s.IsVideo()) {
        compression = s.VideoFormat().Header.biCompression;
        return s.Frames;
      }
  } catch (const std::exception&) {
  }
  return {};
}

// Every video encoder ffmpeg has, in every pixel format it takes, of a
// still picture and of moving ones, written by ffmpeg into AVI files at a
// small size: each clip reads
// as ffmpeg decodes it, each chunk its picture (an empty chunk repeating
// the frame before, as ffmpeg decodes nothing of it), as many frames as
// the stream says; or, where ffmpeg decodes nothing, no frame comes (no
// decoder takes it). Clips ffmpeg cannot write are left out, and so are
// those it writes as uncompressed video from another encoder, having no
// code for that encoder's video in AVI files.
TEST(AviCompressed, EveryClipFfmpegWritesReadsAsFfmpegDecodesIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<TPeerClip> clips = PeerEncoderClips();
  ASSERT_FALSE(clips.empty());
  // UtVideo's code for BT.709 video, which recordings use, and H.265
  // under the code some writers give it.
  TPeerClip bt709;
  bt709.Encoder = "utvideo";
  bt709.Format = "yuv420p";
  bt709.Options = {"-colorspace", "bt709"};
  clips.push_back(bt709);
  TPeerClip hevc;
  hevc.Encoder = "libx265";
  hevc.Format = "yuv420p";
  hevc.Options = {"-tag:v", "HEVC"};
  clips.push_back(hevc);
  ztest::TTempFolder folder;
  // Every encoder at 64 x 48; those that write no clip at that size at
  // 176 x 144, the smallest that H.261 and H.263 take. In runs of 32
  // clips; formats ffmpeg may not convert to on their own.
  std::vector<TPeerClip> written;
  for (const auto& [width, height] : {std::pair{64, 48}, std::pair{176, 144}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string source = WriteFile(folder, size + ".bgr", StillThenMoving(width, height));
    std::vector<std::vector<TPeerClip>> runs(1);
    for (size_t i = 0; i < clips.size(); ++i) {
      clips[i].Width = width;
      clips[i].Height = height;
      clips[i].Path = folder / (size + "-" + std::to_string(i) + ".avi");
      if (!clips[i].Converts) {
        runs.push_back({clips[i]});
        continue;
      }
      if (runs.front().size() == 32) runs.insert(runs.begin(), std::vector<TPeerClip>());
      runs.front().push_back(clips[i]);
    }
    std::set<std::string> lost, writing;
    for (const std::vector<TPeerClip>& run : runs)
      for (const TPeerClip& c : WritePeerClips(run, source)) lost.insert(c.Path);
    std::vector<TPeerClip> failed;
    for (const TPeerClip& c : clips)
      if (lost.count(c.Path) == 0) {
        written.push_back(c);
        writing.insert(c.Encoder);
      } else {
        failed.push_back(c);
      }
    clips.clear();
    for (const TPeerClip& c : failed)
      if (writing.count(c.Encoder) == 0) clips.push_back(c);
  }
  // Those the parser refuses go to ffmpeg apart: it may refuse them too.
  std::vector<TPeerClip> compared, unread;
  std::map<std::string, std::vector<TAviChunk>> chunks;
  for (const TPeerClip& c : written) {
    DWORD compression = BI_RGB;
    chunks[c.Path] = ClipChunks(c.Path, compression);
    if (chunks[c.Path].empty())
      unread.push_back(c);
    else if (c.Raw || compression > BI_BITFIELDS)
      compared.push_back(c);
  }
  std::map<std::string, Bytes> peer;
  for (size_t from = 0; from < compared.size(); from += 64)
    PeerPictures({compared.begin() + std::ptrdiff_t(from),
                  compared.begin() + std::ptrdiff_t(std::min(from + 64, compared.size()))},
                 peer);
  PeerPictures(unread, peer);
  compared.insert(compared.end(), unread.begin(), unread.end());
  std::vector<std::string> problems;
  std::set<std::string> imported;
  for (const TPeerClip& c : compared) {
    const std::string name = c.Name() + " (" + std::to_string(c.Width) + " x " +
                             std::to_string(c.Height) + "): ";
    const auto problem = [&](const std::string& what) { problems.push_back(name + what); };
    const size_t frameBytes = size_t(c.Width) * c.Height * 3;
    const Bytes& theirs = peer.at(c.Path);
    const std::vector<TAviChunk>& stored = chunks.at(c.Path);
    const size_t decoded = size_t(std::count_if(stored.begin(), stored.end(),
                                                [](const TAviChunk& f) { return f.Size > 0; }));
    TVideo video(c.Path);
    const LONG length = video.Frames ? LONG(video.Info().dwLength) : 0;
    if (theirs.size() % frameBytes != 0) {
      problem("ffmpeg's pictures are not whole");
    } else if (theirs.empty()) {
      for (LONG p = 0; p < length; ++p)
        if (AVIStreamGetFrame(video.Frames, p) != nullptr)
          problem("frame " + std::to_string(p) + " comes; ffmpeg decodes none");
    } else if (video.Frames == nullptr) {
      problem("refused; ffmpeg decodes " + std::to_string(theirs.size() / frameBytes) + " frames");
    } else if (theirs.size() / frameBytes != decoded || size_t(length) != stored.size()) {
      problem(std::to_string(length) + " frames of " + std::to_string(decoded) +
              " chunks with data; ffmpeg decodes " + std::to_string(theirs.size() / frameBytes));
    } else {
      Bytes before;
      size_t k = 0;
      for (LONG p = 0; p < length; ++p) {
        const void* packed = AVIStreamGetFrame(video.Frames, p);
        if (!packed) {
          problem("frame " + std::to_string(p) + " does not come");
          break;
        }
        const Bytes ours = ToBgr(packed);
        if (stored[size_t(p)].Size == 0) {
          if (ours != before) problem("frame " + std::to_string(p) + " of no data is another");
          continue;
        }
        const double psnr =
            Psnr(ours, Bytes(theirs.begin() + std::ptrdiff_t(k * frameBytes),
                             theirs.begin() + std::ptrdiff_t((k + 1) * frameBytes)));
        ++k;
        if (psnr < 50)
          problem("frame " + std::to_string(p) + " at " + std::to_string(psnr) + " dB");
        before = ours;
      }
      imported.insert(c.Name());
    }
  }
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems in " << compared.size()
                                << " clips:" << all;
  // Among them the clips of still screenshots and recordings that were
  // refused: PNG in every colour kind, UtVideo with alpha, in 4:4:4 and in
  // BT.709; and H.265.
  for (const char* clip : {"png rgb24", "png pal8", "png gray", "utvideo gbrap",
                           "utvideo yuv444p", "utvideo yuv420p -colorspace bt709",
                           "libx265 yuv420p -tag:v HEVC"})
    EXPECT_EQ(imported.count(clip), 1u) << clip;
}

// A decoder put in the seam's place: a plain picture per chunk, of the
// size it is told.
class TFlatDecoder : public TAviDecoder {
 public:
  TFlatDecoder(int32_t width, int32_t height) : FWidth(width), FHeight(height) {}
  int32_t OutputBitCount() const override { return 24; }
  void Reset() override {}
  void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
    TDibImage picture = MakeDibImage(FWidth, FHeight, 24);
    std::fill(picture.Bits.begin(), picture.Bits.end(), chunk.empty() ? 0 : chunk[0]);
    emit(picture, index);
  }

 private:
  int32_t FWidth, FHeight;
};

// Motion JPEG clips cost one budget of JPEG work, the scans of each chunk
// counted from its markers before the decoder sees it (seeds written by
// fuzz/tools/mjpeg_scan_seeds.py, flat grey frames of 505 scans of one bit
// each): over 4096 x 4096 the first frame is refused; over 960 x 960,
// where each frame alone is within the work of a picture, the second, and
// every frame after it. A refused frame never reaches the decoder.
// Ordinary clips read whole: frames of the JPEG library's progression, and
// ffmpeg's, through the codec library too.
TEST(AviCompressed, MotionJpegClipsCostOneBudgetOfWork) {
  int32_t decoded = 0;
  {
    TAviDecodersGuard counting([&](const TAviVideoFormat& f) {
      class TCounted : public TFlatDecoder {
       public:
        TCounted(int32_t width, int32_t height, int32_t& count)
            : TFlatDecoder(width, height), FCount(count) {}
        void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
          ++FCount;
          TFlatDecoder::Decode(chunk, index, emit);
        }

       private:
        int32_t& FCount;
      };
      return std::make_unique<TCounted>(f.Header.biWidth, std::abs(f.Header.biHeight), decoded);
    });
    struct TCase {
      const char* Seed;
      std::vector<LONG> Order;
      std::vector<bool> Come;
    } cases[] = {
        {"mjpeg_2_frames_of_505_scans_4096_square.avi", {0, 1}, {false, false}},
        {"mjpeg_3_frames_of_505_scans_960_square.avi", {0, 1, 2}, {true, false, false}},
        {"mjpeg_ffmpeg_3_frames.avi", {0, 1, 2, 0}, {true, true, true, true}},
        // Each frame's EXIF thumbnail, a picture of 883 scans over 64 x 64,
        // left out unread.
        {"mjpeg_ffmpeg_3_frames_with_thumbnails_of_883_scans.avi", {0, 1, 2, 0},
         {true, true, true, true}},
        // 883 scans over 4096 x 4096, its frame segment written 64 times.
        {"mjpeg_frame_of_883_scans_its_frame_64_times_4096_square.avi", {0}, {false}},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Seed);
      decoded = 0;
      TVideo video(ztest::TestsFile(std::string("../fuzz/corpus/avi_read/") + c.Seed));
      ASSERT_NE(video.Frames, nullptr);
      int32_t came = 0;
      for (size_t i = 0; i < c.Order.size(); ++i) {
        const bool got = AVIStreamGetFrame(video.Frames, c.Order[i]) != nullptr;
        EXPECT_EQ(got, c.Come[i]) << i;
        came += got ? 1 : 0;
      }
      EXPECT_EQ(decoded, came);
    }
    // Frames of the JPEG library's progression, as cjpeg writes them, read
    // whole however many there are.
    if (ztest::RunProgram({"cjpeg", "-version"}).Status == 0) {
      ztest::TTempFolder folder;
      std::string ppm = "P6\n64 48\n255\n";
      const Bytes pixels = Pattern(64 * 48 * 3, 5);
      ppm.append(pixels.begin(), pixels.end());
      ztest::WriteFile(folder / "frame.ppm", ppm);
      const ztest::TRun jpeg = ztest::RunProgram({"cjpeg", "-progressive", folder / "frame.ppm"});
      ASSERT_EQ(jpeg.Status, 0);
      TAviLayout layout;
      layout.Format = VideoFormat(64, 48, 24, mmioFOURCC('M', 'J', 'P', 'G'));
      layout.Frames.assign(40, Bytes(jpeg.Output.begin(), jpeg.Output.end()));
      decoded = 0;
      TVideo video(WriteFile(folder, "progressive.avi", BuildAvi(layout)));
      ASSERT_NE(video.Frames, nullptr);
      for (LONG p = 0; p < 40; ++p) EXPECT_NE(AVIStreamGetFrame(video.Frames, p), nullptr) << p;
      EXPECT_EQ(decoded, 40);
    }
  }
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TVideo video(ztest::TestsFile("../fuzz/corpus/avi_read/mjpeg_ffmpeg_3_frames.avi"));
  ASSERT_NE(video.Frames, nullptr);
  const Bytes peer = PeerDecode(ztest::TestsFile("../fuzz/corpus/avi_read/mjpeg_ffmpeg_3_frames.avi"));
  ASSERT_EQ(peer.size(), size_t{32 * 24 * 3 * 3});
  for (LONG p = 0; p < 3; ++p) {
    const void* packed = AVIStreamGetFrame(video.Frames, p);
    ASSERT_NE(packed, nullptr) << p;
    const Bytes theirs(peer.begin() + p * 32 * 24 * 3, peer.begin() + (p + 1) * 32 * 24 * 3);
    EXPECT_GE(Psnr(ToBgr(packed), theirs), 40) << p;
  }
}

// The codec is given only the bytes of a motion JPEG chunk its walk
// counted: a picture without what trails it, or without the thumbnail in
// front of it; nothing of a chunk refused.
TEST(AviCompressed, MotionJpegDecodersAreGivenOnlyTheBytesCounted) {
  std::vector<size_t> given;
  TAviDecodersGuard recording([&](const TAviVideoFormat& f) {
    class TRecorded : public TFlatDecoder {
     public:
      TRecorded(int32_t width, int32_t height, std::vector<size_t>& sizes)
          : TFlatDecoder(width, height), FSizes(sizes) {}
      void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
        FSizes.push_back(chunk.size());
        TFlatDecoder::Decode(chunk, index, emit);
      }

     private:
      std::vector<size_t>& FSizes;
    };
    return std::make_unique<TRecorded>(f.Header.biWidth, std::abs(f.Header.biHeight), given);
  });
  const Bytes frame = JpegFrame(0xC2, 64, 64);
  const Bytes scans = Cat({JpegScan({1}, 0, 0, 0, 0), JpegScan({1}, 1, 63, 0, 0)});
  const Bytes picture = Cat({JpegMarker(0xD8), JpegTables(), frame, scans, JpegMarker(0xD9)});
  TAviLayout layout;
  layout.Format = VideoFormat(64, 64, 24, mmioFOURCC('M', 'J', 'P', 'G'));
  layout.Frames = {Cat({picture, Repeat(JpegScan({1}, 1, 63, 0, 0), 200)}),
                   Cat({JpegMarker(0xD8), JpegTables(), frame, frame, scans, JpegMarker(0xD9)}),
                   picture,
                   Cat({JpegMarker(0xD8), ExifSegment(picture),
                        Bytes(picture.begin() + 2, picture.end())})};
  ztest::TTempFolder folder;
  {
    TVideo video(WriteFile(folder, "trailing.avi", BuildAvi(layout)));
    ASSERT_NE(video.Frames, nullptr);
    EXPECT_NE(AVIStreamGetFrame(video.Frames, 0), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(video.Frames, 1), nullptr);
    EXPECT_NE(AVIStreamGetFrame(video.Frames, 2), nullptr);
    EXPECT_NE(AVIStreamGetFrame(video.Frames, 3), nullptr);
  }
  EXPECT_EQ(given, (std::vector<size_t>{picture.size(), picture.size(), picture.size()}));
}

// A camera's motion JPEG: every frame carries an EXIF thumbnail, a JPEG
// picture of its own inside application data. The clip reads as ffmpeg
// decodes it, as many frames, each the picture of the frame without its
// thumbnail.
TEST(AviCompressed, MotionJpegFramesWithThumbnailsReadAsFfmpegDecodesThem) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ztest::TTempFolder folder;
  const std::string raw = WriteFile(folder, "source.bgr", SourceFrames());
  const std::vector<std::string> input = {"ffmpeg", "-v", "error", "-y",  "-f", "rawvideo",
                                          "-pix_fmt", "bgr24", "-s", "64x48", "-r", "10",
                                          "-i",       raw};
  const std::string plain = folder / "plain.avi";
  std::vector<std::string> args = input;
  args.insert(args.end(), {"-c:v", "mjpeg", "-q:v", "2", plain});
  ASSERT_EQ(ztest::RunProgram(args).Status, 0);
  args = input;
  args.insert(args.end(), {"-frames:v", "1", "-vf", "scale=16:12", "-c:v", "mjpeg", "-f",
                           "image2pipe", "-"});
  const ztest::TRun thumbnail = ztest::RunProgram(args);
  ASSERT_EQ(thumbnail.Status, 0);
  const Bytes exif = ExifSegment(Bytes(thumbnail.Output.begin(), thumbnail.Output.end()));

  DWORD compression = 0;
  const std::vector<TAviChunk> chunks = ClipChunks(plain, compression);
  ASSERT_EQ(chunks.size(), size_t{kFrames});
  TAviLayout layout;
  layout.Format = VideoFormat(kWidth, kHeight, 24, mmioFOURCC('M', 'J', 'P', 'G'));
  TAviFileSource source(plain);
  for (const TAviChunk& c : chunks) {
    Bytes chunk(c.Size);
    source.Read(c.Offset, chunk.data(), chunk.size());
    ASSERT_GE(chunk.size(), 2u);
    ASSERT_EQ(chunk[1], 0xD8);
    layout.Frames.push_back(Cat({JpegMarker(0xD8), exif, Bytes(chunk.begin() + 2, chunk.end())}));
  }
  const std::string path = WriteFile(folder, "thumbnails.avi", BuildAvi(layout));
  const Bytes peer = PeerDecode(path);
  const size_t frameBytes = kWidth * kHeight * 3;
  ASSERT_EQ(peer.size(), kFrames * frameBytes);

  TVideo video(path), without(plain);
  ASSERT_NE(video.Frames, nullptr);
  ASSERT_NE(without.Frames, nullptr);
  EXPECT_EQ(video.Info().dwLength, static_cast<DWORD>(kFrames));
  for (LONG p = 0; p < kFrames; ++p) {
    SCOPED_TRACE(p);
    const void* packed = AVIStreamGetFrame(video.Frames, p);
    const void* plainPacked = AVIStreamGetFrame(without.Frames, p);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(plainPacked, nullptr);
    EXPECT_EQ(Take(packed).Bits, Take(plainPacked).Bits);
    const Bytes theirs(peer.begin() + p * frameBytes, peer.begin() + (p + 1) * frameBytes);
    EXPECT_GE(Psnr(ToBgr(packed), theirs), 40);
  }
}

TEST(AviCompressed, TheDecoderSeamCanBeReplaced) {
  TAviLayout layout;
  layout.Format = VideoFormat(4, 2, 24, mmioFOURCC('Z', 'Z', 'Z', 'Z'));
  layout.Frames = {{7, 1}, {9}};
  ztest::TTempFolder folder;
  const std::string path = WriteFile(folder, "seam.avi", BuildAvi(layout));

  {
    DWORD asked = 0;
    int32_t size = 4;
    TAviDecodersGuard seam([&](const TAviVideoFormat& f) {
      asked = f.Header.biCompression;
      return std::make_unique<TFlatDecoder>(size, 2);
    });
    {
      TVideo video(path);
      ASSERT_NE(video.Frames, nullptr);
      EXPECT_EQ(asked, mmioFOURCC('Z', 'Z', 'Z', 'Z'));
      const void* packed = AVIStreamGetFrame(video.Frames, 1);
      ASSERT_NE(packed, nullptr);
      EXPECT_EQ(Take(packed).Bits[0], 9);
    }
    size = 5;  // pictures of another size than the stream's are refused
    {
      TVideo video(path);
      ASSERT_NE(video.Frames, nullptr);
      EXPECT_EQ(AVIStreamGetFrame(video.Frames, 0), nullptr);
    }
    SetAviCompressedDecoders(nullptr);  // no decoder at all
    {
      TVideo video(path);
      EXPECT_EQ(video.Result, AVIERR_OK);
      EXPECT_EQ(video.Frames, nullptr);
    }
  }
  TVideo video(path);  // an unknown code: the codec library takes it neither
  EXPECT_EQ(video.Frames, nullptr);
}

}  // namespace
