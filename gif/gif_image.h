// The GIF library's entry header.
//
// TGIFImage: a GIF document as a platform graphic: the header (logical
// screen and global colour map), the ordered frames, the settings for
// converting pictures, encoding and playback, and the events. Also the
// unit's globals, which seed every new document, and its start-up and
// shutdown.
//
// TGIFImage is implemented in:
//   gif_image.cpp       construction, settings, frames, the unit's globals
//   gif_file.cpp        LoadFromStream and SaveToStream of whole files
//   gif_image_draw.cpp  the cached rendering, drawing, clipboard formats
//   gif_painter.cpp     (with TGIFPainter) starting and stopping painters
//   gif_optimizer.cpp   Optimize, MergeLocalColorMaps, WriteData
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gif/gif_colormap.h"
#include "gif/gif_extensions.h"
#include "gif/gif_fwd.h"
#include "gif/gif_header.h"
#include "gif/gif_item.h"
#include "gif/gif_subimage.h"
#include "gif/gif_types.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/rtl_fwd.h"

namespace gif {

class TGIFSource;

// Defaults copied into every new document; the program may change them
// (the editor adds poDirect at start-up).
inline TPaintOptions GIFDefaultPaintOptions =
    poAsync | poTransparent | poAnimate | poLoop | poDither | poAutoDither;
inline TReductionMethod GIFDefaultReductionMethod = crWebCube;
inline Integer GIFDefaultQuantizeBits = 8;
inline TDitherMethod GIFDefaultDitherMethod = dtNearest;
inline TEncoderKind GIFDefaultEncoderKind = ekLZW;
inline Byte GIFDefaultPainterPriority = 3;  // the platform's normal thread priority
inline Integer GIFDefaultPlaySpeedPercent = 100;
// Set at start-up: the display shows at most 8 bits per pixel.
inline bool GIFDisplayNeedsDither = false;
inline bool GIFAutoDither = false;
// Render every frame right after it is read.
inline bool GIFRenderOnLoad = false;
// Optimise the document before it is streamed as a property.
inline bool GIFOptimizeOnSave = false;

// What TGIFImage::Optimize may do: a byte set.
using TOptimizeOptions = Byte;
constexpr TOptimizeOptions opTrim = 0x01;
constexpr TOptimizeOptions opMaskUnchanged = 0x02;
constexpr TOptimizeOptions opStripHidden = 0x04;
constexpr TOptimizeOptions opSortColorMaps = 0x08;
constexpr TOptimizeOptions opReduceColors = 0x10;
constexpr TOptimizeOptions opAll = 0x1F;
// The "GIF Image" clipboard format, registered at start-up.
inline Word GIFClipboardFormat = 0;

// The window system's clipboard while it is open: SetData puts a global
// memory block on it under a format and takes the block over (false when it
// cannot); GetData gives the block held under a format (0 when none). The
// unit start-up puts the window system's clipboard calls here unless others
// were set; without them the clipboard holds nothing and storing fails.
struct TGIFClipboardAccess {
  std::function<bool(Word Format, HANDLE Data)> SetData;
  std::function<HANDLE(Word Format)> GetData;
};
inline TGIFClipboardAccess GIFClipboard;

// Unit start-up and shutdown, called from the application's start-up and
// end; counted, so only the first start-up and the last shutdown act. The
// start-up registers the document with the picture holder for "gif" files
// ("GIF Image") and for the "GIF Image" clipboard format.
void InitializeGIFUnit();
void FinalizeGIFUnit();

class TGIFImage : public TGraphic {
  PLAT_DECLARE_CLASS(TGIFImage, TGraphic)
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Empties the document: no frames, empty global map, screen 0 x 0.
  void Clear();
  // A frame is taken over as it is; another graphic becomes a new frame;
  // anything else raises. Returns the frame's index.
  Integer AddFrame(TPersistent* Source);

  TGIFImageList* GetImages() const { return FImages; }
  TGIFHeader* GetHeader() const { return FHeader; }
  TGIFGlobalColorMap* GetGlobalColorMap() const { return FHeader->GetColorMap(); }
  // The highest version the frames need (frames in order, stopping at the
  // first that needs 89a); 0 without frames.
  Byte GetVersion() const;
  // The largest over the global map and every frame's local map; kept
  // current as maps and frames change, so asking costs no walk.
  Integer GetColorResolution() const { return GetBitsPerPixel() - 1; }
  Integer GetBitsPerPixel() const;
  TColor GetBackgroundColor() { return FHeader->GetBackgroundColor(); }
  void SetBackgroundColor(TColor Color) { FHeader->SetBackgroundColor(Color); }
  Byte GetBackgroundColorIndex() const { return FHeader->GetBackgroundColorIndex(); }
  void SetBackgroundColorIndex(Byte Index) { FHeader->SetBackgroundColorIndex(Index); }
  // Some frame has a graphic control extension with the transparent flag.
  bool HasTransparentFrame() const;

  TPaintOptions GetPaintOptions() const { return FDrawOptions; }
  // A new value drops the cached renderings and fires the change event.
  void SetPaintOptions(TPaintOptions Value);
  TReductionMethod GetReductionMethod() const { return FColorReduction; }
  void SetReductionMethod(TReductionMethod Value) { FColorReduction = Value; }
  Integer GetQuantizeBits() const { return FReductionBits; }
  // 3..8; anything else raises "Invalid Bits Per Pixel value".
  void SetQuantizeBits(Integer Value);
  TDitherMethod GetDitherMethod() const { return FDitherMode; }
  void SetDitherMethod(TDitherMethod Value) { FDitherMode = Value; }
  TEncoderKind GetEncoderKind() const { return FCompression; }
  void SetEncoderKind(TEncoderKind Value) { FCompression = Value; }
  // LZW frames are written as small as they code: at the code size the
  // frame's highest index needs, in whichever of two codings is smaller
  // (the string table cleared once full, as every encoder does, or kept
  // full to the frame's end), or in the frame's own coding as it was read
  // when its pixels are the same and that is smaller still. Optimize turns
  // it on; off, frames code as giflib does.
  bool GetCompactCoding() const { return FCompactCoding; }
  void SetCompactCoding(bool Value) { FCompactCoding = Value; }
  Byte GetPainterPriority() const { return FThreadPriority; }
  void SetPainterPriority(Byte Value) { FThreadPriority = Value; }
  Integer GetPlaySpeedPercent() const { return FAnimationSpeed; }
  void SetPlaySpeedPercent(Integer Value) { FAnimationSpeed = Value; }
  // clNone paints with the GIF's own background colour.
  TColor GetPaintBackground() const { return FBackgroundColor; }
  void SetPaintBackground(TColor Value) { FBackgroundColor = Value; }
  // poDither is set, and poAutoDither is clear or the display needs it.
  bool UseDither() const;

  // Makes the animation smaller without changing how it plays, as Options
  // allow, with progress "Optimizing...". No colours are reduced: only
  // opReduceColors with crCustomPalette and without opStripHidden is
  // checked, and raises "Invalid reduction method". QuantizeBits and
  // DitherMethod are not used.
  void Optimize(TOptimizeOptions Options, TReductionMethod ReductionMethod = crNone,
                Integer QuantizeBits = 8, TDitherMethod DitherMethod = dtNearest);
  // One global map of at most 256 colours, ordered by use, for every frame;
  // the local maps are emptied and the frames remapped. Transparent frames
  // share a black entry at the end, or, when the colours fill all 256
  // entries, each takes an index its own pixels leave. True when no colour
  // was lost; when the frames show more than the map can hold, the rarest
  // colours become their nearest kept ones, or, without AllowLoss, nothing
  // is merged. With NeverLarger nothing is merged either when the file
  // would grow by it: one map of every colour can make frames that had
  // small maps of their own take wider codes than the tables save.
  bool MergeLocalColorMaps(bool AllowLoss = true, bool NeverLarger = false);

  // Passes a recoverable format problem to OnWarning (dropped without one).
  void ReportWarning(TObject* Sender, Integer Severity, const std::string& Message);

  // The first frame rendered at the screen's size, made on first use and
  // kept (nullptr for an empty document); its changes are the document's.
  // The draw painter plays into it when one runs without poDirect.
  TBitmap* GetBitmap();
  // The cached rendering, without making one.
  TBitmap* GetCachedBitmap() const { return FBitmap; }
  // Frees the cached rendering; a draw painter playing into it is stopped
  // first.
  void FreeBitmap();
  // An empty offscreen bitmap of the screen's size with a copy of the
  // document's palette, when there is none yet.
  void MakeDrawBitmap();
  // Stops the draw painter and frees the cached rendering.
  void DropDrawBitmap() { StopDrawPainter(); }

  // Painters. Each plays the document onto a rectangle of a canvas (see
  // TGIFPainter). StartPainter returns an asynchronous painter still
  // suspended (TGIFPainter::Start lets it run); a synchronous one plays to
  // its end inside the call, which raises what ended it, and returns
  // nullptr, as it does for an empty document or rectangle. OwnerSlot (may
  // be nullptr) holds the painter while it lives.
  TGIFPainter* StartPainter(TGIFPainter** OwnerSlot, TCanvas* ACanvas, TPaintOptions Options,
                            const TRect& Rect);
  // Stops the painter held in Slot (the OwnerSlot it was started with)
  // and waits for it, serving the main thread's synchronised calls; a
  // synchronous one is only told to stop. Nothing when Slot holds none.
  void StopPainter(TGIFPainter** Slot);
  // Stops the painter Draw started, waits for it (as StopPainter) and
  // frees the offscreen bitmap.
  void StopDrawPainter();
  // Stops every painter and waits for the asynchronous ones; then frees
  // the offscreen bitmap.
  void StopAllPainters();
  // Every painter of the document; lock it to look at them.
  TThreadList* GetPainterList() const { return FPainters; }
  // The painter Draw started, or nullptr; read it with the list locked.
  TGIFPainter* GetShowPainter() const { return FShowPainter; }

  // Graphic behaviour.
  bool GetEmpty() override;
  Integer GetWidth() override { return FHeader->GetWidth(); }
  void SetWidth(Integer Value) override { SetScreenSize(Value, true); }
  Integer GetHeight() override { return FHeader->GetHeight(); }
  void SetHeight(Integer Value) override { SetScreenSize(Value, false); }
  // Identity only.
  bool Equals(TGraphic* Graphic) override { return Graphic == this; }
  HPALETTE GetPalette() override;
  void SetPalette(HPALETTE Value) override;
  // Loading stops with EOutOfMemory when the frames' rasters would take
  // more than the memory there is (a TDecodeBudget), the frames read so
  // far kept.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // The last LoadFromStream read the file's trailer: without it the file
  // ended, or held a block no reader knows, where a block should start,
  // and what followed is lost. (Whether each frame's data held all its
  // pixels is the frame's GetReadInPart.)
  bool GetTrailerRead() const { return FTrailerRead; }
  // What the frames being loaded may still take; nil outside a load.
  TDecodeBudget* GetLoadBudget() const { return FLoadBudget; }
  // While LoadFromStream runs: the bytes of the file being loaded and the
  // pixels its frames took so far, in all and beyond what each frame's own
  // data can describe; the decoder bounds both. Nil outside a load.
  struct TLoadTally {
    int64_t FileBytes = 0;
    int64_t Pixels = 0;
    int64_t Undescribed = 0;
    bool ColorsWarned = false;  // a map too short for its pixels was reported
    bool RampSupplied = false;  // the file had no map: the global map is a grey ramp
  };
  TLoadTally* GetLoadTally() const { return FLoadTally; }
  // While Optimize masks frames: how many frames served by the global map
  // take each index as their transparent colour, so a frame that needs one
  // takes the commonest its own pixels leave free without looking at every
  // other frame. Nil otherwise.
  struct TTransparentUse {
    Integer Frames[256] = {};
  };
  TTransparentUse* GetTransparentUse() const { return FTransparentUse; }
  // The image data Optimize wrote for a frame as it weighed its masking,
  // under the key of what that data codes (TGIFSubImage::CodingKey), for
  // the frame's next save to write rather than code the raster again.
  // Hidden: written with the frame's coding as read left aside; AsRead: it
  // is that coding. Dropped once the document is saved or cleared.
  struct TKeptCoding {
    TGIFSubImage::TRasterCoding Coding;  // as it was coded, checked before the key
    uint64_t Key = 0;
    bool Hidden = false, AsRead = false;
    std::vector<Byte> Data;
  };
  std::unordered_map<const TGIFSubImage*, TKeptCoding>& GetKeptCodings() { return FKeptCodings; }
  // The bytes the document was read from, where its frames' own codings
  // stand (nullptr when there are none to go back to).
  TGIFSource* GetSource() const { return FSource.get(); }
  // From a document: a deep copy; nil clears; another picture becomes the
  // only frame.
  void Assign(TPersistent* Source) override;

  // The rendering as a bitmap, and the whole file under GIFClipboardFormat
  // beside it; nothing for an empty document. Raises "Failed to store GIF
  // on clipboard" (giving nothing) when the file cannot be stored.
  void SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) override;
  // A global memory block holding a GIF file under GIFClipboardFormat, or a
  // bitmap under CF_BITMAP; Data 0 is fetched from the clipboard. Other
  // formats raise "Unsupported clipboard format".
  void LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) override;

  // Passes Sender (the document or one of its frames) to OnChange.
  void Changed(TObject* Sender) override;
  using TGraphic::Progress;

  TGIFWarningEvent OnWarning;
  TNotifyEvent OnPlayStart;
  TNotifyEvent OnFramePaint;
  TNotifyEvent OnFramePainted;
  TNotifyEvent OnLoopStart;
  TNotifyEvent OnPlayEnd;

 protected:
  // A bitmap receives a copy of the rendering.
  void AssignTo(TPersistent* Dest) override;
  // One frame is drawn at once; an animation is played by the draw
  // painter, into the offscreen bitmap (shown from there) or, with
  // poDirect, onto ACanvas. Drawing again onto the same canvas and
  // rectangle leaves a playing painter alone.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  // Optimised first when GIFOptimizeOnSave is set.
  void WriteData(TStream* Stream) override;

  TBitmap* FBitmap = nullptr;  // the cached rendering, owned

 private:
  friend class TGIFPainter;
  friend class TGIFImageList;
  friend class TGIFSubImage;

  void AssignImage(TGIFImage* Source);
  // Reuses or restarts the draw painter on ACanvas.
  void DrawAnimated(TCanvas* ACanvas, const TRect& Rect);
  void DeleteBitmap();
  // The rendering stretched onto Rect, or tiled with poTile.
  void DrawBitmapTiled(TCanvas* ACanvas, const TRect& Rect);
  // Checked against every frame's right (bottom) edge.
  void SetScreenSize(Integer Value, bool Horizontal);
  void DropRenderings();
  // The frames' cached renderings: a frame that renders joins the most
  // recent; past kKeptRenderings the least recent is dropped, so the
  // document costs about its rasters however many frames are drawn.
  void KeepRendering(TGIFSubImage* Frame);
  void ForgetRendering(TGIFSubImage* Frame);
  // Counts Delta local maps of Bits bits per pixel in or out.
  void CountLocalMap(Integer Bits, Integer Delta) { FLocalMapsOfBits[Bits] += Delta; }

  bool FDrawing = false;  // Draw is running; a nested call returns at once
  bool FTrailerRead = false;
  bool FIsInsideGetPalette = false;
  TDecodeBudget* FLoadBudget = nullptr;        // during LoadFromStream
  TLoadTally* FLoadTally = nullptr;            // during LoadFromStream
  TTransparentUse* FTransparentUse = nullptr;  // during Optimize
  std::unordered_map<const TGIFSubImage*, TKeptCoding> FKeptCodings;
  std::shared_ptr<TGIFSource> FSource;         // shared with copies
  TGIFImageList* FImages;
  TGIFHeader* FHeader;
  TThreadList* FPainters;  // of TGIFPainter, owned
  TGIFPainter* FShowPainter = nullptr;
  // False once the document is destroyed: a synchronous painter may lead
  // to that from a message it dispatches, and the calls that ran it must
  // not touch the document on the way out.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  HPALETTE FGlobalPalette = nullptr;  // owned
  TPaintOptions FDrawOptions;
  TReductionMethod FColorReduction;
  Integer FReductionBits;
  TDitherMethod FDitherMode;
  TEncoderKind FCompression;
  bool FCompactCoding = false;
  Byte FThreadPriority;
  Integer FAnimationSpeed;
  TColor FBackgroundColor = clNone;
  static constexpr size_t kKeptRenderings = 4;
  // Frames with a cached rendering, the most recently rendered last.
  std::vector<TGIFSubImage*> FRendered;
  std::mutex FRenderedLock;
  // How many frames of the list have a local map of each depth (0 to 8).
  Integer FLocalMapsOfBits[9] = {};
};

}  // namespace gif
