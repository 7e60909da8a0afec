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
  size_t Begin(const char* Id, const char* Type = nullptr) {
    Code(Id);
    const size_t At = Data.size();
    U32(0);
    if (Type) Code(Type);
    return At;
  }
  void End(size_t At) {
    const auto Size = uint32_t(Data.size() - At - 4);
    std::memcpy(Data.data() + At, &Size, 4);
    if (Size & 1) Data.push_back(0);
  }
  void Put32(size_t At, uint32_t v) { std::memcpy(Data.data() + At, &v, 4); }
  void Put64(size_t At, uint64_t v) { std::memcpy(Data.data() + At, &v, 8); }
};

// The frames and their standard index in one movie list; the super index
// has Entries entries, all naming that index, or with Overlapping each an
// 8-byte step further into a JUNK chunk of chunks that all end at its end.
TAviBytes BuildAvi(uint32_t Entries, bool Overlapping) {
  TAviWriter w;
  const size_t Riff = w.Begin("RIFF", "AVI ");
  const size_t Hdrl = w.Begin("LIST", "hdrl");
  const size_t Avih = w.Begin("avih");
  for (int i = 0; i < 14; ++i) w.U32(0);
  w.End(Avih);
  const size_t Strl = w.Begin("LIST", "strl");
  const size_t Strh = w.Begin("strh");
  w.Code("vids");
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 10u, 0u, kFrames, 0u, 0xFFFFFFFFu, 0u}) w.U32(v);
  for (int i = 0; i < 4; ++i) w.U16(0);
  w.End(Strh);
  const size_t Strf = w.Begin("strf");
  for (uint32_t v : {40u, uint32_t(kSide), uint32_t(kSide)}) w.U32(v);
  w.U16(1);
  w.U16(24);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.End(Strf);
  const size_t Indx = w.Begin("indx");
  w.U16(4);
  w.U16(0);  // an index of indexes
  w.U32(Entries);
  w.Code("00db");
  for (int i = 0; i < 3; ++i) w.U32(0);
  const size_t Super = w.Data.size();
  for (uint32_t i = 0; i < Entries * 4; ++i) w.U32(0);
  w.End(Indx);
  w.End(Strl);
  w.End(Hdrl);

  const size_t Movi = w.Begin("LIST", "movi");
  std::vector<uint32_t> Offsets;
  const std::vector<uint8_t> Pixels(kSide * kSide * 3, 0x80);
  for (uint32_t i = 0; i < kFrames; ++i) {
    Offsets.push_back(uint32_t(w.Data.size() + 8));
    const size_t Frame = w.Begin("00db");
    w.Raw(Pixels.data(), Pixels.size());
    w.End(Frame);
  }
  const size_t IxAt = w.Data.size();
  const size_t Ix = w.Begin("ix00");
  w.U16(2);
  w.U16(0x0100);  // an index of chunks
  w.U32(kFrames);
  w.Code("00db");
  w.U64(0);
  w.U32(0);
  for (uint32_t o : Offsets) {
    w.U32(o);
    w.U32(uint32_t(Pixels.size()));
  }
  w.End(Ix);
  const auto IxSize = uint32_t(w.Data.size() - IxAt);
  w.End(Movi);
  w.End(Riff);

  size_t JunkData = 0;
  if (Overlapping) {
    const size_t Junk = w.Begin("JUNK");
    JunkData = w.Data.size();
    for (uint32_t k = 0; k < Entries; ++k) {
      w.Code("ix00");
      w.U32((Entries - k - 1) * 8);
    }
    w.End(Junk);
  }
  for (uint32_t i = 0; i < Entries; ++i) {
    const size_t Entry = Super + size_t(i) * 16;
    w.Put64(Entry, Overlapping ? JunkData + size_t(i) * 8 : IxAt);
    w.Put32(Entry + 8, Overlapping ? 8 : IxSize);
    w.Put32(Entry + 12, kFrames);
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
