// The fixture of the input/output component's tests: the controls unit on
// the headless backend, a component with a finish counter, and a folder
// for the files the tests write.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "testing/controls_fixture.h"

namespace iotest {

class TPictorIOFixture : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<imaging::TPictorIO>(nullptr);
    FIO->OnFinishWork = [this](plat::TObject*) { ++FFinished; };
  }
  void TearDown() override {
    FIO.reset();
    TControlsTest::TearDown();
  }
  std::string Name(const std::string& Leaf) const { return FFolder.Path() + "/" + Leaf; }
  TCodecFolder FFolder;
  std::unique_ptr<imaging::TPictorIO> FIO;
  std::atomic<Integer> FFinished{0};
};

}  // namespace iotest
