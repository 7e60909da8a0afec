#include "platform/rtl/debug_output.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {

struct DebugOutput {
  std::mutex lock;
  TDebugOutputSink sink;
};

DebugOutput& Debug() {
  static DebugOutput* d = new DebugOutput;
  return *d;
}

}  // namespace

void OutputDebugString(const std::string& Text) {
  DebugOutput& d = Debug();
  TDebugOutputSink sink;
  {
    std::lock_guard<std::mutex> g(d.lock);
    sink = d.sink;
  }
  if (sink) {
    sink(Text);
    return;
  }
  std::string line = Text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink) {
  DebugOutput& d = Debug();
  std::lock_guard<std::mutex> g(d.lock);
  std::swap(d.sink, Sink);
  return Sink;
}

}  // namespace plat
