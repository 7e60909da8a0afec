#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "testing/named_pipe.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

std::string ReadAll(TStream& s) {
  std::string Out(static_cast<size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(Out.data(), static_cast<int32_t>(Out.size()));
  return Out;
}

// Runs the behaviour every seekable stream shares on `s`, which starts empty.
void CheckStreamBasics(TStream& s) {
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.GetSize(), 5);

  // A short read at the end moves what there is.
  char Buf[16] = {};
  EXPECT_EQ(s.Seek(2, soFromBeginning), 2);
  EXPECT_EQ(s.Read(Buf, 10), 3);
  EXPECT_EQ(std::string(Buf, 3), "llo");
  EXPECT_EQ(s.Seek(-4, soFromEnd), 1);
  EXPECT_EQ(s.Seek(1, soFromCurrent), 2);

  // Seeking past the end is allowed; reads there give nothing.
  EXPECT_EQ(s.Seek(100, soFromBeginning), 100);
  EXPECT_EQ(s.Read(Buf, 4), 0);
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
  EXPECT_THROW(s.ReadBuffer(Buf, 4), EReadError);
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
  const auto* Words = static_cast<const uint32_t*>(m.GetMemory());
  for (uint32_t i = 0; i < 100000; i += 9999) EXPECT_EQ(Words[i], i);
}

// Shared data stays as it was, and alive, whatever the stream does next;
// the stream goes on with data of its own, the same as if it had never
// been shared. Sharing itself copies nothing.
TEST(Streams, SharedMemoryStaysAsItWasWhateverTheStreamDoes) {
  struct TCase {
    const char* Name;
    std::function<void(TMemoryStream&)> Change;
    std::string After;  // the stream's data after the change
  };
  const TCase Cases[] = {
      {"a write over it", [](TMemoryStream& m) { m.SetPosition(1); m.WriteBuffer("EL", 2); },
       "hELlo world"},
      {"a write past its end", [](TMemoryStream& m) { m.SetPosition(13); m.WriteBuffer("!", 1); },
       std::string("hello world\0\0!", 14)},
      {"growing", [](TMemoryStream& m) { m.SetSize(100000); }, "hello world" + std::string(99989, '\0')},
      {"cutting", [](TMemoryStream& m) { m.SetSize(4); }, "hell"},
      {"clearing", [](TMemoryStream& m) { m.Clear(); }, ""},
      {"loading another", [](TMemoryStream& m) {
         TMemoryStream Other;
         Other.WriteBuffer("other", 5);
         m.LoadFromStream(&Other);
       }, "other"},
  };
  for (const TCase& c : Cases) {
    TMemoryStream m;
    m.WriteBuffer("hello world", 11);
    const std::shared_ptr<const uint8_t> Shared = m.ShareMemory();
    ASSERT_EQ(Shared.get(), m.GetMemory()) << c.Name;
    EXPECT_EQ(m.ShareMemory(), Shared) << c.Name;
    c.Change(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Shared.get()), 11), "hello world") << c.Name;
    EXPECT_EQ(ReadAll(m), c.After) << c.Name;
    // Writing again touches only the stream's own data.
    m.SetPosition(0);
    m.WriteBuffer("J", 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Shared.get()), 11), "hello world") << c.Name;
  }
  // The shared data outlives the stream; an empty stream shares nothing.
  std::shared_ptr<const uint8_t> Kept;
  {
    TMemoryStream m;
    EXPECT_EQ(m.ShareMemory(), nullptr);
    m.WriteBuffer("kept", 4);
    Kept = m.ShareMemory();
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Kept.get()), 4), "kept");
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
  TMemoryStream Src;
  std::string Data(200000, '\0');
  for (size_t i = 0; i < Data.size(); ++i) Data[i] = static_cast<char>(i * 7);
  Src.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));

  TMemoryStream Part;
  Src.SetPosition(10);
  EXPECT_EQ(Part.CopyFrom(&Src, 100), 100);
  EXPECT_EQ(ReadAll(Part), Data.substr(10, 100));
  // Count 0 copies the whole source from its start.
  TMemoryStream All;
  EXPECT_EQ(All.CopyFrom(&Src, 0), 200000);
  EXPECT_EQ(ReadAll(All), Data);

  // Copying more than the source holds raises.
  Src.SetPosition(Src.GetSize() - 5);
  EXPECT_THROW(Part.CopyFrom(&Src, 10), EReadError);
  // So do a negative count and a source that cannot tell its size; the
  // target is left as it was.
  const int64_t Before = Part.GetSize();
  EXPECT_THROW(Part.CopyFrom(&Src, -1), EReadError);
  TSizelessStream Pipe;
  EXPECT_THROW(Part.CopyFrom(&Pipe, 0), EReadError);
  EXPECT_EQ(Part.GetSize(), Before);

  ztest::TTempFolder Dir;
  Src.SaveToFile(Dir / "data.bin");
  TMemoryStream Loaded;
  Loaded.LoadFromFile(Dir / "data.bin");
  EXPECT_EQ(Loaded.GetPosition(), 0);
  EXPECT_EQ(ReadAll(Loaded), Data);
  EXPECT_EQ(Dir.Listing(), "data.bin");
}

TEST(Streams, FileStreamBasicsAndModes) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "f.bin";
  {
    TFileStream f(Name, fmCreate);
    CheckStreamBasics(f);
  }
  EXPECT_EQ(ztest::ReadFile(Name), "hel");
  {
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetMode(), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetFileName(), Name);
    EXPECT_EQ(f.Write("x", 1), 0);  // read-only: nothing written
    EXPECT_EQ(ReadAll(f), "hel");
  }
  {
    TFileStream f(Name, fmOpenWrite);  // opening to write keeps the contents
    f.WriteBuffer("J", 1);
  }
  EXPECT_EQ(ztest::ReadFile(Name), "Jel");
  {
    TFileStream f(Name, fmCreate | fmShareExclusive);  // creating truncates
    EXPECT_EQ(f.GetSize(), 0);
  }
  EXPECT_EQ(ztest::ReadFile(Name), "");
}

TEST(Streams, FileStreamErrorsNameTheFile) {
  ztest::TTempFolder Dir;
  // Only regular files open: a pipe would block the open until some
  // program wrote to it, and a device's reads may never end.
  ztest::TNamedPipe Pipe(Dir / "x.gif");
  struct Case {
    std::string name;
    uint16_t mode;
    bool create_error;
  };
  const Case Cases[] = {
      {Dir / "missing.gif", fmOpenRead, false},
      {Dir / "missing.gif", fmOpenReadWrite, false},
      {Dir / "no/such/folder/new.gif", fmCreate, true},
      {Dir.Path(), fmOpenRead, false},  // a folder is not a file
      {Dir.Path(), fmCreate, true},
      {Pipe.Path(), fmOpenRead, false},
      {Pipe.Path(), fmOpenWrite, false},
      {Pipe.Path(), fmOpenReadWrite, false},
      {Pipe.Path(), fmCreate, true},
      {"/dev/zero", fmOpenRead, false},
  };
  for (const Case& c : Cases) {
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
  EXPECT_FALSE(Pipe.Rescued()) << "an open blocked on the pipe";
}

TEST(Streams, FileStreamSizesAre64Bit) {
  ztest::TTempFolder Dir;
  const int64_t Big = (int64_t{5} << 30) + 3;  // sparse, so it costs no disk
  TFileStream f(Dir / "big.bin", fmCreate);
  f.SetSize(Big);
  EXPECT_EQ(f.GetSize(), Big);
  EXPECT_EQ(f.Seek(-1, soFromEnd), Big - 1);
  f.WriteBuffer("z", 1);
  EXPECT_EQ(f.GetPosition(), Big);
  char c = 0;
  f.SetPosition(Big - 1);
  f.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(FileGetSize(Dir / "big.bin"), Big);
}

TEST(Streams, TempFileStreamIsDeletedWhenFreed) {
  ztest::TTempFolder Dir;
  std::string Name;
  {
    TTempFileStream t(Dir / "new/sub", "pictor");  // missing folders are created
    Name = t.GetFileName();
    EXPECT_EQ(ExtractFilePath(Name), Dir / "new/sub/");
    EXPECT_EQ(ExtractFileName(Name).substr(0, 3), "pic");
    EXPECT_EQ(ExtractFileExt(Name), ".tmp");
    t.WriteBuffer("abc", 3);
    EXPECT_EQ(ReadAll(t), "abc");
    EXPECT_TRUE(FileExists(Name));
  }
  EXPECT_FALSE(FileExists(Name));
}
