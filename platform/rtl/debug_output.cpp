/*
 * Keeps one process-wide pair of hooks, a debug text sink and an application exception handler,
 * behind a mutex in a never-destroyed instance. The setters swap in a new hook and return the old
 * one. The output functions take a copy under the lock, call it outside the lock, and fall back to
 * a line on standard error.
 */
#include "platform/rtl/debug_output.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/never_destroyed.h"

namespace plat {

namespace {

struct DebugOutput {
  std::mutex lock;
  TDebugOutputSink sink;
  TApplicationExceptionHandler handler;
};

DebugOutput& Debug() {
  static TNeverDestroyed<DebugOutput> d;
  return *d;
}

// A copy of one of the hooks, taken under the lock and called outside it.
template <class T>
T Current(T DebugOutput::*Hook) {
  DebugOutput& d = Debug();
  std::lock_guard<std::mutex> g(d.lock);
  // Returning a copy lets the hook run without the lock held, so it may itself install or replace
  // a hook.
  return d.*Hook;
}

template <class T>
T Replace(T DebugOutput::*Hook, T Value) {
  DebugOutput& d = Debug();
  std::lock_guard<std::mutex> g(d.lock);
  std::swap(d.*Hook, Value);
  return Value;
}

}  // namespace

void OutputDebugString(const std::string& Text) {
  const TDebugOutputSink Sink = Current(&DebugOutput::sink);
  if (Sink) {
    Sink(Text);
    return;
  }
  std::string Line = Text + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink) {
  return Replace(&DebugOutput::sink, std::move(Sink));
}

void HandleApplicationException(std::exception_ptr Error) {
  if (!Error) return;
  const TApplicationExceptionHandler Handler = Current(&DebugOutput::handler);
  if (Handler) {
    Handler(Error);
    return;
  }
  // Rethrowing recovers the exception's type so that its message can be read.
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
  return Replace(&DebugOutput::handler, std::move(Handler));
}

}  // namespace plat
