// exit() while a worker of the input/output component reads pictures: the
// format registry and everything else the reading uses outlive the
// program's static destructors, so the worker's next picture reads right
// and the program ends cleanly. Run in a process of its own.
#include <gtest/gtest.h>


#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/streams.h"
#include "testing/controls_fixture.h"
#include "testing/exit_while_working.h"

using namespace imaging;
using namespace iotest;

namespace {

class TExitingIO : public TPictorIO {
 public:
  using TPictorIO::HandOff;
  using TPictorIO::TPictorIO;
};

class ThreadsExitPictorIO : public ztest::TControlsTest {};

TEST_F(ThreadsExitPictorIO, AWorkerReadsItsNextPictureWhileTheProgramExits) {
  if (ztest::RanInItsOwnProcess()) return;
  ztest::TExitWhileWorking Exit;
  // Two pictures in one stream, found by their contents.
  TMemoryStream Pictures;
  {
    TPictorIO Writer(nullptr);
    Writer.GetPxBitmap()->Assign(MakeImage(6, 4, Pattern).get());
    Writer.SaveToStreamPNG(&Pictures);
    Writer.SaveToStreamBMP(&Pictures);
  }
  // Left as they are at exit, as a program leaves what its worker uses.
  auto* Caller = new TPxBitmap();
  auto* IO = new TExitingIO(nullptr);
  IO->SetAttachedPxBitmap(Caller);
  IO->Asynchronous = true;
  ASSERT_TRUE(IO->HandOff([&Exit, &Pictures, IO, Caller] {
    Pictures.SetPosition(0);
    IO->LoadFromStream(&Pictures);
    const bool First = !IO->AbortFlag && Caller->GetWidth() == 6;
    Exit.InsideWork();
    Caller->FreeImage();
    IO->LoadFromStream(&Pictures);
    Exit.WorkDone(First && !IO->AbortFlag && Caller->GetWidth() == 6 && Caller->GetHeight() == 4);
  }));
  Exit.ExitWhenInside();
}

}  // namespace
