// The editor program as a user meets it on the desktop, for the scale
// benchmark: a fresh editor process on a fresh X server of the benchmark's
// own (Xvfb, with a window manager when asked), the file opened through its
// Open dialog (Ctrl+O, the path typed, Enter) and timed on the wall clock
// from Enter until the caption names the file and until the editor sleeps
// with the list shown; then Down keys and as many Up keys typed through the
// server's test extension a random 30 to 50 ms apart, as a finger types
// them. What each costs is what the kernel counts for the processes
// (/proc/PID/stat: all threads' user and system time, page faults): the
// editor's and the X server's, beside an idle stretch of as many key slots
// with no key.
//
// The peer of the X server's share is a plain SDL program that puts on the
// desktop, for each key, the rectangles whose pixels the editor's key
// changed (found by reading the window's pixels from the server before and
// after each key, untimed, in the first run): what the server must do for
// what the user sees change, and no more.
//
// Apart from the benchmark's own file since the X11 headers define names
// the window system uses.
#pragma once

#include <string>
#include <vector>

namespace deskbench {

struct TEditorDesktopSettings {
  std::string Program;  // the editor
  std::string Peer;     // bench_sdl_window_peer
  std::string File;     // the animation opened
  int Keys = 200;       // Down keys, then as many Up keys
  bool WindowManager = false;
  // Where the changed rectangles of each key go (Calibrate) or come from
  // (the peer): a line a key, the Down keys first.
  std::string RectsFile;
  // After the timed keys, the same keys again untimed, the window's pixels
  // read before and after each to find what it changed.
  bool Calibrate = false;
  unsigned Seed = 1;
};

// One fresh editor on a fresh X server. Seconds are per key for the keys,
// in all for the open.
struct TEditorDesktopRun {
  std::string Failure;  // empty when it ran
  double OpenToCaption = 0, OpenToShown = 0;  // wall, from Enter
  double OpenCpu = 0, OpenServer = 0;         // processor time
  long OpenFaults = 0, ResidentKB = 0;
  double IdleCpu = 0, IdleServer = 0;  // a key's slot with no key
  double DownCpu = 0, DownServer = 0, UpCpu = 0, UpServer = 0;
  int Width = 0, Height = 0;  // the editor's window
  // The changed pixels of an average key, Calibrate only.
  double ChangedPixels = 0;
};

TEditorDesktopRun RunEditorOnDesktop(const TEditorDesktopSettings& Settings);

// The peer on a fresh X server: a window of the editor's size taking the
// same keys, each putting on the desktop the rectangles the editor's same
// key changed.
struct TPeerDesktopRun {
  std::string Failure;
  double IdleCpu = 0, IdleServer = 0;
  double DownCpu = 0, DownServer = 0, UpCpu = 0, UpServer = 0;
};

TPeerDesktopRun RunPeerOnDesktop(const TEditorDesktopSettings& Settings, int Width, int Height);

}  // namespace deskbench
