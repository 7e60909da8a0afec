/*
 * Checks that the PNG, JPEG and JPEG 2000 codecs give the same bytes and pixels when six threads
 * code at once as when one thread codes alone. RoundTrips writes a seeded 48x32 image through each
 * codec into a memory stream and reads it back. For each format it returns the written bytes
 * followed by a PPM of the pixels read. The test takes the single-thread results for seeds 0 and 1
 * first, then runs the workers and compares each with its seed's result.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "codecs_test_support.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/png_codec.h"

using namespace imaging;
using namespace codectest;

namespace {

// Each call owns its library objects, so workers coding at once get what one
// thread alone gets.
std::vector<std::string> RoundTrips(Integer Seed) {
  auto Image = MakeImage(48, 32, [Seed](Integer x, Integer y) {
    return TPxRGBTriple{static_cast<Byte>(x * 5 + Seed), static_cast<Byte>(y * 7),
                        static_cast<Byte>(x + y + Seed * 3)};
  });
  std::vector<std::string> Out;
  for (int Format = 0; Format < 3; ++Format) {
    TIOParamsVals Params;
    TProgressProbe Probe;
    TMemoryStream S;
    if (Format == 0) WritePNGStream(&S, Image.get(), &Params, nullptr, Probe.Progress);
    if (Format == 1) WriteJPEGStream(&S, Image.get(), &Params, Probe.Progress);
    if (Format == 2) WriteJ2000Stream(&S, Image.get(), &Params, 0, Probe.Progress);
    S.SetPosition(0);
    TPxBitmap Back;
    std::unique_ptr<TPxMask> Mask;
    TIOParamsVals Read;
    if (Format == 0) ReadPNGStream(&S, &Back, &Read, false, Mask, false, Probe.Progress);
    if (Format == 1) ReadJPEGStream(&S, nullptr, &Back, false, false, Probe.Progress, &Read);
    if (Format == 2) ReadJ2000Stream(&S, &Back, &Read, false, Probe.Progress);
    // One probe watches both the write and the read, so if it reports an abort the word "aborted"
    // takes the place of the pixels.
    std::string Pixels = Probe.Aborted ? "aborted" : PpmOf(&Back);
    Out.push_back(BytesOf(S) + Pixels);
  }
  return Out;
}

TEST(ThreadsCodecs, WorkersCodingAtOnceGetWhatOneThreadGets) {
  const std::vector<std::string> Expected[2] = {RoundTrips(0), RoundTrips(1)};
  std::vector<std::vector<std::string>> Results(6);
  std::vector<std::thread> Workers;
  for (size_t i = 0; i < Results.size(); ++i)
    Workers.emplace_back([&, i] { Results[i] = RoundTrips(static_cast<Integer>(i % 2)); });
  for (std::thread& t : Workers) t.join();
  for (size_t i = 0; i < Results.size(); ++i)
    EXPECT_TRUE(Results[i] == Expected[i % 2]) << "worker " << i;
}

}  // namespace
