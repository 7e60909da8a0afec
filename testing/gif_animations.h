// Animations made in memory for the GIF optimiser's tests and benchmark
// (header only; usable wherever the GIF library is linked).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_records.h"
#include "gif/gif_subimage.h"

namespace ztest {

// A full-screen opaque frame appended to Image, with a graphic control
// extension of Delay and Disposal.
inline gif::TGIFSubImage* AddScreenFrame(gif::TGIFImage& Image,
                                         const std::vector<plat::Byte>& Raster, plat::Word Delay,
                                         gif::TDisposalMethod Disposal) {
  auto* Frame = new gif::TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  Frame->SetPlacementAll(0, 0, static_cast<plat::Word>(Image.GetWidth()),
                         static_cast<plat::Word>(Image.GetHeight()));
  auto* GCE = new gif::TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  GCE->SetDelayTime(Delay);
  GCE->SetDisposalMethod(Disposal);
  std::memcpy(Frame->GetData(), Raster.data(), Raster.size());
  return Frame;
}

// What a plain screen recorder writes: every frame the whole screen, over
// one global map of 64 colours. The screen is a window of panels and text
// lines that stays; a pointer moves across it, a line of text grows one
// character every other frame, and a small progress bar fills.
inline void BuildScreenRecording(gif::TGIFImage& Image, int Width, int Height, int Frames) {
  for (int i = 0; i < 64; ++i)
    Image.GetGlobalColorMap()->AddColor(static_cast<plat::TColor>(
        plat::RGB((i & 3) * 85, ((i >> 2) & 3) * 85, ((i >> 4) & 3) * 85)));
  Image.GetHeader()->SetWidth(static_cast<plat::Word>(Width));
  Image.GetHeader()->SetHeight(static_cast<plat::Word>(Height));
  std::vector<plat::Byte> Screen(size_t(Width) * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      plat::Byte v = 63;  // white page
      if (y < 12)
        v = 21;  // title bar
      else if (x < Width / 5)
        v = 42;  // side panel
      else if ((y / 6) % 3 == 1 && (x * 7 + y) % 11 < 6)
        v = 0;  // text lines
      Screen[size_t(y) * Width + x] = v;
    }
  for (int f = 0; f < Frames; ++f) {
    std::vector<plat::Byte> Raster = Screen;
    // Typed text: one more 4-pixel character every other frame.
    const int Typed = f / 2;
    for (int c = 0; c < Typed && Width / 4 + c * 5 + 4 < Width; ++c)
      for (int y = Height / 2; y < Height / 2 + 6 && y < Height; ++y)
        for (int x = 0; x < 4; ++x)
          if ((x + y + c) % 3 != 0) Raster[size_t(y) * Width + Width / 4 + c * 5 + x] = 3;
    // The progress bar.
    const int Filled = (Width / 3) * f / std::max(Frames - 1, 1);
    for (int y = Height - 8; y < Height - 4 && y > 0; ++y)
      for (int x = 0; x < Filled; ++x) Raster[size_t(y) * Width + Width / 3 + x] = 12;
    // The pointer: a small arrow moving along a diagonal.
    const int Px = (f * 9) % std::max(Width - 12, 1), Py = (f * 5) % std::max(Height - 12, 1);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x <= y / 2 + 1 && x < 7; ++x)
        Raster[size_t(Py + y) * Width + Px + x] = x == 0 || x == y / 2 + 1 ? 0 : 63;
    AddScreenFrame(Image, Raster, 10, gif::dpKeep);
  }
  auto* Loop = new gif::TGIFAppExtNSLoop(Image.GetImages()->FrameAt(0));
  Image.GetImages()->FrameAt(0)->GetExtensions()->Insert(0, Loop);
}

// An animation as colours and rasters, for writing it through other
// libraries too.
struct TAnimation {
  std::vector<gif::TGIFColor> Colors;           // 256
  std::vector<std::vector<plat::Byte>> Frames;  // rows top to bottom
};

// Shading that drifts from frame to frame, a moving disc in inverted
// shades and light dither noise: a picture-like animation whose frames all
// differ, over 256 colours, made from a fixed seed.
inline TAnimation MakeDriftingAnimation(int Width, int Height, int FrameCount) {
  TAnimation A;
  for (int i = 0; i < 256; ++i)
    A.Colors.push_back({static_cast<plat::Byte>(i), static_cast<plat::Byte>((i * 3) & 0xFF),
                        static_cast<plat::Byte>(255 - i)});
  uint32_t Seed = 12345;
  for (int f = 0; f < FrameCount; ++f) {
    std::vector<plat::Byte> Raster(size_t(Width) * Height);
    const int Cx = 80 + (f * 7) % 480, Cy = 100 + (f * 3) % 280;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        int v = (x / 4 + y / 3 + 2 * f) & 0xFF;
        const int Dx = x - Cx, Dy = y - Cy;
        if (Dx * Dx + Dy * Dy < 60 * 60) v = 255 - v;
        Seed = Seed * 1664525u + 1013904223u;
        if ((Seed >> 27) == 0) v ^= 1;
        Raster[size_t(y) * Width + x] = static_cast<plat::Byte>(v);
      }
    A.Frames.push_back(std::move(Raster));
  }
  return A;
}

// A photo-like picture of 255 colours (index 255 left unused) with a
// 24 x 24 sprite of the same colours moving across it: every frame the
// whole screen, each using 255 entries of a full 256-entry map.
inline TAnimation MakeSpritesOnPhoto(int Width, int Height, int FrameCount) {
  TAnimation A;
  for (int i = 0; i < 256; ++i)
    A.Colors.push_back({static_cast<plat::Byte>(i), static_cast<plat::Byte>((i * 7) & 0xFF),
                        static_cast<plat::Byte>((i * 13) & 0xFF)});
  uint32_t Seed = 777;
  std::vector<plat::Byte> Photo(size_t(Width) * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      Seed = Seed * 1664525u + 1013904223u;
      Photo[size_t(y) * Width + x] = static_cast<plat::Byte>((x + 2 * y + (Seed >> 29)) % 255);
    }
  for (int f = 0; f < FrameCount; ++f) {
    std::vector<plat::Byte> Raster = Photo;
    const int Sx = (f * 6) % std::max(Width - 24, 1), Sy = (f * 4) % std::max(Height - 24, 1);
    for (int y = 0; y < 24 && Sy + y < Height; ++y)
      for (int x = 0; x < 24 && Sx + x < Width; ++x)
        if ((x - 12) * (x - 12) + (y - 12) * (y - 12) < 144)
          Raster[size_t(Sy + y) * Width + Sx + x] = static_cast<plat::Byte>((x * 11 + f) % 255);
    A.Frames.push_back(std::move(Raster));
  }
  return A;
}

// The same picture of all 256 colours FrameCount times.
inline TAnimation MakeRepeatedFrames(int Width, int Height, int FrameCount) {
  TAnimation A;
  for (int i = 0; i < 256; ++i)
    A.Colors.push_back({static_cast<plat::Byte>(255 - i), static_cast<plat::Byte>(i),
                        static_cast<plat::Byte>((i * 5) & 0xFF)});
  std::vector<plat::Byte> Raster(size_t(Width) * Height);
  for (size_t n = 0; n < Raster.size(); ++n)
    Raster[n] = static_cast<plat::Byte>((n * 37 + n / size_t(Width)) & 0xFF);
  for (int f = 0; f < FrameCount; ++f) A.Frames.push_back(Raster);
  return A;
}

// A dissolve between two grey pictures over 256 grey levels: most pixels
// change a little from frame to frame, some never.
inline TAnimation MakeFade(int Width, int Height, int FrameCount) {
  TAnimation A;
  for (int i = 0; i < 256; ++i)
    A.Colors.push_back({static_cast<plat::Byte>(i), static_cast<plat::Byte>(i),
                        static_cast<plat::Byte>(i)});
  for (int f = 0; f < FrameCount; ++f) {
    std::vector<plat::Byte> Raster(size_t(Width) * Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const int From = (x * 255) / std::max(Width - 1, 1);
        const int To = ((x / 16 + y / 16) % 2) * 160 + 40;
        const int Steps = std::max(FrameCount - 1, 1);
        Raster[size_t(y) * Width + x] = static_cast<plat::Byte>(From + (To - From) * f / Steps);
      }
    A.Frames.push_back(std::move(Raster));
  }
  return A;
}

// The animation as a document of Width x Height: the global map, full-screen frames with a
// graphic control extension each, and a loop extension on the first.
inline void BuildAnimationDocument(gif::TGIFImage& Image, const TAnimation& A, int Width,
                                   int Height, plat::Word Delay, gif::TDisposalMethod Disposal) {
  for (const gif::TGIFColor& c : A.Colors)
    Image.GetGlobalColorMap()->AddColor(
        static_cast<plat::TColor>(plat::RGB(c.Red, c.Green, c.Blue)));
  Image.GetHeader()->SetWidth(static_cast<plat::Word>(Width));
  Image.GetHeader()->SetHeight(static_cast<plat::Word>(Height));
  if (A.Frames.empty()) return;
  for (const std::vector<plat::Byte>& Raster : A.Frames)
    AddScreenFrame(Image, Raster, Delay, Disposal);
  auto* Loop = new gif::TGIFAppExtNSLoop(Image.GetImages()->FrameAt(0));
  Image.GetImages()->FrameAt(0)->GetExtensions()->Insert(0, Loop);
}

}  // namespace ztest
