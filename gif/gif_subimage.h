// TGIFSubImage: one frame of a GIF document: its placement, its raster of
// colour indexes, its local colour map, the extensions that precede it in
// the file, and the cached renderings derived from them.
//
// TGIFSubImage is implemented in:
//   gif_subimage.cpp     placement, raster, colour map, extensions
//   gif_file.cpp         reading and writing the frame's blocks
//   gif_lzw_decoder.cpp  DecodeRaster, CodesRaster, the LZW decoder
//   gif_encoder.cpp      EncodeRaster, through the encoders of gif_codecs.h
//   gif_render.cpp       Render, RenderDithered and drawing
//   gif_import.cpp       Assign from frames and platform pictures
//   gif_optimizer.cpp    TrimTransparentBorder, CropRaster
//   gif_masking.cpp      MaskUnchangedPixels and its steps, MaskOver and the
//                        weighing of its candidates, MaskFrames
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gif/gif_colormap.h"
#include "gif/gif_fwd.h"
#include "gif/gif_item.h"
#include "gif/gif_records.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/plat_assert.h"

namespace gif {

// The largest raster a frame may hold, in bytes (raster sizes are 32-bit
// quantities throughout the library); larger frames are refused with a
// GIFException. A host may lower it to bound the memory a file can claim.
inline int64_t GIFMaxRasterSize = 0x7FFFFFFF;

// A frame's raster block: from the runtime's block store (on large pages
// once a document holds many), a block of new Byte[] handed to it, or
// inside the frame when it is a few bytes (frames of a pixel or two, as
// long recordings of a still screen hold), which spares a block to
// allocate and free.
class TFrameRaster {
 public:
  static constexpr int64_t InlineSize = 8;
  TFrameRaster() = default;
  TFrameRaster(const TFrameRaster&) = delete;
  TFrameRaster& operator=(const TFrameRaster&) = delete;
  ~TFrameRaster() { Reset(); }
  Byte* Get() const { return FData; }
  // Takes a block of new Byte[], or drops the raster with null.
  void Reset(Byte* Data = nullptr);
  void Reset(std::unique_ptr<Byte[]> Data) { Reset(Data.release()); }
  // Hands over the raster as a block of new Byte[] (one from the store is
  // copied into one), the raster then empty; an inline raster stays, and
  // null is handed. Raises EOutOfMemory when the copy finds no memory.
  Byte* Release();
  // A new block of Size bytes (zeroed when asked); null when there is no
  // room, the old block then dropped.
  Byte* Allocate(int64_t Size, bool Zeroed);
  // The memory a raster of Size bytes takes as Allocate places it: the
  // bytes themselves inline, otherwise its block of the store with the
  // block's header and rounding.
  static int64_t BytesTaken(int64_t Size);
  // Trades rasters with Other, each block kept as it came: nothing is
  // copied but the bytes of an inline raster.
  void Swap(TFrameRaster& Other);
  // Whether the block came from the store (handing it over copies it).
  bool FromStore() const { return FStored != 0; }

 private:
  Byte* FData = nullptr;
  int64_t FStored = 0;  // the size of a block of the store; 0 for any other
  Byte FInline[InlineSize];
};

class TGIFSubImage : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFSubImage, TGIFItem)
  explicit TGIFSubImage(TGIFImage* AImage);
  // Takes itself out of its document's frame list.
  ~TGIFSubImage() override;
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  // Frees extensions, local colour map, raster and renderings; left and top
  // stay, width and height become 0.
  void Clear();
  bool IsEmpty() const;

  // The raster: one colour index per pixel, rows top to bottom, Width bytes
  // a row.
  Byte* GetData() const { return FData.Get(); }
  int64_t GetDataSize() const { return FDataSize; }
  // A new raster of Width x Height zero bytes (unset bytes when Zeroed is
  // false, for a caller that writes every one); a size that cannot be held
  // raises GIFException and leaves the frame without a raster.
  void AllocateRaster(bool Zeroed = true);
  void ReleaseRaster();
  // The pixels of the raster its image data held when the frame was read
  // from a file (the rest took the fill); -1 for a raster not so read, and
  // for a frame without an image.
  int64_t GetPixelsRead() const { return FPixelsRead; }
  // Read from image data that held fewer pixels than the raster.
  bool GetReadInPart() const { return FPixelsRead >= 0 && FPixelsRead < FDataSize; }
  // Allocates when needed; raises "Image is empty" for a frame of no area.
  void RequireRaster();
  // Bounds-checked access; raise "Invalid pixel coordinates".
  Byte& PixelAt(Integer X, Integer Y);
  Byte* RowAddress(Integer Y);

  // Placement: 1 left, 2 top, 3 width, 4 height; other indexes give 0 and
  // set nothing.
  Word GetPlacement(Integer Index) const;
  void SetPlacement(Integer Index, Word Value);
  // A new width or height reallocates the raster (contents lost); a frame
  // beyond the logical screen grows it, with warnings when it was not empty.
  void SetPlacementAll(Word Left, Word Top, Word Width, Word Height);
  TRect PlacementRect() const;
  Word GetLeft() const { return FImageDescriptor.Left; }
  Word GetTop() const { return FImageDescriptor.Top; }
  Word GetWidth() const { return FImageDescriptor.Width; }
  Word GetHeight() const { return FImageDescriptor.Height; }
  void SetLeft(Word Value) { SetPlacement(1, Value); }
  void SetTop(Word Value) { SetPlacement(2, Value); }
  void SetWidth(Word Value) { SetPlacement(3, Value); }
  void SetHeight(Word Value) { SetPlacement(4, Value); }

  bool GetInterlaced() const { return (FImageDescriptor.PackedFields & 0x40) != 0; }
  void SetInterlaced(bool Value);
  Integer GetColorResolution() const { return FColorMap->BitsPerPixel() - 1; }
  Integer GetBitsPerPixel() const { return FColorMap->BitsPerPixel(); }
  Byte RequiredVersion() override;

  TFrameDescriptorRec& ImageDescriptor() { return FImageDescriptor; }
  TGIFLocalColorMap* GetColorMap() const { return FColorMap; }
  // The local map when it has entries or the global map has none;
  // otherwise the document's global map.
  TGIFColorMap* EffectiveColorMap() const;
  TGIFExtensionList* GetExtensions() const { return FExtensions; }
  // Mirrors the transparent flag of the frame's graphic control extension.
  bool GetTransparent() const { return FTransparent; }
  // The first graphic control extension made for this frame, or nullptr.
  TGIFGraphicControlExtension* GetGraphicControlExtension() const { return FGraphicControl; }

  // The frame's palette, owned by the frame: the cached rendering's, a
  // cached one, the web palette when the document dithers, the document's
  // when the local map is empty, else one made from the local map.
  HPALETTE GetPalette();
  // Replaces the cached palette (0 drops it) and the renderings made with it.
  void SetPalette(HPALETTE Value);

  // The cached rendering, made on first use with progress "Rendering...";
  // nullptr for an empty frame or when the rendering was aborted silently.
  // Owned by the frame, and kept until the frame changes or its document
  // renders kKeptRenderings other frames after it (see TGIFImage).
  TBitmap* GetBitmap();
  // The colour a rendering gives each index, as 0xRRGGBB: the colours of
  // the map GetPalette's palette is made from (black past its end), or of
  // the web palette when the document dithers. Read from the colour maps
  // alone: no palette or rendering is made or looked at.
  void RenderColors(std::array<uint32_t, 256>& Colors) const;
  // A rendering apart from the cached one, into the caller's bitmap (a
  // painter keeps one for all its frames): Target becomes a 32-bit bitmap
  // of the frame's size, its pixels made anew only when it had another
  // size, and Mask (freed first when set) the transparency mask of a
  // transparent frame with a transparent pixel, or nullptr; both stay the
  // caller's. False, with Target left as it was, for an empty frame. It
  // reads the raster, the colour maps and the graphic control extension
  // and writes nothing of the frame's, so a painter's thread may render
  // while the main thread draws the frame. No progress is reported.
  bool RenderInto(TBitmap* Target, HBITMAP& Mask);
  // Drops the cached rendering; a bitmap given is converted into the frame.
  void SetBitmap(TBitmap* Value);
  bool GetRendered() const { return FBitmap != nullptr; }
  // True renders the frame, false drops the rendering.
  void SetRendered(bool Value);
  bool GetNeedMask() const { return FNeedMask; }
  // The transparency mask: set bits are transparent pixels.
  HBITMAP GetMask() const { return FMask; }
  // Renders again when a transparent frame still needs its mask; tells
  // whether the frame has one.
  bool MaskReady();
  void FreeBitmap();
  // Replaces the cached rendering with a new, empty bitmap.
  void FreshBitmap();
  void FreeMask();

  // Crops a transparent frame to the smallest block holding a pixel that is
  // not transparent; a wholly transparent frame is cleared. A block whose
  // place the frame's position cannot hold stays uncut.
  void TrimTransparentBorder();
  // Shrinks the frame to the block that changes what Previous shows (one
  // pixel when nothing does; not for a frame disposed to the background)
  // and makes transparent the pixels that show what Previous shows there,
  // choosing a transparent index that none of its own pixels uses, or
  // adding a colour, when the frame has none. When the frame would take
  // more bytes so, it stays as it was.
  void MaskUnchangedPixels(TGIFSubImage* Previous);
  // What the screen shows where the frame is drawn, as Optimize plays the
  // document: a cell a screen pixel, 0x00RRGGBB for a colour or
  // kNothingShown, the cell of screen pixel (x, y) at
  // Cells[(y - Top) * Stride + x - Left].
  struct TScreenCells {
    static constexpr uint32_t kNothingShown = 0xFF000000;
    const uint32_t* Cells;
    int64_t Stride;
    Integer Left, Top;
  };
  // Keeps only the block Left..Right x Top..Bottom of the raster (inclusive,
  // inside the frame) and moves the frame by Left and Top, which must leave
  // it where a position of 16 bits can place it.
  void CropRaster(Integer Left, Integer Top, Integer Right, Integer Bottom);
  // Whether the frame moved by Left and Top still has a position (a frame
  // may reach past 65535, its pixels there unplaceable).
  bool CanMoveBy(Integer Left, Integer Top) const {
    return GetLeft() + Left <= 0xFFFF && GetTop() + Top <= 0xFFFF;
  }

  // The frame's rectangle when the whole logical screen is drawn into Rect.
  TRect PlacementIn(const TRect& Rect) const;
  // Where tiles of the frame start when Rect is tiled with the screen.
  std::vector<TPoint> TilePositions(const TRect& Rect) const;
  // Draws the frame where it belongs when the logical screen is drawn into
  // Rect; with Tile, repeated over Rect at the screen's size.
  void PaintFrame(TCanvas* ACanvas, const TRect& Rect, bool ATransparent, bool Tile);
  // Draws the rendering stretched onto Rect, or tiled from the frame's
  // offset; through the mask when ATransparent and the frame is transparent.
  void DrawStretched(TCanvas* ACanvas, const TRect& Rect, bool ATransparent, bool Tile);
  // PaintFrame with a rendering of this frame from RenderInto.
  void PaintRendering(TCanvas* ACanvas, const TRect& Rect, bool ATransparent, bool Tile,
                      TBitmap* Bitmap, HBITMAP Mask);

  // From itself: nothing; from nil: Clear; from another frame: a deep copy
  // (placement, flags, raster, local map, extensions, rendering); from a
  // bitmap or another graphic: the picture converted into the frame (a
  // palette picture as it is; a deeper one with exactly its colours when
  // it shows at most 256, else reduced by the document's settings); from
  // a picture holder: its graphic.
  void Assign(TPersistent* Source) override;

  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  // Reads the image data at the stream's position (minimum code size,
  // sub-blocks, terminator) into a new raster of the frame's size, and
  // leaves the stream behind that data; GetPixelsRead tells how many
  // pixels they held.
  void DecodeRaster(TStream* Stream);
  // The same image data decoded a row at a time into a buffer of one row,
  // each row handed to RowDone with its place from the top (an interlaced
  // frame's in the order the data hold them): the frame's raster is never
  // made. Rows the data do not reach take the fill, as in DecodeRaster.
  void DecodeRasterRows(TStream* Stream,
                        const std::function<void(Integer Row, const Byte* Pixels)>& RowDone);
  // Writes the raster as image data with the document's encoder. With a
  // Limit (0 or more), false as soon as the data are certain to take more
  // than Limit bytes, the stream then holding part of them. OursSize, when
  // given, receives the size of the encoder's coding (as far as it went):
  // what was written, unless the frame's own coding as read was smaller
  // and went out instead.
  // A trial, when given, sets the LZW codings made and learns whether the
  // coder's table came to be full; the coding masking kept is not used.
  // The frame's coding as read may be left out, to be compared later, or
  // tried first, ours coded only where it does not code the raster.
  struct TTableTrial;
  bool EncodeRaster(TStream* Stream, int64_t Limit = -1, int64_t* OursSize = nullptr,
                    TTableTrial* Trial = nullptr);
  // How EncodeRaster codes a raster of this frame whose highest index is
  // Highest, with the maps and the document's settings as they stand;
  // Highest -1 stands for the frame's own pixels, read only where the
  // coding depends on them.
  struct TRasterCoding {
    Integer Bits = 0;        // the codes' minimum size, at least 2 written
    Integer ColorLimit = 0;  // every pixel must be below it
    bool Rle = false;        // the run coder; else LZW
    bool Compact = false;    // LZW as small as its codes go
    bool Own = false;        // the frame's coding as read goes out when smaller
    int64_t OwnSize = 0;     // and its size
  };
  TRasterCoding RasterCoding(Integer Highest = -1) const;
  enum TOwnCoding : Byte { ocCompared, ocLeftOut, ocFirst };
  struct TTableTrial {
    TTableCodings Codings = tcBoth;
    TOwnCoding Own = ocCompared;
    bool Filled = false;
    // The raster's coding as EncodeRaster found it, kept for a next trial
    // of the same pixels.
    bool Known = false;
    TRasterCoding Coding;
  };
  // A key of everything EncodeRaster's coding follows from with Coding:
  // the raster, its size and interlacing, the coding, and where the frame's
  // coding as read stands.
  uint64_t CodingKey(const TRasterCoding& Coding) const;
  // Writes the image data Optimize kept for the frame (see
  // TGIFImage::GetKeptCodings) where its key still holds for Coding, and
  // drops it; false when there is none to write.
  bool WriteKeptCoding(TStream* Stream, const TRasterCoding& Coding);
  // Whether the frame's coding as read (see TRasterCoding::Own) codes its
  // raster as it stands.
  bool CodedAsRead();
  // Codes Raster, of this frame's size and interlacing, as EncodeRaster
  // codes with Coding, the frame's coding as read left aside; Limit as for
  // EncodeRaster.
  bool EncodeRasterWith(TStream* Stream, const Byte* Raster, const TRasterCoding& Coding,
                        int64_t Limit = -1, TTableTrial* Trial = nullptr) const;
  // Pads the frame's colour map with black, the colour readers show there,
  // until it names every index the pixels use, so the frame keeps its
  // indices and can be written; the file's table is written as it was
  // (TGIFColorMap::PadBeyondFile). A pixel beyond the map that is not
  // transparent warns "Color not in color table", once a load. A frame
  // without any map (the file holds none) gets a grey ramp over its
  // indexes in the global map, with the warning "No global or local color
  // table defined", once a load.
  void CoverPixels();
  // Whether Data, image data as a file holds it (minimum code size of 2 to
  // 8, sub-blocks, terminator), codes exactly this frame's raster, as any
  // reader reads it: sound codes only, after the last pixel only the end
  // code or the rest of its byte, then the terminator, nothing said of
  // damage.
  bool CodesRaster(const Byte* Data, int64_t Size);

 protected:
  // A bitmap receives a copy of the rendering.
  void AssignTo(TPersistent* Dest) override;

  TBitmap* FBitmap = nullptr;  // the cached rendering, owned

 private:
  // The steps of MaskUnchangedPixels; each tells whether it changed the
  // frame.
  // MaskUnchangedPixels; with TrimFollows a frame that repeats the screen
  // wholly is made transparent whatever its size, for trimming to remove.
  void MaskUnchanged(TGIFSubImage* Previous, bool TrimFollows);
  // Makes the frame as small as its bytes go while it shows what it shows
  // over Screen: cut to the block that changes it (for a frame disposed to
  // the background, also to where it clears something), and of the pixels
  // that repeat the screen, all, none, or those in long runs made
  // transparent, or shown in their colour again, whichever codes
  // smallest; never larger than it was. TrimFollows as MaskUnchanged.
  // Work: the blocks it works in, kept from frame to frame, and which of
  // the candidates won the frame masked before over the same screen
  // (weighed first, as it mostly wins again), which receives this frame's.
  struct TMaskWork;
  void MaskOver(const TScreenCells& Screen, bool TrimFollows, TMaskWork& Work);
  // Masks every frame of Image over the screen as it plays (MaskOver), or,
  // where it cannot be played so, each against the frame before it
  // (MaskUnchanged); Step follows each frame but the first.
  static void MaskFrames(TGIFImage* Image, bool TrimFollows, const std::function<void()>& Step);
  // Writes the frame as SaveToStream does; with a Limit (0 or more), false
  // as soon as its bytes are certain to pass Limit, the stream then holding
  // part of them; Trial as for EncodeRaster.
  bool SaveWithin(TStream* Stream, int64_t Limit, TTableTrial* Trial = nullptr);
  // A transparent index none of the frame's pixels uses (or none Used
  // names, when given), taking another frame's where one fits, or black
  // added to the map; false when the map is full.
  bool ChooseTransparentIndex(Byte& Index, const bool* Used = nullptr);
  // The block of the frame's pixels that change what Previous shows, in
  // frame coordinates; false when none do.
  bool ChangedBlock(TGIFSubImage* Previous, TRect& Block);
  bool CropTo(const TRect& Block);
  bool MaskRepeats(TGIFSubImage* Previous);
  template <class F>
  void VisitOverlap(TGIFSubImage* Previous, F&& Visit);

  // Reads the frame's coding as read into Own; true when it codes the
  // raster as it stands.
  bool ReadCodingAsRead(std::vector<Byte>& Own);

  // The raster's row Y, for loops that stay inside the frame.
  Byte* RasterRow(Integer Y) const {
    PLAT_ASSERT(FData.Get() != nullptr && Y >= 0 && Y < GetHeight());
    return FData.Get() + int64_t{Y} * GetWidth();
  }

  friend class TGIFGraphicControlExtension;
  friend class TGIFImage;  // its optimiser runs the masking steps
  friend class TGIFImageList;
  friend class TGIFLocalColorMap;

  // The local map's depth changed: the document that counts it is told.
  void LocalBitsChanged(Integer OldBits, Integer NewBits);

  void AssignFrame(TGIFSubImage* Frame);
  void AssignGraphic(TGraphic* Graphic);
  void ImportBitmap(TBitmap* Bitmap);
  // Marks as transparent the pixels where Mask is not black.
  void AddMask(TBitmap* Mask);
  // The same for the pixels Marked names, row by row.
  void AddMask(const std::vector<bool>& Marked);
  void AddMaskHandle(HBITMAP Mask);
  // The index the pixels Marked names take: black appended to the local
  // map, or, when it is full, an entry no other pixel shows made black
  // (the two nearest colours made one when every entry shows).
  Byte TransparentEntry(const std::vector<bool>& Marked);
  // Reports to the document's progress event with the frame as Sender.
  void Progress(TProgressStage Stage, Byte PercentDone, bool RedrawNow, const char* Msg);
  // The running stage, every 32 rows.
  void RowProgress(Integer Row, const char* Msg);
  // Render the raster into a new bitmap; with MakeMask Mask receives the
  // mask of the pixels of TransparentIndex (nullptr when none is). Report
  // sends the rows' progress.
  TBitmap* Render(bool MakeMask, Byte TransparentIndex, HBITMAP& Mask, bool Report);
  TBitmap* RenderDithered(bool MakeMask, Byte TransparentIndex, HBITMAP& Mask, bool Report);
  // The rows of a rendering dithered onto the web palette, top to bottom:
  // Emit receives each row's indexes. With MakeMask the pixels of
  // TransparentIndex are left out of the dithering.
  void DitherRows(bool MakeMask, Byte TransparentIndex, bool Report,
                  const std::function<void(Integer, const Byte*)>& Emit);
  // The palette renderings are made with: GetPalette's without the cached
  // rendering's own, which a painter's thread must not look at.
  HPALETTE RenderPalette();
  // The cached rendering becomes Bitmap; the document keeps count of it.
  void SetRendering(TBitmap* Bitmap);
  // Draws Bitmap onto Rect (or tiled), through Mask when there is one.
  void DrawRendering(TCanvas* ACanvas, const TRect& Rect, bool Tile, TBitmap* Bitmap,
                     HBITMAP Mask);
  // Whether this rendering builds the mask, and with which index.
  bool StartMask(Byte& TransparentIndex);
  void SetMaskBitmap(HBITMAP Mask);
  // The logical screen's size (the frame's own extent without a document).
  TSize ScreenSize() const;

  HBITMAP FMask = nullptr;  // transparency mask of the rendering, owned
  bool FNeedMask = true;
  HPALETTE FLocalPalette = nullptr;  // owned
  TFrameRaster FData;
  int64_t FDataSize = 0;
  int64_t FPixelsRead = -1;  // see GetPixelsRead
  // Where the frame's image data stood in its document's source when it
  // was read (FSourceAt -1: nowhere); only a frame whose raster that data
  // still codes is written from it.
  int64_t FSourceAt = -1;
  int64_t FSourceSize = 0;
  // The colour map and the extension list live inside the frame, made and
  // ended where they would be as blocks of their own: a frame is fewer
  // blocks to allocate and free.
  alignas(TGIFLocalColorMap) Byte FColorMapSpace[sizeof(TGIFLocalColorMap)];
  alignas(TGIFExtensionList) Byte FExtensionsSpace[sizeof(TGIFExtensionList)];
  TGIFLocalColorMap* FColorMap;
  TFrameDescriptorRec FImageDescriptor{};
  TGIFExtensionList* FExtensions;
  bool FTransparent = false;
  // Whether EncodeRaster wrote the data of FSourceAt last: it codes the
  // raster then held. Beside FTransparent, in room the frame has anyway.
  bool FWroteAsRead = false;
  TGIFGraphicControlExtension* FGraphicControl = nullptr;  // owned by FExtensions
  // The document whose frame list holds this frame and counts its local
  // map's depth; nullptr outside a list.
  TGIFImage* FCountedIn = nullptr;
};

// The bytes of image data at the stream's position (the minimum code size,
// then sub-blocks up to the terminator or the end of the stream), what
// describes a frame's pixels; the stream stays where it was.
int64_t ImageDataBytes(TStream* Stream);

}  // namespace gif
