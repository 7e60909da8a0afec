// The GIF-to-Flash converter: frames composited by the animation painter,
// their delays turned into movie frames, the loop extension into the
// movie's end.
#include "swf/gif2swf.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <thread>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/safe_save.h"
#include "swf/swf_messages.h"

namespace swf {

using namespace gif;

namespace {

// A screen side larger than this is refused (the bitmap limit of the
// players of this movie version), and so is a movie whose pictures hold
// more pixels in all than the second limit.
constexpr Integer kMaxSide = 2880;
constexpr int64_t kMaxTotalPixels = int64_t{1} << 26;

// Plays the document once over a background of Color; Combine is called
// with each picture's number and the pixels shown (0x00RRGGBB). Returns the
// frames shown, by index.
template <class F>
std::vector<Integer> PlayOver(TGIFImage* Image, TColor Color, F&& Combine) {
  const Integer W = Image->GetWidth(), H = Image->GetHeight();
  TBitmap Target;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(W, H);
  Target.GetCanvas()->GetBrush()->SetColor(Color);
  Target.GetCanvas()->FillRect(Rect(0, 0, W, H));

  std::vector<Integer> Shown;
  // What the handler raises ends the painter, which raises it again here.
  Image->OnFramePainted = [&](TObject* Sender) {
    Shown.push_back(static_cast<TGIFPainter*>(Sender)->GetActiveFrame());
    std::vector<uint32_t> Pixels(static_cast<size_t>(int64_t{W} * H));
    for (Integer y = 0; y < H; ++y) {
      const auto* Row = static_cast<const uint32_t*>(Target.GetScanLine(y));
      std::copy(Row, Row + W, Pixels.begin() + int64_t{y} * W);
    }
    Combine(static_cast<Integer>(Shown.size() - 1), Pixels);
  };
  Image->StartPainter(nullptr, Target.GetCanvas(), poAnimate | poTransparent, Rect(0, 0, W, H));
  return Shown;
}

// The document's paint settings, put back when the composition ends.
class TPaintSettingsKept {
 public:
  explicit TPaintSettingsKept(TGIFImage* Image)
      : FImage(Image),
        FSpeed(Image->GetPlaySpeedPercent()),
        FEvents{Image->OnPlayStart, Image->OnFramePaint, Image->OnFramePainted, Image->OnLoopStart,
                Image->OnPlayEnd} {
    Image->OnPlayStart = Image->OnFramePaint = Image->OnLoopStart = Image->OnPlayEnd = nullptr;
    // As fast as the painter goes: it still pauses a millisecond a frame.
    Image->SetPlaySpeedPercent(std::numeric_limits<Integer>::max());
  }
  ~TPaintSettingsKept() {
    FImage->SetPlaySpeedPercent(FSpeed);
    FImage->OnPlayStart = FEvents[0];
    FImage->OnFramePaint = FEvents[1];
    FImage->OnFramePainted = FEvents[2];
    FImage->OnLoopStart = FEvents[3];
    FImage->OnPlayEnd = FEvents[4];
  }
  TPaintSettingsKept(const TPaintSettingsKept&) = delete;
  TPaintSettingsKept& operator=(const TPaintSettingsKept&) = delete;

 private:
  TGIFImage* FImage;
  Integer FSpeed;
  TNotifyEvent FEvents[5];
};

// Movie frames for each delay (hundredths of a second) at a frame rate
// that divides 100: the greatest common divisor of the delays and 100 when
// one pass fits the movie, else the next coarser rate, delays rounded.
Integer PlanFrames(const std::vector<Integer>& Delays, std::vector<Integer>& Frames) {
  Integer Common = 100;
  for (const Integer D : Delays) Common = std::gcd(Common, D);
  for (const Integer Unit : {1, 2, 4, 5, 10, 20, 25, 50, 100}) {
    if (Unit % Common != 0) continue;
    Frames.clear();
    int64_t Total = 0;
    for (const Integer D : Delays) {
      Frames.push_back(std::max<Integer>(1, (D + Unit / 2) / Unit));
      Total += Frames.back();
    }
    if (Total <= kMaxMovieFrames) return 100 / Unit;
  }
  throw ESWFError(sMovieTooLong);
}

}  // namespace

TSWFMovie ComposeMovie(TGIFImage* Image) {
  const Integer W = Image->GetWidth(), H = Image->GetHeight();
  if (Image->GetEmpty() || W <= 0 || H <= 0) throw ESWFError(sNoFrames);
  if (W > kMaxSide || H > kMaxSide) throw ESWFError(sPictureTooLarge);

  TSWFMovie Movie;
  Movie.Width = W;
  Movie.Height = H;
  if (Image->GetBackgroundColorIndex() < Image->GetGlobalColorMap()->GetCount())
    Movie.Background = Image->GetBackgroundColor();

  // Played over black and over white: a place that shows the same colour
  // over both is drawn, one that differs shows the background.
  std::vector<Integer> Shown;
  {
    const TPaintSettingsKept Kept(Image);
    const int64_t Limit = kMaxTotalPixels / (int64_t{W} * H);
    Shown = PlayOver(Image, clBlack, [&](Integer n, std::vector<uint32_t>& Pixels) {
      if (n >= Limit || n >= kMaxMoviePictures) throw ESWFError(sMovieTooLong);
      Movie.Pictures.push_back(TSWFPicture{std::move(Pixels)});
    });
    const std::vector<Integer> Again =
        PlayOver(Image, clWhite, [&](Integer n, std::vector<uint32_t>& Pixels) {
          if (n >= static_cast<Integer>(Movie.Pictures.size())) throw ESWFError(sMovieTooLong);
          std::vector<uint32_t>& Over = Movie.Pictures[static_cast<size_t>(n)].Pixels;
          for (size_t i = 0; i < Over.size(); ++i) {
            const uint32_t Black = Over[i] & 0xFFFFFF, White = Pixels[i] & 0xFFFFFF;
            Over[i] = Black == White ? (0xFF000000u | Black) : 0;
          }
        });
    if (Again != Shown) throw ESWFError(sNoFrames);
  }
  if (Shown.empty()) throw ESWFError(sNoFrames);

  std::vector<Integer> Delays;
  Integer LoopPicture = -1;
  Word LoopCount = 0;
  for (size_t i = 0; i < Shown.size(); ++i) {
    TGIFSubImage* Frame = Image->GetImages()->FrameAt(Shown[i]);
    Delays.push_back(FrameDelayUnits(Frame, true));
    TGIFExtensionList* Extensions = Frame->GetExtensions();
    for (Integer e = 0; e < Extensions->GetCount() && LoopPicture < 0; ++e)
      if (auto* Loop = dynamic_cast<TGIFAppExtNSLoop*>(Extensions->ExtensionAt(e))) {
        LoopPicture = static_cast<Integer>(i);
        LoopCount = Loop->GetLoopCount();
      }
  }
  std::vector<Integer> Frames;
  Movie.FramesPerSecond = PlanFrames(Delays, Frames);

  const auto Count = static_cast<Integer>(Shown.size());
  for (Integer i = 0; i < Count; ++i)
    Movie.Timeline.push_back(TSWFShown{i, Frames[static_cast<size_t>(i)]});
  if (LoopPicture < 0) {
    // Without a loop extension the animation plays once.
    Movie.StopAtEnd = true;
  } else if (LoopCount == 0) {
    // For ever, from the picture that carries the extension.
    for (Integer i = 0; i < LoopPicture; ++i) Movie.LoopToFrame += Frames[static_cast<size_t>(i)];
  } else {
    // The count is of repetitions after the first play; they start at the
    // picture that carries the extension. As many as the movie can hold.
    int64_t Total = 0, Repeat = 0;
    for (Integer i = 0; i < Count; ++i) {
      Total += Frames[static_cast<size_t>(i)];
      if (i >= LoopPicture) Repeat += Frames[static_cast<size_t>(i)];
    }
    const int64_t Repeats = std::min<int64_t>(LoopCount, (kMaxMovieFrames - Total) / Repeat);
    for (int64_t r = 0; r < Repeats; ++r)
      for (Integer i = LoopPicture; i < Count; ++i)
        Movie.Timeline.push_back(TSWFShown{i, Frames[static_cast<size_t>(i)]});
    Movie.StopAtEnd = true;
  }
  return Movie;
}

Integer gif2swf(const char* SourceGifFileName, const char* TargetSwfFileName, HWND OwnerWindow) {
  (void)OwnerWindow;
  if (SourceGifFileName == nullptr || TargetSwfFileName == nullptr) return kConversionFailed;
  const std::string Source = SourceGifFileName, Target = TargetSwfFileName;
  Integer Result = kConversionFailed;
  // A thread of its own: the painter serves the message queue of the
  // thread it plays on, and the caller's messages must wait for the end.
  std::thread Worker([&] {
    try {
      TGIFImage Image;
      Image.LoadFromFile(Source);
      // Uncompressed: the bitmaps are compressed already, and some readers
      // (ffmpeg's among them) drop the last block of a compressed movie.
      const std::vector<uint8_t> Bytes = WriteSWF(ComposeMovie(&Image), false);
      SafeSaveToFile(Target, [&Bytes](TStream& Out) {
        Out.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
      });
      Result = kConverted;
    } catch (...) {
      Result = kConversionFailed;
    }
  });
  Worker.join();
  return Result;
}

}  // namespace swf
