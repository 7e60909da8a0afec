// The editor's window-free operations on a GIF document: a bitmap made a
// frame with the reduction its pixel format calls for, the graphic control,
// comment and loop extensions, moving frames, tidying an animation before
// it is saved or played, the file-type table of importable pictures,
// loading pictures and GIF files and saving them with the editor's
// messages, fitting frame sizes, the palette settings in the registry, and
// the check of a typed integer. Every routine runs on the main thread.
//
// The routines here show and take the number of times the animation plays
// (0 for ever). The loop extension of frame 0 stores the repetitions after
// the first pass, as every player reads it: none for once, 0 for ever,
// plays - 1 otherwise; where frame 0 has two, the first counts.
#pragma once

#include <string>
#include <vector>

#include "gif/gif_colormap.h"
#include "gif/gif_fwd.h"
#include "gif/gif_types.h"
#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/registry.h"

namespace editor {

using namespace gif;

// A colour table that belongs to no document, edited by the palette
// dialog: the per-pixel duties of a colour map do nothing here.
class TCmdColorMap : public TGIFColorMap {
  PLAT_DECLARE_CLASS(TCmdColorMap, TGIFColorMap)
  TCmdColorMap() = default;
  void ReportWarning(Integer Severity, const std::string& Message) override {}
  void CountUsage(TColorMapHistogram& Histogram) override {}
  void RemapPixels(const TColorMapTranslation& Table) override {}
  bool Optimize() override { return false; }
  void NotifyChanged() override {}
};

// What LoadPictureFile needs of the image library's compound picture
// component, the main window's hidden reader of picture files that are
// neither GIF nor BMP (TPictorFileReader, pictor_reader.h).
class TPictorReader {
 public:
  virtual ~TPictorReader() = default;
  // Loads the file, the reader chosen by its extension; raises, or sets the
  // abort flag, when nothing was loaded (no picture is then held).
  virtual void LoadFromFile(const std::string& FileName) = 0;
  // The abort flag of the last load.
  virtual bool GetAbortFlag() = 0;
  // Reduces the picture in place to at most NColors colours (it stays 24
  // bits per pixel); BWMethod matters below 3 colours only.
  virtual void ConvertTo(Integer NColors, Byte BWMethod) = 0;
  // The platform bitmap of the current picture, owned by the reader.
  virtual TBitmap* GetBitmap() = 0;
  // The size of the current picture, before anything is made of it.
  virtual void PictureSize(Integer& Width, Integer& Height);
  // The size the last file declared for its picture, also when the load
  // was refused (0 x 0 when it declared none).
  virtual void DeclaredSize(Integer& Width, Integer& Height) { Width = Height = 0; }
  // The size FileName declares for its picture, asked of the reader its
  // extension chooses without reading any pixels (0 x 0 when it tells
  // none); the current picture stays.
  virtual void DeclaredSizeOf(const std::string& FileName, Integer& Width, Integer& Height) {
    Width = Height = 0;
  }
  // Which pixels of the current picture are transparent (less than half
  // opaque), row by row from the top; empty when it is opaque throughout.
  virtual std::vector<bool> TransparentPixels() { return {}; }
};

// ---- Frames

// Makes a frame of Bitmap and inserts it at Index, or appends it when Index
// is not below the frame count; returns its index. A bitmap of 8 to 32
// bits per pixel that shows at most 256 colours keeps exactly them; one
// that shows more is reduced by the octree quantiser to 256 colours with
// Floyd-Steinberg dithering; the colour maps are merged afterwards;
// other bitmaps use the document's own reduction settings and are merged
// only under the optimised global palette setting. A frame transparent
// somewhere and as large as the screen gets the disposal dpBackground.
Integer AddFrameFromBitmap(TGIFImage* Image, TBitmap* Bitmap, Integer Index);
// The frames of the animation Source copied into Image from Index on (at
// the end when Index is not below the frame count), each as Source shows
// it: its place on the screen, its pixels and colours (a frame drawn in
// Source's global colours gets them as its own), delay, disposal and
// transparency. Blocks without a picture are left out, and so are Source's
// loop extensions: the loop extension stays on Image's frame 0. The
// screen grows to hold Source's. Returns the index of the last frame
// copied, Index - 1 when none was.
Integer InsertAnimationFrames(TGIFImage* Image, TGIFImage* Source, Integer Index);
// Whether Image can still be shown once Source's frames are copied in as
// InsertAnimationFrames copies them (TFrameComposer::ComposedArea, what
// opening a file asks of it); Width and Height receive the screen it would
// then have.
bool AnimationInsertShows(TGIFImage* Image, TGIFImage* Source, Integer& Width, Integer& Height);
// Whether Image can still be shown once its frames at Indexes are deleted:
// on a screen far larger than its frames, the frames that go may be the
// ones that made it showable (opening's question again).
bool RemovalShows(TGIFImage* Image, const std::vector<Integer>& Indexes);
// The reduction of PaletteType (0 optimised global, 1 web cube, 2 local
// per frame) with Colors (8 to 256) and DitherMethod (0 nearest, 1
// Floyd-Steinberg); true when colour maps are to be merged after an import.
bool SetupColorReduction(TGIFImage* Image, Integer PaletteType, Integer DitherMethod,
                         Integer Colors);
// The first frame of a new animation (the document holds no other frame)
// gets the loop extension for LoopCount plays, Delay, the disposal
// dpBackground unless its picture gave it a graphic control extension,
// and the global colour map; a frame added to an animation is left alone.
// Index is not used.
void InitNewFrame(TGIFSubImage* Frame, Integer Index, Integer LoopCount, Integer Delay);
// The frame's graphic control extension; a frame without one gets one that
// changes nothing of how it shows (no delay, disposal dpNone, opaque): what
// the panels show for such a frame, so the user's change is the only one.
// The one way a frame is given an extension.
TGIFGraphicControlExtension* FrameControlAsShown(TGIFSubImage* Frame);
// The frame's delay in hundredths of a second, and its disposal, set
// through FrameControlAsShown: nothing else of the frame changes.
void SetFrameDelay(TGIFSubImage* Frame, Word Delay);
void SetFrameDisposal(TGIFSubImage* Frame, TDisposalMethod Disposal);
// Appends a comment extension holding Text, one line per line break.
void AddCommentExtension(TGIFSubImage* Frame, const std::string& Text);

// ---- The loop extension of frame 0

// The most plays a loop extension can store (65535 repetitions).
inline constexpr Integer kMaxPlayCount = 0x10000;

bool HasLoopExtension(TGIFImage* Image);
// The plays of frame 0's first loop extension (0 for ever); 1 without one.
Integer GetLoopCount(TGIFImage* Image);
// Makes the animation play Count times: frame 0's loop extensions store
// it, one is added when there is none, and Count 1 deletes them all.
// Nothing without frames or for a count outside 0..kMaxPlayCount.
void SetLoopCount(TGIFImage* Image, Integer Count);
// Puts a loop extension for PlayCount plays first on frame FrameIndex;
// nothing for a play count of 1, one outside 0..kMaxPlayCount, or a
// missing frame.
void AddLoopExtension(TGIFImage* Image, Integer FrameIndex, Integer PlayCount);
// Moves frame From to To; the loop extension stays on frame 0, unchanged.
// Nothing when From is -1, there is no Image, or an index is out of range.
void MoveFrame(Integer From, Integer To, TGIFImage* Image);

// ---- Whole animations

// Tidies an animation before a save (PreviewMode false) or a play: the
// global map is never empty, loop extensions live on frame 0 only (a new
// one holding LoopCount when frame 0 has none), each frame keeps only its
// last graphic control extension, with the delay, disposal and
// transparency it has, and empty comments are not saved. In preview mode,
// a frame 0 smaller than the screen of a document with a transparent frame
// makes the background colour SwatchColor (the main window's transparent
// colour; clNone leaves the background as it is).
void PrepareAnimation(TGIFImage* Image, bool PreviewMode, Integer LoopCount,
                      TColor SwatchColor = clNone);
// Target becomes the screen as the animation shows it with frame Index on
// it: the frames before it drawn in order over Background, each disposed
// as it says, then frame Index; its transparent pixels show what lies
// below. A 32-bit bitmap of the part of the screen the composer shows
// (TFrameComposer::ComposedArea); nothing is drawn for an Index that names
// no frame.
void RenderFrameAsShown(TGIFImage* Image, Integer Index, TColor Background, TBitmap* Target);
// Makes Color transparent in Frame: the pixels of every entry of its
// colours holding Color (Index, when it is one of them, becomes the
// transparent index, unless the frame's own already holds Color) show what
// lies below, and pixels that were transparent stay so; nothing else of
// the frame changes (its disposal and delay stay). A frame with no pixel
// of Color is left as it is. True when the frame changed.
bool MakeColorTransparent(TGIFSubImage* Frame, TColor Color, Integer Index = -1);
// The frames that are pictures: the blocks after the last picture (a
// comment before the end of the file), which the document keeps as frames
// without pixels so a save writes them where they were, are not counted.
Integer PictureFrameCount(TGIFImage* Image);
// Every frame's transparency as it is now (its graphic control
// extension's flag and index, or none), to be put back: the frames of the
// animation it was taken from, in their order.
class TTransparencyMemo {
 public:
  void Take(TGIFImage* Image);
  void Clear() { FFrames.clear(); }
  bool Empty() const { return FFrames.empty(); }
  // Whether Image holds exactly the frames it was taken from.
  bool Holds(TGIFImage* Image) const;
  // Makes it the memo of Image's frames, position by position (a document
  // read back from the file just written); false, and cleared, when Image
  // has another number of frames.
  bool Rebind(TGIFImage* Image);
  // Puts every frame's transparency back; a graphic control extension that
  // was made since and holds nothing else goes. Nothing, and false, unless
  // Holds(Image).
  bool Restore(TGIFImage* Image);
  // The same for Image's frame Frame alone.
  bool RestoreFrame(TGIFImage* Image, TGIFSubImage* Frame);

 private:
  struct TFrameState {
    TGIFSubImage* Frame;
    bool HadControl;
    bool Transparent;
    Byte Index;
  };
  static void Put(const TFrameState& State);
  std::vector<TFrameState> FFrames;
};
// Sorts every colour map by use, then merges the local maps into the
// global one. When the frames show more colours than one map holds, the
// user is asked first whether to reduce them; without a yes the maps stay.
// One colour-map question for a whole command: while one lives (the
// outermost, when they nest), OptimizeColorMaps asks at most once and
// gives every later animation of the command the same answer.
class TMergeQuestionScope {
 public:
  TMergeQuestionScope();
  ~TMergeQuestionScope();
  TMergeQuestionScope(const TMergeQuestionScope&) = delete;
  TMergeQuestionScope& operator=(const TMergeQuestionScope&) = delete;

 private:
  bool FOuter = false;
};
void OptimizeColorMaps(TGIFImage* Image);

// ---- Files

// The code of the name's extension in the table of importable pictures:
// 0 ".gif", 1 ".jpg", 2 ".bmp", 3 ".jif", 4 ".dcx", 5 ".ico", 6 ".pbm",
// 7 ".pcx", 8 ".ljp", 9 ".pgm", 10 ".pic", 11 ".png", 12 ".ppm", 13 ".rle",
// 14 ".tga", 15 ".tif", 16 ".wmf", 17 ".wpg", 18 ".avi"; 19 for any other
// extension the image library reads (".jpeg", ".tiff", ".pnm", ".emf",
// ...); 20 for any other.
constexpr Integer ftGIF = 0;
constexpr Integer ftBMP = 2;
constexpr Integer ftPicture = 19;
constexpr Integer ftUnknown = 20;
Integer FileTypeOfName(const std::string& FileName);
// The picture dialogs' filter: "All pictures" with every extension the
// image library reads, each of its formats apart (GIF first), and "All
// files". The patterns take each extension in lower and in upper case.
// The raw fax names (".fax", ".g3n", ".g3f") are not offered: the image
// library reads only TIFF files under them, not raw fax pages.
std::string PictureFilter();
// Reads a picture file into Bitmap: 0 on success, -1 on failure. Every
// failure is told to the user once: an unknown type as such, any other
// picture that cannot be read (missing, damaged, refused by its reader,
// no reader for its extension, or without a Reader) with the same
// "Error loading" message, and a picture too large to become a frame
// within a document's memory, or refused for its size by its reader, with
// its size; a BMP's size and a reader's picture's are asked first, so such
// a picture is refused before its pixels are read. A GIF with two or more
// frames that are not empty leaves Bitmap as it was unless FirstFrameOnly.
// Where the picture is clear (a GIF frame's transparent colour and the
// screen it leaves undrawn, the alpha of a reader's picture or of a 32-bit
// BMP), Bitmap is transparent, in a colour of its own that the frame made
// of it leaves out.
Integer LoadPictureFile(const std::string& FileName, TBitmap* Bitmap, Integer FileType,
                        bool FirstFrameOnly, TPictorReader* Reader);
// The picture of a GIF file read into Image (LoadGifFile), as
// LoadPictureFile gives it: its screen with the first frame on it; -1, told
// to the user with its size, for a screen too large to insert or far
// larger than the frame fills.
Integer GifFilePicture(TGIFImage* Image, const std::string& FileName, TBitmap* Bitmap);
// Loads a GIF file; a failure is told to the user and gives false.
bool LoadGifFile(TGIFImage* Image, const std::string& FileName);
// Prepares the animation (for playing unless FinalSave) and writes it over
// the file, which must exist unless Force; a failure is told to the user
// and gives false. SwatchColor goes to PrepareAnimation.
bool SaveGifFile(TGIFImage* Image, const std::string& FileName, bool FinalSave, bool Force,
                 TColor SwatchColor = clNone);

// ---- Sizes

// Mode 0 grows the animation to the larger of its own and the bitmap's
// size on each side, so no frame is cut; mode 1 cuts the bitmap to the
// animation's size; nothing for other modes or an animation without
// frames.
void FitFrameSize(TGIFImage* Image, TBitmap* Bitmap, Integer Mode);
// Cuts every frame that reaches beyond Size's width or height. A cut frame
// keeps its colours, extensions and transparency; one wholly outside keeps
// one row or column and moves inside.
void TrimFramesToSize(TGIFImage* Image, TBitmap* Size);
// Bitmap becomes its top-left Width x Height part (a new device-format
// bitmap), clear where it was.
void CropBitmap(TBitmap* Bitmap, Integer Height, Integer Width);

// ---- Small questions

// The colour index of the frame's bottom-left pixel.
Integer BottomLeftPixel(TGIFSubImage* Frame);
// Its colour; white when the frame has no colours or no such pixel.
TColor BottomLeftColor(TGIFSubImage* Frame);
// At least two frames are not empty.
bool HasSeveralFrames(TGIFImage* Image);
// The bytes of the document written as a GIF stream.
Integer EncodedSize(TGIFImage* Image);
// The bytes a save writes for Image: tidied as PrepareAnimation tidies it
// before a save, with the library's own encoder, and each raster plainly
// coded or, with Compact, in the smaller of its codings. Measured on a
// copy: Image is not changed.
int64_t SavedSize(TGIFImage* Image, bool Compact);

// ---- Settings

// The editor's settings key under the current user.
inline constexpr const char* kSettingsKey = "Software\\Morvane Software\\Zandrel\\Settings";
// One value of the open key Reg: a flag is true only for the text "1"; an
// integer is its decimal text. Any failure gives Default, as does an
// integer that is missing or does not parse.
bool ReadRegFlag(TRegistry* Reg, const std::string& Name, bool Default);
Integer ReadRegInt(TRegistry* Reg, const std::string& Name, Integer Default);
// "PaletteType" (2), "DitherMethod" (0), "MaxColorCount" (256),
// "MaxImportCount" (256) and "PaletteDefaults" (false) of the settings key,
// opened or made; every one takes its default when the key cannot be
// opened.
void ReadPaletteSettings(Integer& PaletteType, Integer& DitherMethod, Integer& MaxColorCount,
                         Integer& MaxImportCount, bool& PaletteDefaults);

// ---- Typed numbers

// A text that is not empty and holds only digits and spaces.
bool IsDigitsOrSpaces(const std::string& Text);
// Whether the control's text is a whole number of at most 32767
// (SignedLimit) or 65535; when it is not, the user is told, the text goes
// back to the control's Tag and the focus returns to it.
bool ValidateIntegerEdit(TControl* Control, bool SignedLimit);

}  // namespace editor
