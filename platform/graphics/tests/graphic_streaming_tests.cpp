/*
 * Checks that a bitmap's pixels survive both the component text form and the binary "Data"
 * property that a graphic defines for a filer. TBitmapHolder exposes a bitmap as a published
 * property, registered at the start of the first test and removed at its end. TRecordingFiler
 * captures the binary property a graphic declares, writes its bytes and keeps the read callback. A
 * second graphic can then be filled from those bytes.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"

using namespace plat;

namespace {

// A filer that keeps what a graphic declares, writes its data into a memory
// stream and can read it back into another graphic.
class TRecordingFiler : public TFiler {
 public:
  // Names accumulates, while Stored and Reader keep only the latest declaration; data is written
  // only when the graphic says it has some.
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override {
    Names.push_back(Name);
    Stored = HasData;
    Reader = ReadData;
    if (HasData) WriteData(&Data);
  }
  // Plain properties are ignored; only the binary one is under test.
  void DefineProperty(const std::string&, const TReaderProc&, const TWriterProc&,
                      bool) override {}
  // Makes the instance declare its properties against this filer, which triggers
  // DefineBinaryProperty.
  void Declare(TPersistent* Instance) { DefinePropertiesOf(Instance, this); }

  std::vector<std::string> Names;
  bool Stored = false;
  TStreamProc Reader;
  TMemoryStream Data;
};

// A component showing a bitmap, as a form stores it.
class TBitmapHolder : public TComponent {
  PLAT_DECLARE_CLASS(TBitmapHolder, TComponent)
  using TComponent::TComponent;
  TBitmap* GetBitmap() { return &FBitmap; }
  TBitmap FBitmap;
};
PLAT_IMPLEMENT_CLASS(TBitmapHolder, TComponent, &NewComponent<TBitmapHolder>)

std::string WriteText(TComponent* Root) {
  TMemoryStream Stream;
  WriteComponentToStream(&Stream, Root);
  // Copies the whole stream from its start, whatever its position after writing.
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

}  // namespace

TEST(GraphicStreaming, BitmapRoundTripsThroughTheTextForm) {
  // Registration must come before writing so the holder's Bitmap is streamed at all.
  RegisterProperties(TBitmapHolder::StaticClass(),
                     {ClassProperty<TBitmapHolder, TBitmap>("Bitmap", &TBitmapHolder::GetBitmap)});
  TBitmapHolder Source(nullptr);
  Source.SetName("Holder");
  // An empty bitmap stores no data, so no Bitmap.Data line appears.
  EXPECT_EQ(WriteText(&Source), "object Holder: TBitmapHolder\nend\n");  // empty: no data

  Source.FBitmap.SetPixelFormat(pf24bit);
  Source.FBitmap.SetSize(5, 3);
  Source.FBitmap.GetCanvas()->SetPixel(4, 2, clBlue);
  Source.FBitmap.GetCanvas()->SetPixel(0, 0, clLime);
  const std::string Text = WriteText(&Source);
  // rfind from position 0 returning 0 is a starts-with test on the written text.
  EXPECT_EQ(Text.rfind("object Holder: TBitmapHolder\n  Bitmap.Data = {\n    ", 0), 0u) << Text;

  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  // Rewinds so reading starts at the beginning of the written text.
  Stream.SetPosition(0);
  TBitmapHolder Copy(nullptr);
  ReadComponentFromStream(&Stream, &Copy);
  EXPECT_EQ(Copy.FBitmap.GetWidth(), 5);
  EXPECT_EQ(Copy.FBitmap.GetHeight(), 3);
  EXPECT_EQ(Copy.FBitmap.GetCanvas()->GetPixel(4, 2), clBlue);
  EXPECT_EQ(Copy.FBitmap.GetCanvas()->GetPixel(0, 0), clLime);
  // Writing the copy again must reproduce the text exactly.
  EXPECT_EQ(WriteText(&Copy), Text);
  UnRegisterPublished(TBitmapHolder::StaticClass());
}

TEST(GraphicStreaming, DataPropertyCarriesTheGraphicsOwnFormat) {
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(3, 2);
  source.GetCanvas()->SetPixel(2, 1, clRed);

  TRecordingFiler writer;
  writer.Declare(&source);
  ASSERT_EQ(writer.Names, std::vector<std::string>{"Data"});
  EXPECT_TRUE(writer.Stored);
  ASSERT_GT(writer.Data.GetSize(), 0);

  TBitmap copy;
  TRecordingFiler reader;
  reader.Declare(&copy);
  // The copy is empty so nothing is stored, but its read callback is still captured and used
  // below.
  EXPECT_FALSE(reader.Stored);  // an empty graphic stores nothing
  // Rewinds the written bytes before the read callback consumes them.
  writer.Data.SetPosition(0);
  reader.Reader(&writer.Data);
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.GetHeight(), 2);
  EXPECT_EQ(copy.GetCanvas()->GetPixel(2, 1), clRed);
}
