// The extension blocks that precede a frame in a GIF file: graphic control,
// plain text, comment and application extensions (with the animation loop
// extension), and the registries that choose the class reading a block: by
// label, and for application extensions by their 11-byte identifier.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gif/gif_item.h"
#include "gif/gif_records.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/classes.h"

namespace gif {

class TGIFExtension : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFExtension, TGIFItem)
  explicit TGIFExtension(TGIFSubImage* AFrame);
  // Takes itself out of its frame's extension list.
  ~TGIFExtension() override;
  TGIFExtension(const TGIFExtension&) = delete;
  TGIFExtension& operator=(const TGIFExtension&) = delete;

  TGIFSubImage* GetFrame() const { return FFrame; }
  Byte RequiredVersion() override { return 2; }
  virtual Byte ExtensionLabel() = 0;
  // Writes the introducer and the label.
  void SaveToStream(TStream* Stream) override;
  // Reads the introducer and the label and checks both.
  void LoadFromStream(TStream* Stream) override;

  // The class that should read the block whose label was just read, asked
  // of class Self: a class-level virtual method (application extensions
  // override it to look at their identifier). May move the stream; nullptr
  // when none fits.
  static TClassMethod<TClass(TStream*)> ResolveClass;
  // A new extension of class Class for Frame (not yet in its list).
  static TGIFExtension* Create(TClass Class, TGIFSubImage* Frame);

 private:
  TGIFSubImage* FFrame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
  PLAT_DECLARE_CLASS(TGIFGraphicControlExtension, TGIFExtension)
  // Becomes the frame's graphic control extension when it has none.
  explicit TGIFGraphicControlExtension(TGIFSubImage* AFrame);
  // Clears the frame's transparency when it carried it, and the frame's link.
  ~TGIFGraphicControlExtension() override;

  Byte ExtensionLabel() override { return bsGraphicControlExtension; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

  TGraphicControlRec& GetRecord() { return FGCExtension; }
  bool GetTransparent() const { return (FGCExtension.PackedFields & 0x01) != 0; }
  void SetTransparent(bool Value);
  Byte GetTransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // An index beyond a non-empty effective colour map warns and stores 0.
  void SetTransparentColorIndex(Byte Index);
  TColor GetTransparentColor();
  // Adds the colour to the frame's effective colour map when missing.
  void SetTransparentColor(TColor Color);
  Word GetDelayTime() const { return FGCExtension.DelayTime; }
  void SetDelayTime(Word Value) { FGCExtension.DelayTime = Value; }
  bool GetUserInput() const { return (FGCExtension.PackedFields & 0x02) != 0; }
  TDisposalMethod GetDisposalMethod() const {
    return static_cast<TDisposalMethod>((FGCExtension.PackedFields >> 2) & 0x07);
  }
  // Keeps the value's low 3 bits.
  void SetDisposalMethod(TDisposalMethod Value);

 private:
  TGraphicControlRec FGCExtension{};
};

class TGIFTextExtension : public TGIFExtension {
  PLAT_DECLARE_CLASS(TGIFTextExtension, TGIFExtension)
  explicit TGIFTextExtension(TGIFSubImage* AFrame);
  ~TGIFTextExtension() override;
  Byte ExtensionLabel() override { return bsPlainTextExtension; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TPlainTextRec& GetRecord() { return FPlainTextExtension; }
  TStringList* GetText() const { return FText; }

 private:
  TPlainTextRec FPlainTextExtension{};
  TStringList* FText;
};

class TGIFCommentExtension : public TGIFExtension {
  PLAT_DECLARE_CLASS(TGIFCommentExtension, TGIFExtension)
  explicit TGIFCommentExtension(TGIFSubImage* AFrame);
  ~TGIFCommentExtension() override;
  Byte ExtensionLabel() override { return bsCommentExtension; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  // The lines, one a sub-block; made when first asked for, so a comment of
  // no text costs no list.
  TStringList* GetText() const;
  // Whether a line holds a byte: a comment without writes its terminator
  // alone.
  bool HasText() const;

 private:
  mutable TStringList* FText = nullptr;
};

class TGIFApplicationExtension : public TGIFExtension {
  PLAT_DECLARE_CLASS(TGIFApplicationExtension, TGIFExtension)
  explicit TGIFApplicationExtension(TGIFSubImage* AFrame);
  Byte ExtensionLabel() override { return bsApplicationExtension; }
  // Always written with block size 11.
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TAppIdentRec& GetIdent() { return FIdent; }
  // The 11 identifier and authentication bytes as a string.
  std::string GetIdentifier() const;
  void SetIdentifier(const std::string& Value);

  // The class-level resolution of application extensions.
  static TClass ResolveApplicationClass(TClass Self, TStream* Stream);

 protected:
  virtual void WritePayload(TStream* Stream) = 0;
  virtual void ReadPayload(TStream* Stream) = 0;

 private:
  TAppIdentRec FIdent{};
};

// The animation loop extension ("NETSCAPE2.0", also "ANIMEXTS1.0"). Its
// count is of repetitions after the first pass: 0 forever, N plays N + 1
// times; without one an animation plays once.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  PLAT_DECLARE_CLASS(TGIFAppExtNSLoop, TGIFApplicationExtension)
  explicit TGIFAppExtNSLoop(TGIFSubImage* AFrame);
  // 0 plays forever.
  Word GetLoopCount() const { return FLoops; }
  void SetLoopCount(Word Value) { FLoops = Value; }
  // 0 is not written.
  Cardinal GetBufferSize() const { return FBufferSize; }
  void SetBufferSize(Cardinal Value) { FBufferSize = Value; }

 protected:
  void WritePayload(TStream* Stream) override;
  void ReadPayload(TStream* Stream) override;

 private:
  Word FLoops = 0;
  Cardinal FBufferSize = 0;
};

// A data sub-block kept as read.
class TGIFBlock : public TObject {
 public:
  explicit TGIFBlock(Byte ASize) : FSize(ASize), FData(new Byte[ASize]()) {}
  Byte GetSize() const { return FSize; }
  Byte* GetData() const { return FData.get(); }
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;

 private:
  Byte FSize;
  std::unique_ptr<Byte[]> FData;
};

// An application extension of unknown identifier: its payload byte for byte.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  PLAT_DECLARE_CLASS(TGIFUnknownAppExtension, TGIFApplicationExtension)
  explicit TGIFUnknownAppExtension(TGIFSubImage* AFrame);
  Integer GetBlockCount() const { return static_cast<Integer>(FBlocks.size()); }
  TGIFBlock* BlockAt(Integer Index) const { return FBlocks.at(Index).get(); }

 protected:
  void WritePayload(TStream* Stream) override;
  void ReadPayload(TStream* Stream) override;

 private:
  std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

// Registries, searched from the last registration back. The standard
// classes are registered when a registry is first used; the unit's
// shutdown frees both.
void RegisterExtension(Byte Label, TClass ExtensionClass);
TClass FindExtension(Byte Label);
// Ident: the 11 identifier and authentication bytes, compared byte by byte.
void RegisterAppExtension(const std::string& Ident, TClass ExtensionClass);
TClass FindAppExtension(const TAppIdentRec& Ident);
void FreeExtensionRegistries();

// Text as data sub-blocks: lines cut into pieces of at most 255 bytes (empty
// lines write nothing), then a zero byte. Reading gives one line per
// sub-block, bytes kept whole.
void WriteTextBlocks(TStream* Stream, TStringList* Text);
void ReadTextBlocks(TStream* Stream, TStringList* Text);

}  // namespace gif
