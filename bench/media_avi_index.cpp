// Opening AVI files whose OpenDML super index names standard indexes, as
// the editor's AVI import opens them (AVIFileOpen, the stream, release):
// beside a sound file of 4,096 small frames and its one standard index
// (about 1 MB), the same frames whose super index names that index 65,536
// times (the index read once), and a file whose super index names 65,536
// overlapping indexes larger together than the file (refused). Each open's
// bytes per second is printed as a ratio to the sound file's: opening is
// bounded by the file's size however the super index names its indexes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/media/avifile.h"
#include "testing/temp_folder.h"

namespace {

using namespace plat;
using TAviBytes = std::vector<uint8_t>;

constexpr uint32_t kFrames = 4096;
constexpr int kSide = 8;  // 8 x 8 pixels of 24 bits

class TAviWriter {
 public:
  TAviBytes Data;
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void Code(const char* c) { Raw(c, 4); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    Data.insert(Data.end(), b, b + n);
  }
  size_t Begin(const char* id, const char* type = nullptr) {
    Code(id);
    const size_t at = Data.size();
    U32(0);
    if (type) Code(type);
    return at;
  }
  void End(size_t at) {
    const auto size = uint32_t(Data.size() - at - 4);
    std::memcpy(Data.data() + at, &size, 4);
    if (size & 1) Data.push_back(0);
  }
  void Put32(size_t at, uint32_t v) { std::memcpy(Data.data() + at, &v, 4); }
  void Put64(size_t at, uint64_t v) { std::memcpy(Data.data() + at, &v, 8); }
};

// The frames and their standard index in one movie list; the super index
// has Entries entries, all naming that index, or with Overlapping each an
// 8-byte step further into a JUNK chunk of chunks that all end at its end.
TAviBytes BuildAvi(uint32_t Entries, bool Overlapping) {
  TAviWriter w;
  const size_t riff = w.Begin("RIFF", "AVI ");
  const size_t hdrl = w.Begin("LIST", "hdrl");
  const size_t avih = w.Begin("avih");
  for (int i = 0; i < 14; ++i) w.U32(0);
  w.End(avih);
  const size_t strl = w.Begin("LIST", "strl");
  const size_t strh = w.Begin("strh");
  w.Code("vids");
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 10u, 0u, kFrames, 0u, 0xFFFFFFFFu, 0u}) w.U32(v);
  for (int i = 0; i < 4; ++i) w.U16(0);
  w.End(strh);
  const size_t strf = w.Begin("strf");
  for (uint32_t v : {40u, uint32_t(kSide), uint32_t(kSide)}) w.U32(v);
  w.U16(1);
  w.U16(24);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.End(strf);
  const size_t indx = w.Begin("indx");
  w.U16(4);
  w.U16(0);  // an index of indexes
  w.U32(Entries);
  w.Code("00db");
  for (int i = 0; i < 3; ++i) w.U32(0);
  const size_t super = w.Data.size();
  for (uint32_t i = 0; i < Entries * 4; ++i) w.U32(0);
  w.End(indx);
  w.End(strl);
  w.End(hdrl);

  const size_t movi = w.Begin("LIST", "movi");
  std::vector<uint32_t> offsets;
  const std::vector<uint8_t> pixels(kSide * kSide * 3, 0x80);
  for (uint32_t i = 0; i < kFrames; ++i) {
    offsets.push_back(uint32_t(w.Data.size() + 8));
    const size_t frame = w.Begin("00db");
    w.Raw(pixels.data(), pixels.size());
    w.End(frame);
  }
  const size_t ixAt = w.Data.size();
  const size_t ix = w.Begin("ix00");
  w.U16(2);
  w.U16(0x0100);  // an index of chunks
  w.U32(kFrames);
  w.Code("00db");
  w.U64(0);
  w.U32(0);
  for (uint32_t o : offsets) {
    w.U32(o);
    w.U32(uint32_t(pixels.size()));
  }
  w.End(ix);
  const auto ixSize = uint32_t(w.Data.size() - ixAt);
  w.End(movi);
  w.End(riff);

  size_t junkData = 0;
  if (Overlapping) {
    const size_t junk = w.Begin("JUNK");
    junkData = w.Data.size();
    for (uint32_t k = 0; k < Entries; ++k) {
      w.Code("ix00");
      w.U32((Entries - k - 1) * 8);
    }
    w.End(junk);
  }
  for (uint32_t i = 0; i < Entries; ++i) {
    const size_t entry = super + size_t(i) * 16;
    w.Put64(entry, Overlapping ? junkData + size_t(i) * 8 : ixAt);
    w.Put32(entry + 8, Overlapping ? 8 : ixSize);
    w.Put32(entry + 12, kFrames);
  }
  return w.Data;
}

void OpenAvi(benchmark::State& State, uint32_t Entries, bool Overlapping) {
  AVIFileInit();
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "index.avi";
  const TAviBytes Data = BuildAvi(Entries, Overlapping);
  ztest::WriteFile(Name, std::string(Data.begin(), Data.end()));
  const HRESULT Expected = Overlapping ? AVIERR_BADFORMAT : AVIERR_OK;
  for (auto _ : State) {
    PAVIFILE File = nullptr;
    if (AVIFileOpen(&File, Name.c_str(), OF_READ, nullptr) != Expected) {
      State.SkipWithError("the file did not open as it should");
      break;
    }
    if (File != nullptr) {
      PAVISTREAM Stream = nullptr;
      if (AVIFileGetStream(File, &Stream, streamtypeVIDEO, 0) == AVIERR_OK) AVIStreamRelease(Stream);
      AVIFileRelease(File);
    }
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Data.size()));
  AVIFileExit();
}

void BaseOneIndex(benchmark::State& State) { OpenAvi(State, 1, false); }
void OneIndexNamed65536Times(benchmark::State& State) { OpenAvi(State, 65536, false); }
void OverlappingIndexes(benchmark::State& State) { OpenAvi(State, 65536, true); }

}  // namespace

BENCHMARK(BaseOneIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(OneIndexNamed65536Times)->Unit(benchmark::kMillisecond);
BENCHMARK(OverlappingIndexes)->Unit(benchmark::kMillisecond);

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseOneIndex", "bytes/s to a file of one index");
}
