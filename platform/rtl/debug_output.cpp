#include "platform/rtl/debug_output.h"

#include <cstdio>
#include <mutex>

#include "platform/rtl/exceptions.h"

namespace plat {

namespace {

struct DebugOutput {
  std::mutex lock;
  TDebugOutputSink sink;
  TApplicationExceptionHandler handler;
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

void HandleApplicationException(std::exception_ptr Error) {
  if (!Error) return;
  DebugOutput& d = Debug();
  TApplicationExceptionHandler Handler;
  {
    std::lock_guard<std::mutex> g(d.lock);
    Handler = d.handler;
  }
  if (Handler) {
    Handler(Error);
    return;
  }
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& e) {
    OutputDebugString(e.Message);
  } catch (const std::exception& e) {
    OutputDebugString(e.what());
  } catch (...) {
    OutputDebugString("Unknown exception");
  }
}

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler Handler) {
  DebugOutput& d = Debug();
  std::lock_guard<std::mutex> g(d.lock);
  std::swap(d.handler, Handler);
  return Handler;
}

}  // namespace plat
