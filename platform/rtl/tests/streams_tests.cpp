#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

std::string ReadAll(TStream& s) {
  std::string out(static_cast<size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// Runs the behaviour every seekable stream shares on `s`, which starts empty.
void CheckStreamBasics(TStream& s) {
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.GetSize(), 5);

  // A short read at the end moves what there is.
  char buf[16] = {};
  EXPECT_EQ(s.Seek(2, soFromBeginning), 2);
  EXPECT_EQ(s.Read(buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "llo");
  EXPECT_EQ(s.Seek(-4, soFromEnd), 1);
  EXPECT_EQ(s.Seek(1, soFromCurrent), 2);

  // Seeking past the end is allowed; reads there give nothing.
  EXPECT_EQ(s.Seek(100, soFromBeginning), 100);
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_EQ(s.GetSize(), 5);
  // A write there extends the data; the gap reads as zero.
  s.SetPosition(8);
  s.WriteBuffer("!", 1);
  EXPECT_EQ(ReadAll(s), std::string("hello\0\0\0!", 9));

  // Cutting back moves a position beyond the new end to the end.
  s.SetSize(3);
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_LE(s.GetPosition(), 3);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
}

}  // namespace

TEST(Streams, MemoryStreamBasics) {
  TMemoryStream m;
  CheckStreamBasics(m);
  EXPECT_EQ(std::memcmp(m.GetMemory(), "hel", 3), 0);
  // Growing through SetSize zero-fills.
  m.SetSize(6);
  EXPECT_EQ(ReadAll(m), std::string("hel\0\0\0", 6));
  m.Clear();
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetPosition(), 0);
  EXPECT_EQ(m.GetMemory(), nullptr);
}

TEST(Streams, MemoryStreamGrowsByManySmallWrites) {
  TMemoryStream m;
  for (uint32_t i = 0; i < 100000; ++i) m.WriteBuffer(&i, sizeof(i));
  ASSERT_EQ(m.GetSize(), 400000);
  const auto* words = static_cast<const uint32_t*>(m.GetMemory());
  for (uint32_t i = 0; i < 100000; i += 9999) EXPECT_EQ(words[i], i);
}

namespace {
// A stream that cannot seek, as a pipe: every seek reports -1.
class TSizelessStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t Count) override { return Count; }
  int64_t Seek(int64_t, uint16_t) override { return -1; }
};
}  // namespace

TEST(Streams, CopyFromAndLoadSave) {
  TMemoryStream src;
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  src.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));

  TMemoryStream part;
  src.SetPosition(10);
  EXPECT_EQ(part.CopyFrom(&src, 100), 100);
  EXPECT_EQ(ReadAll(part), data.substr(10, 100));
  // Count 0 copies the whole source from its start.
  TMemoryStream all;
  EXPECT_EQ(all.CopyFrom(&src, 0), 200000);
  EXPECT_EQ(ReadAll(all), data);

  // Copying more than the source holds raises.
  src.SetPosition(src.GetSize() - 5);
  EXPECT_THROW(part.CopyFrom(&src, 10), EReadError);
  // So do a negative count and a source that cannot tell its size; the
  // target is left as it was.
  const int64_t before = part.GetSize();
  EXPECT_THROW(part.CopyFrom(&src, -1), EReadError);
  TSizelessStream pipe;
  EXPECT_THROW(part.CopyFrom(&pipe, 0), EReadError);
  EXPECT_EQ(part.GetSize(), before);

  ztest::TTempFolder dir;
  src.SaveToFile(dir / "data.bin");
  TMemoryStream loaded;
  loaded.LoadFromFile(dir / "data.bin");
  EXPECT_EQ(loaded.GetPosition(), 0);
  EXPECT_EQ(ReadAll(loaded), data);
  EXPECT_EQ(dir.Listing(), "data.bin");
}

TEST(Streams, FileStreamBasicsAndModes) {
  ztest::TTempFolder dir;
  const std::string name = dir / "f.bin";
  {
    TFileStream f(name, fmCreate);
    CheckStreamBasics(f);
  }
  EXPECT_EQ(ztest::ReadFile(name), "hel");
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetMode(), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetFileName(), name);
    EXPECT_EQ(f.Write("x", 1), 0);  // read-only: nothing written
    EXPECT_EQ(ReadAll(f), "hel");
  }
  {
    TFileStream f(name, fmOpenWrite);  // opening to write keeps the contents
    f.WriteBuffer("J", 1);
  }
  EXPECT_EQ(ztest::ReadFile(name), "Jel");
  {
    TFileStream f(name, fmCreate | fmShareExclusive);  // creating truncates
    EXPECT_EQ(f.GetSize(), 0);
  }
  EXPECT_EQ(ztest::ReadFile(name), "");
}

TEST(Streams, FileStreamErrorsNameTheFile) {
  ztest::TTempFolder dir;
  struct Case {
    std::string name;
    uint16_t mode;
    bool create_error;
  };
  const Case cases[] = {
      {dir / "missing.gif", fmOpenRead, false},
      {dir / "missing.gif", fmOpenReadWrite, false},
      {dir / "no/such/folder/new.gif", fmCreate, true},
      {dir.Path(), fmOpenRead, false},  // a folder is not a file
      {dir.Path(), fmCreate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TFileStream f(c.name, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const EStreamError& e) {
      EXPECT_EQ(Is<EFCreateError>(&e), c.create_error) << e.ClassName();
      EXPECT_EQ(Is<EFOpenError>(&e), !c.create_error) << e.ClassName();
      EXPECT_NE(e.Message.find("\"" + c.name + "\""), std::string::npos) << e.Message;
    }
  }
}

TEST(Streams, FileStreamSizesAre64Bit) {
  ztest::TTempFolder dir;
  const int64_t big = (int64_t{5} << 30) + 3;  // sparse, so it costs no disk
  TFileStream f(dir / "big.bin", fmCreate);
  f.SetSize(big);
  EXPECT_EQ(f.GetSize(), big);
  EXPECT_EQ(f.Seek(-1, soFromEnd), big - 1);
  f.WriteBuffer("z", 1);
  EXPECT_EQ(f.GetPosition(), big);
  char c = 0;
  f.SetPosition(big - 1);
  f.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(FileGetSize(dir / "big.bin"), big);
}

TEST(Streams, TempFileStreamIsDeletedWhenFreed) {
  ztest::TTempFolder dir;
  std::string name;
  {
    TTempFileStream t(dir / "new/sub", "pictor");  // missing folders are created
    name = t.GetFileName();
    EXPECT_EQ(ExtractFilePath(name), dir / "new/sub/");
    EXPECT_EQ(ExtractFileName(name).substr(0, 3), "pic");
    EXPECT_EQ(ExtractFileExt(name), ".tmp");
    t.WriteBuffer("abc", 3);
    EXPECT_EQ(ReadAll(t), "abc");
    EXPECT_TRUE(FileExists(name));
  }
  EXPECT_FALSE(FileExists(name));
}
