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
  TDebugOutputSink Sink;
  {
    std::lock_guard<std::mutex> g(d.lock);
    Sink = d.sink;
  }
  if (Sink) {
    Sink(Text);
    return;
  }
  std::string Line = Text + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink) {
  DebugOutput& d = Debug();
  std::lock_guard<std::mutex> g(d.lock);
  std::swap(d.sink, Sink);
  return Sink;
}

}  // namespace plat
