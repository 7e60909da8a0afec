// Encoding one frame against giflib in the same run, on the contents an
// LZW coder meets: ImageMagick's fractal plasma reduced to 2, 4, 8, 16, 32,
// 64 and 256 colours, dithered and flat, a frame of noise, and pictures as
// users draw them: a screen (flat windows and bars, lines of text-like
// strokes with softened edges, 64 colours), gradients over 256 colours
// (diagonal, vertical with rows of one index, and radial), and a picture of
// long runs (wide bands and blocks of 16 colours), each at 512 x 512 and
// 2048 x 2048. Few colours dithered make
// many short strings over a small alphabet; flat ones long runs; noise
// strings of one or two pixels over all 256; a screen long runs broken by
// short busy spans; gradients runs that step one index at a time. Our side
// saves a document of the frame, giflib's writes the same screen, table and
// frame, both into memory in this process, in turn in one loop
// (TimeInTurn), each timed by the processor time it takes, so a busy
// machine's waits count on neither side. Before timing, the frame's image
// data in our file must be giflib's byte for byte. At the end each content
// prints our speed as a ratio to giflib's (the smallest and the median over
// the iterations).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/bench_support.h"
#include "bench/gif_bytes.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"
#include "testing/giflib/giflib_reference.h"

namespace {

using namespace gif;
using Bytes = std::vector<uint8_t>;
using bench::ConvertProgram;
using bench::RunProgram;
using bench::TempFolder;

constexpr int Sizes[] = {512, 2048};
constexpr int ColorCounts[] = {2, 4, 8, 16, 32, 64, 256};

// One frame to code: its name, size, colour table and raster.
struct TContent {
  std::string Name;
  int Size = 0;
  std::vector<TGIFColor> Colors;  // 2^Bits entries
  int Bits = 0;
  Bytes Raster;
};

std::vector<TContent>& Contents() {
  static std::vector<TContent> All;
  return All;
}

// The image data of the first frame of a GIF file: from the minimum code
// size to the terminator.
Bytes FirstImageData(const Bytes& File) {
  size_t At = 13;
  if (File.size() < At) throw std::runtime_error("no screen");
  if ((File[10] & 0x80) != 0) At += 3u << ((File[10] & 7) + 1);
  auto SkipSubBlocks = [&] {
    while (At < File.size() && File[At] != 0) At += File[At] + 1u;
    ++At;
  };
  while (At < File.size()) {
    if (File[At] == 0x21) {
      At += 2;
      SkipSubBlocks();
    } else if (File[At] == 0x2C) {
      const Byte Packed = File[At + 9];
      At += 10;
      if ((Packed & 0x80) != 0) At += 3u << ((Packed & 7) + 1);
      const size_t Start = At++;
      SkipSubBlocks();
      if (At > File.size()) break;
      return Bytes(File.begin() + std::ptrdiff_t(Start), File.begin() + std::ptrdiff_t(At));
    } else {
      break;
    }
  }
  throw std::runtime_error("no frame");
}

// The frame of a one-frame file ImageMagick wrote, with its table padded
// to 2^Bits entries.
TContent ReadContent(const std::string& Name, int Size, const std::string& Path) {
  TGIFImage Image;
  Image.LoadFromFile(Path);
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  if (Frame->GetWidth() != Size || Frame->GetHeight() != Size)
    throw std::runtime_error(Path + ": not the size asked for");
  TGIFColorMap* Map = Frame->GetColorMap()->GetCount() > 0
                          ? static_cast<TGIFColorMap*>(Frame->GetColorMap())
                          : Image.GetGlobalColorMap();
  TContent C;
  C.Name = Name;
  C.Size = Size;
  C.Bits = std::max<int>(Map->BitsPerPixel(), 1);
  C.Colors.assign(size_t{1} << C.Bits, TGIFColor{});
  for (int i = 0; i < Map->GetCount(); ++i) C.Colors[size_t(i)] = Map->GetData()[i];
  C.Raster.assign(Frame->GetData(), Frame->GetData() + Frame->GetDataSize());
  return C;
}

TContent MakeNoise(int Size) {
  TContent C;
  C.Name = "noise 256";
  C.Size = Size;
  C.Bits = 8;
  for (int i = 0; i < 256; ++i)
    C.Colors.push_back({static_cast<Byte>(i), static_cast<Byte>(i * 3), static_cast<Byte>(255 - i)});
  std::mt19937 Rng(7);
  C.Raster.resize(size_t(Size) * Size);
  for (Byte& Pixel : C.Raster) Pixel = static_cast<Byte>(Rng() >> 24);
  return C;
}

// A drawn screen of 64 colours: a desktop, windows with a title bar and a
// frame, and in each lines of text-like strokes whose edges take two shades
// between the ink and the window.
TContent MakeScreen(int Size) {
  TContent C;
  C.Name = "screen 64";
  C.Size = Size;
  C.Bits = 6;
  for (int i = 0; i < 64; ++i) {
    const int Grey = i * 4;
    // Greys, and a few hues for title bars and the desktop.
    C.Colors.push_back(i < 48 ? TGIFColor{Byte(Grey), Byte(Grey), Byte(Grey)}
                              : TGIFColor{Byte(40 + (i - 48) * 8), Byte(80 + (i - 48) * 5),
                                          Byte(160 + (i - 48) * 6)});
  }
  C.Raster.assign(size_t(Size) * Size, 50);  // the desktop
  auto Fill = [&](int X0, int Y0, int X1, int Y1, Byte Index) {
    for (int y = std::max(Y0, 0); y < std::min(Y1, Size); ++y)
      for (int x = std::max(X0, 0); x < std::min(X1, Size); ++x)
        C.Raster[size_t(y) * Size + x] = Index;
  };
  std::mt19937 Rng(11);
  auto Random = [&](int Below) { return int(Rng() % unsigned(Below)); };
  for (int w = 0; w < Size / 64; ++w) {
    const int X = Random(Size * 3 / 4), Y = Random(Size * 3 / 4);
    const int W = 120 + Random(Size / 2), H = 90 + Random(Size / 2);
    const Byte Window = Byte(40 + Random(8)), Ink = Byte(Random(3));
    Fill(X - 1, Y - 1, X + W + 1, Y + H + 1, 10);  // the frame
    Fill(X, Y, X + W, Y + H, Window);
    Fill(X, Y, X + W, Y + 18, Byte(52 + Random(12)));  // the title bar
    // Lines of words: cells 7 pixels wide, each a stem and a bar or two,
    // their edges in the shades between ink and window.
    const Byte Soft[2] = {Byte((Ink * 2 + Window) / 3), Byte((Ink + Window * 2) / 3)};
    for (int Line = Y + 26; Line + 10 < Y + H; Line += 14)
      for (int Cell = X + 6; Cell + 7 < X + W - 6; Cell += 7) {
        if (Random(6) == 0) continue;  // a space
        const int Stem = Cell + 1 + Random(4);
        Fill(Stem, Line, Stem + 1, Line + 9, Ink);
        Fill(Stem + 1, Line, Stem + 2, Line + 9, Soft[1]);
        const int Bar = Line + Random(3) * 4;
        Fill(Cell + 1, Bar, Cell + 6, Bar + 1, Ink);
        Fill(Cell + 1, Bar + 1, Cell + 6, Bar + 2, Soft[0]);
      }
  }
  return C;
}

// A gradient over 256 colours, each index a shade of one ramp: along the
// diagonal, down the picture (every row of one index), or radial from the
// centre.
enum class TGradient { Diagonal, Vertical, Radial };
TContent MakeGradient(int Size, TGradient Kind) {
  TContent C;
  C.Name = Kind == TGradient::Diagonal ? "diagonal 256"
           : Kind == TGradient::Vertical ? "vertical 256"
                                         : "radial 256";
  C.Size = Size;
  C.Bits = 8;
  for (int i = 0; i < 256; ++i)
    C.Colors.push_back({Byte(i), Byte(64 + i * 3 / 4), Byte(255 - i / 2)});
  C.Raster.resize(size_t(Size) * Size);
  const double Centre = (Size - 1) / 2.0, Reach = Centre * 1.4143;
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      const double At = Kind == TGradient::Diagonal ? double(x + y) / (2.0 * (Size - 1))
                        : Kind == TGradient::Vertical ? double(y) / (Size - 1)
                                                      : std::hypot(x - Centre, y - Centre) / Reach;
      C.Raster[size_t(y) * Size + x] = Byte(std::min(255.0, At * 255.0));
    }
  return C;
}

// Long runs: wide bands of 16 colours with a few large blocks across them.
TContent MakeLongRuns(int Size) {
  TContent C;
  C.Name = "long runs 16";
  C.Size = Size;
  C.Bits = 4;
  for (int i = 0; i < 16; ++i) C.Colors.push_back({Byte(i * 16), Byte(255 - i * 16), Byte(i * 8)});
  C.Raster.resize(size_t(Size) * Size);
  for (int y = 0; y < Size; ++y)
    std::fill_n(C.Raster.begin() + std::ptrdiff_t(size_t(y) * Size), Size, Byte(y / 37 % 4));
  std::mt19937 Rng(5);
  for (int b = 0; b < 12; ++b) {
    const int X = int(Rng() % unsigned(Size)), Y = int(Rng() % unsigned(Size));
    const int W = Size / 8 + int(Rng() % unsigned(Size / 3)),
              H = Size / 10 + int(Rng() % unsigned(Size / 4));
    for (int y = Y; y < std::min(Y + H, Size); ++y)
      std::fill_n(C.Raster.begin() + std::ptrdiff_t(size_t(y) * Size + X), std::min(W, Size - X),
                  Byte(4 + b));
  }
  return C;
}

// giflib's file of the frame: screen and global table of 2^Bits colours,
// the descriptor and the rows.
void GiflibEncode(const TContent& C, Bytes& Out) {
  Out.clear();
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, giflib_peer::WriteMemory, &Error);
  giflib_peer::Check(Gif != nullptr, "open");
  ColorMapObject* Map = GifMakeMapObject(1 << C.Bits, nullptr);
  for (size_t i = 0; i < C.Colors.size(); ++i)
    Map->Colors[i] = {C.Colors[i].Red, C.Colors[i].Green, C.Colors[i].Blue};
  bool Ok = EGifPutScreenDesc(Gif, C.Size, C.Size, C.Bits, 0, Map) == GIF_OK &&
            EGifPutImageDesc(Gif, 0, 0, C.Size, C.Size, false, nullptr) == GIF_OK;
  for (int y = 0; y < C.Size && Ok; ++y)
    Ok = EGifPutLine(Gif, const_cast<GifPixelType*>(&C.Raster[size_t(y) * C.Size]), C.Size) ==
         GIF_OK;
  Ok = EGifCloseFile(Gif, &Error) == GIF_OK && Ok;
  GifFreeMapObject(Map);
  giflib_peer::Check(Ok, "write");
}

// Our document of the frame: the same global table and one frame.
void BuildDocument(TGIFImage& Image, const TContent& C) {
  for (const TGIFColor& Color : C.Colors)
    Image.GetGlobalColorMap()->AddColor(RGB(Color.Red, Color.Green, Color.Blue));
  Image.GetHeader()->SetWidth(static_cast<Word>(C.Size));
  Image.GetHeader()->SetHeight(static_cast<Word>(C.Size));
  auto* Frame = new TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  Frame->SetPlacementAll(0, 0, static_cast<Word>(C.Size), static_cast<Word>(C.Size));
  std::copy(C.Raster.begin(), C.Raster.end(), Frame->GetData());
}

void Prepare() {
  if (ConvertProgram().empty()) throw std::runtime_error("ImageMagick is not installed");
  const std::string Folder = TempFolder();
  for (int Size : Sizes) {
    const std::string Side = std::to_string(Size);
    const std::string Plasma = Folder + "plasma" + Side + ".ppm";
    if (!RunProgram({ConvertProgram(), "-seed", "1", "-size", Side + "x" + Side, "plasma:fractal",
                     Plasma}))
      throw std::runtime_error("ImageMagick made no plasma");
    for (bool Dither : {true, false})
      for (int Colors : ColorCounts) {
        const std::string Name =
            std::string(Dither ? "dithered " : "flat ") + std::to_string(Colors);
        const std::string Path = Folder + "plasma" + Side + "-" + std::to_string(Colors) +
                                 (Dither ? "d" : "f") + ".gif";
        // ImageMagick dithers a reduction unless told not to.
        std::vector<std::string> Args{ConvertProgram(), Plasma};
        if (!Dither) Args.emplace_back("+dither");
        Args.insert(Args.end(), {"-colors", std::to_string(Colors), Path});
        if (!RunProgram(Args))
          throw std::runtime_error("ImageMagick made no " + Path);
        Contents().push_back(ReadContent(Name, Size, Path));
      }
    Contents().push_back(MakeNoise(Size));
    Contents().push_back(MakeScreen(Size));
    for (TGradient Kind : {TGradient::Diagonal, TGradient::Vertical, TGradient::Radial})
      Contents().push_back(MakeGradient(Size, Kind));
    Contents().push_back(MakeLongRuns(Size));
  }
  // Our coding of each frame is giflib's, byte for byte.
  for (const TContent& C : Contents()) {
    TGIFImage Image;
    BuildDocument(Image, C);
    Bytes Theirs;
    GiflibEncode(C, Theirs);
    if (FirstImageData(gif_bytes::Save(Image)) != FirstImageData(Theirs))
      throw std::runtime_error(C.Name + " at " + std::to_string(C.Size) +
                               ": our image data is not giflib's");
  }
}

void Encode(benchmark::State& State, const TContent* C) {
  TGIFImage Image;
  BuildDocument(Image, *C);
  TMemoryStream Stream;
  Bytes Out;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Stream.SetPosition(0);
                Image.SaveToStream(&Stream);
                return Stream.GetPosition() > 0;
              }},
             {TSideClock::OwnCpu, [&] {
                GiflibEncode(*C, Out);
                return !Out.empty();
              }});
  State.counters["file_KB"] = double(Out.size()) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepared("bench_gif_encode", Prepare)) return 1;
  std::vector<TInTurnReporter::TRow> Rows;
  for (const TContent& C : Contents()) {
    const std::string Label = C.Name + " " + std::to_string(C.Size) + "x" + std::to_string(C.Size);
    const std::string Run = "encode/" + std::to_string(C.Size) + "/" + C.Name;
    benchmark::RegisterBenchmark(Run.c_str(), Encode, &C)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(C.Size > 512 ? 1.0 : 0.5);
    Rows.push_back({Label, Run, double(int64_t{C.Size} * C.Size)});
  }
  TInTurnReporter Reporter("encoding, pixels a second beside giflib's", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
