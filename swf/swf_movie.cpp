// Writing a movie of still pictures as an SWF file.
#include "swf/swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "swf/swf_messages.h"

namespace swf {

PLAT_IMPLEMENT_CLASS(ESWFError, Exception, &NewObject<ESWFError>)

namespace {

constexpr Integer kTwipsPerPixel = 20;
constexpr uint8_t kVersion = 6;

// Tag codes.
enum : uint16_t {
  tgEnd = 0,
  tgShowFrame = 1,
  tgDefineShape = 2,
  tgSetBackgroundColor = 9,
  tgDoAction = 12,
  tgPlaceObject2 = 26,
  tgDefineBitsLossless2 = 36,
};

using TBytes = std::vector<uint8_t>;

void PutU16(TBytes& Out, uint32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void PutU32(TBytes& Out, uint32_t Value) {
  PutU16(Out, Value & 0xFFFF);
  PutU16(Out, Value >> 16);
}

// Records packed bit by bit, the most significant bit first; a record
// ends on a byte boundary.
class TBitWriter {
 public:
  explicit TBitWriter(TBytes& Out) : FOut(Out) {}
  ~TBitWriter() { Flush(); }
  TBitWriter(const TBitWriter&) = delete;
  TBitWriter& operator=(const TBitWriter&) = delete;

  void Put(uint32_t Value, int Bits) {
    for (int i = Bits - 1; i >= 0; --i) {
      FByte = static_cast<uint8_t>((FByte << 1) | ((Value >> i) & 1));
      if (++FCount == 8) {
        FOut.push_back(FByte);
        FByte = 0;
        FCount = 0;
      }
    }
  }
  void PutSigned(int32_t Value, int Bits) { Put(static_cast<uint32_t>(Value), Bits); }
  void Flush() {
    if (FCount == 0) return;
    FOut.push_back(static_cast<uint8_t>(FByte << (8 - FCount)));
    FByte = 0;
    FCount = 0;
  }

 private:
  TBytes& FOut;
  uint8_t FByte = 0;
  int FCount = 0;
};

// The bits a signed field needs to hold Value.
int SignedBits(int64_t Value) {
  int Bits = 1;
  while (Value < -(int64_t{1} << (Bits - 1)) || Value >= (int64_t{1} << (Bits - 1))) ++Bits;
  return Bits;
}

void PutRect(TBytes& Out, int32_t Width, int32_t Height) {
  const int Bits = std::max(SignedBits(Width), SignedBits(Height));
  TBitWriter W(Out);
  W.Put(static_cast<uint32_t>(Bits), 5);
  W.PutSigned(0, Bits);
  W.PutSigned(Width, Bits);
  W.PutSigned(0, Bits);
  W.PutSigned(Height, Bits);
}

void PutTag(TBytes& Out, uint16_t Code, const TBytes& Body, bool Long = false) {
  if (!Long && Body.size() < 0x3F) {
    PutU16(Out, static_cast<uint32_t>(Code << 6) | static_cast<uint32_t>(Body.size()));
  } else {
    PutU16(Out, static_cast<uint32_t>(Code << 6) | 0x3F);
    PutU32(Out, static_cast<uint32_t>(Body.size()));
  }
  Out.insert(Out.end(), Body.begin(), Body.end());
}

TBytes Deflate(const uint8_t* Data, size_t Size) {
  uLongf Length = compressBound(static_cast<uLong>(Size));
  TBytes Out(Length);
  if (compress2(Out.data(), &Length, Data, static_cast<uLong>(Size), Z_BEST_COMPRESSION) != Z_OK)
    throw ESWFError(sCompressionFailed);
  Out.resize(Length);
  return Out;
}

// A lossless bitmap of 32-bit pixels, stored A, R, G, B with the colour
// multiplied by the alpha (which is 0 or 255 here).
TBytes BitmapTag(uint16_t Id, const TSWFPicture& Picture, Integer Width, Integer Height) {
  TBytes Pixels;
  Pixels.reserve(Picture.Pixels.size() * 4);
  for (const uint32_t P : Picture.Pixels) {
    const bool Opaque = (P >> 24) != 0;
    Pixels.push_back(Opaque ? 0xFF : 0);
    Pixels.push_back(Opaque ? static_cast<uint8_t>(P >> 16) : 0);
    Pixels.push_back(Opaque ? static_cast<uint8_t>(P >> 8) : 0);
    Pixels.push_back(Opaque ? static_cast<uint8_t>(P) : 0);
  }
  TBytes Body;
  PutU16(Body, Id);
  Body.push_back(5);  // 32-bit pixels
  PutU16(Body, static_cast<uint32_t>(Width));
  PutU16(Body, static_cast<uint32_t>(Height));
  const TBytes Packed = Deflate(Pixels.data(), Pixels.size());
  Body.insert(Body.end(), Packed.begin(), Packed.end());
  return Body;
}

// A rectangle of the movie's size filled with the bitmap, one pixel to
// 20 twips.
TBytes ShapeTag(uint16_t Id, uint16_t BitmapId, int32_t Width, int32_t Height) {
  TBytes Body;
  PutU16(Body, Id);
  PutRect(Body, Width, Height);
  Body.push_back(1);     // one fill style:
  Body.push_back(0x41);  // a clipped bitmap
  PutU16(Body, BitmapId);
  {
    const int32_t Scale = kTwipsPerPixel << 16;  // 16.16 fixed point
    const int Bits = SignedBits(Scale);
    TBitWriter W(Body);
    W.Put(1, 1);  // has scale
    W.Put(static_cast<uint32_t>(Bits), 5);
    W.PutSigned(Scale, Bits);
    W.PutSigned(Scale, Bits);
    W.Put(0, 1);  // no rotation
    W.Put(0, 5);  // no translation
  }
  Body.push_back(0);  // no line styles
  TBitWriter W(Body);
  W.Put(1, 4);  // fill style index bits
  W.Put(0, 4);  // line style index bits
  // Move to the origin with the fill on the right of the edges, then go
  // round the rectangle clockwise.
  W.Put(0, 1);
  W.Put(0b00101, 5);  // fill style 1, move to
  W.Put(1, 5);
  W.PutSigned(0, 1);
  W.PutSigned(0, 1);
  W.Put(1, 1);
  auto Edge = [&W](int32_t Delta, bool Vertical) {
    const int Bits = std::max(2, SignedBits(Delta));
    W.Put(1, 1);  // an edge
    W.Put(1, 1);  // straight
    W.Put(static_cast<uint32_t>(Bits - 2), 4);
    W.Put(0, 1);  // along one axis
    W.Put(Vertical ? 1 : 0, 1);
    W.PutSigned(Delta, Bits);
  };
  Edge(Width, false);
  Edge(Height, true);
  Edge(-Width, false);
  Edge(-Height, true);
  W.Put(0, 6);  // end of the shape
  return Body;
}

TBytes PlaceTag(uint16_t ShapeId, bool Replace) {
  TBytes Body;
  Body.push_back(Replace ? 0x03 : 0x02);  // has a character; moves the one there
  PutU16(Body, 1);                        // depth
  PutU16(Body, ShapeId);
  return Body;
}

}  // namespace

std::vector<uint8_t> WriteSWF(const TSWFMovie& Movie, bool Compressed) {
  const Integer W = Movie.Width, H = Movie.Height;
  if (W <= 0 || H <= 0 || W > 0xFFFF || H > 0xFFFF || int64_t{W} * H > kMaxMoviePixels)
    throw ESWFError(sPictureTooLarge);
  if (Movie.Pictures.empty()) throw ESWFError(sNoFrames);
  if (static_cast<int64_t>(Movie.Pictures.size()) > kMaxMoviePictures)
    throw ESWFError(sMovieTooLong);
  int64_t FrameCount = 0;
  for (const TSWFShown& S : Movie.Timeline) {
    if (S.Picture < 0 || S.Picture >= static_cast<Integer>(Movie.Pictures.size()) || S.Frames < 1)
      throw ESWFError(sMovieTooLong);
    FrameCount += S.Frames;
  }
  if (FrameCount < 1 || FrameCount > kMaxMovieFrames || Movie.LoopToFrame < 0 ||
      Movie.LoopToFrame >= FrameCount)
    throw ESWFError(sMovieTooLong);
  for (const TSWFPicture& P : Movie.Pictures)
    if (static_cast<int64_t>(P.Pixels.size()) != int64_t{W} * H) throw ESWFError(sPictureTooLarge);
  const Integer Fps = std::clamp<Integer>(Movie.FramesPerSecond, 1, 100);

  TBytes Body;
  PutRect(Body, W * kTwipsPerPixel, H * kTwipsPerPixel);
  PutU16(Body, static_cast<uint32_t>(Fps << 8));  // 8.8 fixed point
  PutU16(Body, static_cast<uint32_t>(FrameCount));
  PutTag(Body, tgSetBackgroundColor,
         {GetRValue(Movie.Background), GetGValue(Movie.Background), GetBValue(Movie.Background)});

  // Each picture is defined where it is first shown; its shape has the
  // next character id.
  std::vector<bool> Defined(Movie.Pictures.size(), false);
  bool Placed = false;
  int64_t Shown = 0;
  for (const TSWFShown& S : Movie.Timeline) {
    const auto BitmapId = static_cast<uint16_t>(2 * S.Picture + 1);
    const auto ShapeId = static_cast<uint16_t>(BitmapId + 1);
    if (!Defined[static_cast<size_t>(S.Picture)]) {
      Defined[static_cast<size_t>(S.Picture)] = true;
      PutTag(Body, tgDefineBitsLossless2,
             BitmapTag(BitmapId, Movie.Pictures[static_cast<size_t>(S.Picture)], W, H), true);
      PutTag(Body, tgDefineShape,
             ShapeTag(ShapeId, BitmapId, W * kTwipsPerPixel, H * kTwipsPerPixel));
    }
    PutTag(Body, tgPlaceObject2, PlaceTag(ShapeId, Placed));
    Placed = true;
    for (Integer f = 0; f < S.Frames; ++f) {
      // A movie that plays a fixed number of times stops on its last frame;
      // one that loops from a later frame goes there and plays on.
      if (++Shown == FrameCount) {
        if (Movie.StopAtEnd) {
          PutTag(Body, tgDoAction, {0x07, 0x00});
        } else if (Movie.LoopToFrame > 0) {
          const auto To = static_cast<uint32_t>(Movie.LoopToFrame);
          PutTag(Body, tgDoAction,
                 {0x81, 0x02, 0x00, static_cast<uint8_t>(To), static_cast<uint8_t>(To >> 8), 0x06,
                  0x00});
        }
      }
      PutTag(Body, tgShowFrame, {});
    }
  }
  PutTag(Body, tgEnd, {});

  const uint64_t Length = Body.size() + 8;
  if (Length > std::numeric_limits<uint32_t>::max()) throw ESWFError(sPictureTooLarge);
  TBytes File = {static_cast<uint8_t>(Compressed ? 'C' : 'F'), 'W', 'S', kVersion};
  PutU32(File, static_cast<uint32_t>(Length));
  const TBytes Rest = Compressed ? Deflate(Body.data(), Body.size()) : Body;
  File.insert(File.end(), Rest.begin(), Rest.end());
  return File;
}

}  // namespace swf
