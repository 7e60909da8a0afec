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
  EXPECT_FALSE(reader.Stored);  // an empty graphic stores nothing
  writer.Data.SetPosition(0);
  reader.Reader(&writer.Data);
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.GetHeight(), 2);
  EXPECT_EQ(copy.GetCanvas()->GetPixel(2, 1), clRed);
}
