/*
 * Checks a buffered file stream against the plain file stream it must behave like, then checks
 * that it reads back its own writes and throws on bad input. RunScript runs both streams with one
 * script over two copies of the same patterned file. After every step it asserts that results,
 * positions and sizes agree. Once both streams are closed, it asserts the two files are byte for
 * byte the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/exceptions.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

// Each byte depends on its position, so a read from the wrong offset returns different bytes and
// the comparison fails.
std::string Pattern(size_t Size) {
  std::string S(Size, '\0');
  for (size_t i = 0; i < Size; ++i) S[i] = static_cast<char>(i * 31 + i / 251);
  return S;
}

// One step of a script run against a plain and a buffered stream over two
// copies of the same file: every result, position and byte read must agree.
struct TStep {
  // Value is a byte count for Read and Write, an offset for Seek and a new size for SetSize;
  // Origin matters only to Seek.
  enum { Read, Write, Seek, SetSize } Kind;
  int64_t Value;
  uint16_t Origin;
};

void RunScript(const std::vector<TStep>& Script, int32_t BufferSize, uint16_t Mode) {
  ztest::TTempFolder Dir;
  const std::string Plain = Dir / "plain", Buffered = Dir / "buffered";
  ztest::WriteFile(Plain, Pattern(1000));
  ztest::WriteFile(Buffered, Pattern(1000));
  {
    // The streams live in this inner scope, so both are destroyed before the files are compared;
    // anything the buffered stream still holds must reach its file by then.
    TFileStream A(Plain, Mode);
    TBufferedFileStream B(Buffered, Mode, BufferSize);
    int StepIndex = 0;
    for (const TStep& Step : Script) {
      SCOPED_TRACE(testing::Message() << "step " << StepIndex++ << ", buffer " << BufferSize);
      switch (Step.Kind) {
        case TStep::Read: {
          // Both buffers start as 'x', so bytes a short read leaves untouched must match too; a
          // negative count gets an empty buffer but is still passed to Read as given.
          std::string BytesA(static_cast<size_t>(std::max<int64_t>(Step.Value, 0)), 'x');
          std::string BytesB = BytesA;
          ASSERT_EQ(A.Read(BytesA.data(), int32_t(Step.Value)),
                    B.Read(BytesB.data(), int32_t(Step.Value)));
          ASSERT_EQ(BytesA, BytesB);
          break;
        }
        case TStep::Write: {
          const std::string Bytes(static_cast<size_t>(Step.Value), 'w');
          ASSERT_EQ(A.Write(Bytes.data(), int32_t(Step.Value)),
                    B.Write(Bytes.data(), int32_t(Step.Value)));
          break;
        }
        case TStep::Seek:
          ASSERT_EQ(A.Seek(Step.Value, Step.Origin), B.Seek(Step.Value, Step.Origin));
          break;
        case TStep::SetSize:
          A.SetSize(Step.Value);
          B.SetSize(Step.Value);
          break;
      }
      // Checked after every kind of step, a refused Seek included, so a difference shows up at the
      // step that caused it.
      ASSERT_EQ(A.GetPosition(), B.GetPosition());
      ASSERT_EQ(A.GetSize(), B.GetSize());
    }
  }
  EXPECT_EQ(ztest::ReadFile(Plain), ztest::ReadFile(Buffered));
}

TEST(BufferedFileStream, BehavesAsThePlainFileStream) {
  using S = TStep;
  // Reads of many sizes, short reads at the end, seeks from each origin, a seek past the end, one
  // before the start, and counts of zero and below.
  const std::vector<TStep> Reading = {
      {S::Read, 1, 0},      {S::Read, 3, 0},        {S::Seek, 2, soFromCurrent},
      {S::Read, 10, 0},     {S::Seek, -5, soFromCurrent}, {S::Read, 7, 0},
      {S::Read, 300, 0},    {S::Seek, 990, soFromBeginning}, {S::Read, 20, 0},  // short
      {S::Read, 5, 0},      {S::Seek, -1, soFromEnd},  {S::Read, 4, 0},
      {S::Seek, 50, soFromEnd}, {S::Read, 4, 0},      // past the end: nothing
      {S::Seek, -2000, soFromCurrent},                // refused, stays
      {S::Read, 2, 0},      {S::Seek, 0, soFromBeginning}, {S::Read, 1000, 0},
      {S::Seek, 17, soFromBeginning}, {S::Read, 0, 0}, {S::Read, -3, 0}, {S::Read, 64, 0},
  };
  // Mixes reads and writes, writes past the old end, shrinks the file to 500 with SetSize, then
  // writes at 600 to leave a gap.
  const std::vector<TStep> Mixed = {
      {S::Read, 10, 0},     {S::Write, 5, 0},       {S::Seek, -8, soFromCurrent},
      {S::Read, 12, 0},     {S::Seek, 998, soFromBeginning}, {S::Write, 10, 0},
      {S::Seek, -20, soFromEnd}, {S::Read, 30, 0},  {S::SetSize, 500, 0},
      {S::Read, 5, 0},      {S::Seek, 495, soFromBeginning}, {S::Read, 10, 0},
      {S::Seek, 600, soFromBeginning}, {S::Write, 3, 0}, {S::Seek, 590, soFromBeginning},
      {S::Read, 20, 0},
  };
  // Size 1 makes nearly every step cross a buffer boundary; 65536 holds the whole 1000-byte file
  // at once.
  for (int32_t BufferSize : {1, 7, 64, 65536}) {
    RunScript(Reading, BufferSize, fmOpenRead);
    RunScript(Mixed, BufferSize, fmOpenReadWrite);
  }
}

TEST(BufferedFileStream, ReadsItsOwnWrites) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "file";
  ztest::WriteFile(Name, Pattern(100));
  TBufferedFileStream Stream(Name, fmOpenReadWrite, 16);
  char Byte;
  ASSERT_EQ(Stream.Read(&Byte, 1), 1);
  // Its own write inside the buffered bytes must be what a later read sees.
  Stream.Seek(4, soFromBeginning);
  ASSERT_EQ(Stream.Write("ABCD", 4), 4);
  // Reading 8 bytes from offset 2 covers offsets 2 to 9, so the bytes written at 4 to 7 land in
  // Bytes[2] to Bytes[5].
  Stream.Seek(2, soFromBeginning);
  char Bytes[8];
  ASSERT_EQ(Stream.Read(Bytes, 8), 8);
  EXPECT_EQ(std::string(Bytes + 2, 4), "ABCD");
  // Origin 7 must be rejected with EStreamError, and opening a missing file for reading must throw
  // EFOpenError, not return a stream.
  EXPECT_THROW(Stream.Seek(0, 7), EStreamError);
  EXPECT_THROW(TBufferedFileStream(Dir / "missing", fmOpenRead), EFOpenError);
}

}  // namespace
