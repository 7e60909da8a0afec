#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/components.h"
#include "platform/rtl/streams.h"

using namespace plat;

namespace {

// A filer that keeps what a graphic declares, writes its data into a memory
// stream and can read it back into another graphic.
class TRecordingFiler : public TFiler {
 public:
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override {
    Names.push_back(Name);
    Stored = HasData;
    Reader = ReadData;
    if (HasData) WriteData(&Data);
  }
  void Declare(TPersistent* Instance) { DefinePropertiesOf(Instance, this); }

  std::vector<std::string> Names;
  bool Stored = false;
  TStreamProc Reader;
  TMemoryStream Data;
};

}  // namespace

TEST(GraphicStreaming, DataPropertyCarriesTheGraphicsOwnFormat) {
  TBitmap Source;
  Source.SetPixelFormat(pf24bit);
  Source.SetSize(3, 2);
  Source.GetCanvas()->SetPixel(2, 1, clRed);

  TRecordingFiler Writer;
  Writer.Declare(&Source);
  ASSERT_EQ(Writer.Names, std::vector<std::string>{"Data"});
  EXPECT_TRUE(Writer.Stored);
  ASSERT_GT(Writer.Data.GetSize(), 0);

  TBitmap Copy;
  TRecordingFiler Reader;
  Reader.Declare(&Copy);
  EXPECT_FALSE(Reader.Stored);  // an empty graphic stores nothing
  Writer.Data.SetPosition(0);
  Reader.Reader(&Writer.Data);
  EXPECT_EQ(Copy.GetWidth(), 3);
  EXPECT_EQ(Copy.GetHeight(), 2);
  EXPECT_EQ(Copy.GetCanvas()->GetPixel(2, 1), clRed);
}
