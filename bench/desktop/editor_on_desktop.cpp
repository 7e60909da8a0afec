// The editor program on the desktop as a user meets it (editor_on_desktop.h).
#include "bench/desktop/editor_on_desktop.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/desktop/child_process.h"
#include "bench/desktop/x11_session.h"

namespace deskbench {

namespace {

constexpr const char* kScreen = "1280x1024x24";
constexpr const char* kUntitled = "Morvane Zandrel Version 7.0 - [UNTITLED]";
// The idle stretch measured beside the keys, and the average slot of a key.
constexpr double kIdleSeconds = 2.0;
constexpr double kKeySlot = 0.040;
// The side of the squares changed pixels are counted in for the peer.
constexpr int kTile = 8;

// A folder of its own for the editor's settings and scratch files, as for a
// user who starts it for the first time; gone with the object.
class TScratchHome {
 public:
  TScratchHome() {
    char Made[] = "/tmp/zandrel-desktop-XXXXXX";
    if (mkdtemp(Made) != nullptr) FPath = Made;
  }
  ~TScratchHome() {
    std::error_code Ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, Ignored);
  }
  TScratchHome(const TScratchHome&) = delete;
  TScratchHome& operator=(const TScratchHome&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// Waits up to Seconds for Found to give a window; 0 when none came.
unsigned long WaitForWindow(const std::function<unsigned long()>& Found, double Seconds) {
  const double End = WallSeconds() + Seconds;
  for (;;) {
    if (const unsigned long W = Found()) return W;
    if (WallSeconds() > End) return 0;
    usleep(10000);
  }
}

// The processor seconds of the editor (or the peer) and the X server.
struct TTally {
  TProcCounts Program, Server;
};

TTally Tally(const TChildProcess& Program, const TXServer& X) {
  return {Program.Counts(), X.Server().Counts()};
}

// Types Count keys of Name a random 30 to 50 ms apart, then waits until the
// program and the server sleep; the processor seconds each took a key.
std::pair<double, double> TypeKeys(TXSession& Session, const TChildProcess& Program,
                                   const TXServer& X, const char* Name, int Count,
                                   std::mt19937& Random) {
  std::uniform_real_distribution<double> Spacing(0.030, 0.050);
  const TTally Before = Tally(Program, X);
  for (int k = 0; k < Count; ++k) {
    Session.TypeNamedKey(Name);
    usleep(useconds_t(Spacing(Random) * 1e6));
  }
  Program.SettledAt();
  X.Server().SettledAt();
  const TTally After = Tally(Program, X);
  return {(After.Program.Seconds - Before.Program.Seconds) / Count,
          (After.Server.Seconds - Before.Server.Seconds) / Count};
}

// An idle stretch: the processor seconds of a key's slot with no key.
std::pair<double, double> IdleSlot(const TChildProcess& Program, const TXServer& X) {
  const TTally Before = Tally(Program, X);
  usleep(useconds_t(kIdleSeconds * 1e6));
  const TTally After = Tally(Program, X);
  const double Slots = kIdleSeconds / kKeySlot;
  return {(After.Program.Seconds - Before.Program.Seconds) / Slots,
          (After.Server.Seconds - Before.Server.Seconds) / Slots};
}

// The rectangles of kTile squares whose pixels differ between two
// pictures of a window: runs of changed squares along each row of squares,
// a run the same in the rows below taken with it.
std::vector<std::array<int, 4>> ChangedRects(const TXSession::TPixels& A,
                                             const TXSession::TPixels& B) {
  std::vector<std::array<int, 4>> Done;
  if (A.Width != B.Width || A.Height != B.Height || A.Rows.empty()) return Done;
  const int Across = (A.Width + kTile - 1) / kTile, Down = (A.Height + kTile - 1) / kTile;
  std::vector<char> Changed(size_t(Across) * size_t(Down), 0);
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      const size_t At = size_t(y) * size_t(A.Width) + size_t(x);
      if (A.Rows[At] != B.Rows[At]) Changed[size_t(y / kTile) * size_t(Across) + size_t(x / kTile)] = 1;
    }
  // Open rectangles by their run of squares: first row of squares, height.
  std::map<std::pair<int, int>, std::pair<int, int>> Open;
  auto Close = [&](const std::pair<int, int>& Run, const std::pair<int, int>& Rows) {
    const int X0 = Run.first * kTile, Y0 = Rows.first * kTile;
    const int X1 = std::min(Run.second * kTile, A.Width);
    const int Y1 = std::min((Rows.first + Rows.second) * kTile, A.Height);
    Done.push_back({X0, Y0, X1 - X0, Y1 - Y0});
  };
  for (int TileRow = 0; TileRow <= Down; ++TileRow) {
    std::vector<std::pair<int, int>> Runs;
    for (int TileCol = 0; TileRow < Down && TileCol < Across;) {
      if (!Changed[size_t(TileRow) * size_t(Across) + size_t(TileCol)]) {
        ++TileCol;
        continue;
      }
      const int From = TileCol;
      while (TileCol < Across && Changed[size_t(TileRow) * size_t(Across) + size_t(TileCol)]) ++TileCol;
      Runs.emplace_back(From, TileCol);
    }
    std::map<std::pair<int, int>, std::pair<int, int>> Next;
    for (const auto& Run : Runs) {
      auto It = Open.find(Run);
      if (It != Open.end()) {
        Next[Run] = {It->second.first, It->second.second + 1};
        Open.erase(It);
      } else {
        Next[Run] = {TileRow, 1};
      }
    }
    for (const auto& [Run, Rows] : Open) Close(Run, Rows);
    Open = std::move(Next);
  }
  return Done;
}

// The keys of the timed run again, untimed, each one's changed rectangles
// written to Path; the average count of changed pixels a key.
double Calibrate(TXSession& Session, const TChildProcess& Editor, unsigned long Window, int Keys,
                 const std::string& Path) {
  std::ofstream Out(Path, std::ios::trunc);
  TXSession::TPixels Before = Session.Snapshot(Window);
  double Pixels = 0;
  int Typed = 0;
  for (const char* Name : {"Down", "Up"})
    for (int k = 0; k < Keys; ++k) {
      Session.TypeNamedKey(Name);
      usleep(30000);
      Editor.SettledAt(0.005, 4);
      TXSession::TPixels After = Session.Snapshot(Window);
      for (const auto& R : ChangedRects(Before, After)) {
        Out << R[0] << ' ' << R[1] << ' ' << R[2] << ' ' << R[3] << ' ';
        Pixels += double(R[2]) * R[3];
      }
      Out << '\n';
      ++Typed;
      Before = std::move(After);
    }
  return Typed > 0 ? Pixels / Typed : 0;
}

}  // namespace

TEditorDesktopRun RunEditorOnDesktop(const TEditorDesktopSettings& Settings) {
  TEditorDesktopRun Run;
  std::mt19937 Random(Settings.Seed);
  TXServer X(kScreen, Settings.WindowManager);
  if (!X.Running()) {
    Run.Failure = "Xvfb did not start (is it installed?)";
    return Run;
  }
  TXSession Session;
  if (!Session.Usable()) {
    Run.Failure = "the X server has no test extension to type with";
    return Run;
  }
  TScratchHome Home;
  TChildProcess Editor({Settings.Program},
                       {"XDG_CONFIG_HOME=" + Home.Path(), "TMPDIR=" + Home.Path(),
                        "ZANDREL_BACKEND=sdl"});
  const unsigned long Main =
      WaitForWindow([&] { return Editor.Running() ? Session.FindWindow(kUntitled) : 1; }, 60);
  if (!Editor.Running() || Main == 0) {
    Run.Failure = "the editor's window never showed: " + Settings.Program;
    return Run;
  }
  Editor.SettledAt();
  Session.Focus(Main);
  Session.ForgetMaps();
  Session.TypeKey('o', true);
  const unsigned long Dialog = WaitForWindow([&] { return Session.FindWindow("Open"); }, 20);
  if (Dialog == 0) {
    Run.Failure = "the editor's Open dialog did not come";
    return Run;
  }
  // With no window manager nothing else gives the dialog the keyboard.
  Session.Focus(Dialog);
  Editor.SettledAt();
  if (!Session.TypeText(Settings.File)) {
    Run.Failure = "the file's name cannot be typed: " + Settings.File;
    return Run;
  }
  Editor.SettledAt();
  X.Server().SettledAt();

  // The open: from Enter until the caption names the file, and until the
  // editor and the server sleep with everything drawn.
  const std::string Name = std::filesystem::path(Settings.File).filename().string();
  const TTally Before = Tally(Editor, X);
  const double Start = WallSeconds();
  Session.TypeNamedKey("Return");
  while (Session.Title(Main).find(Name) == std::string::npos) {
    if (WallSeconds() - Start > 120 || !Editor.Running()) {
      Run.Failure = "the editor's caption never named the file";
      return Run;
    }
    usleep(1000);
  }
  Run.OpenToCaption = WallSeconds() - Start;
  const double Shown = std::max(Editor.SettledAt(), X.Server().SettledAt());
  if (Shown < 0) {
    Run.Failure = "the editor did not settle after the open";
    return Run;
  }
  Run.OpenToShown = Shown - Start;
  const TTally Opened = Tally(Editor, X);
  Run.OpenCpu = Opened.Program.Seconds - Before.Program.Seconds;
  Run.OpenServer = Opened.Server.Seconds - Before.Server.Seconds;
  Run.OpenFaults = Opened.Program.MinorFaults - Before.Program.MinorFaults;
  Run.ResidentKB = bench::StatusKB(Editor.Pid(), "VmRSS");
  const TXSession::TPixels Size = Session.Snapshot(Main);
  Run.Width = Size.Width;
  Run.Height = Size.Height;

  // Idle, then the keys: Down from the first row, then back Up to it,
  // which must show the window as it was.
  std::tie(Run.IdleCpu, Run.IdleServer) = IdleSlot(Editor, X);
  const uint64_t AtFirst = Session.PixelDigest(Main);
  std::tie(Run.DownCpu, Run.DownServer) = TypeKeys(Session, Editor, X, "Down", Settings.Keys, Random);
  const uint64_t Moved = Session.PixelDigest(Main);
  std::tie(Run.UpCpu, Run.UpServer) = TypeKeys(Session, Editor, X, "Up", Settings.Keys, Random);
  const uint64_t Back = Session.PixelDigest(Main);
  if (AtFirst == 0 || Moved == AtFirst || Back != AtFirst) {
    Run.Failure = "the keys typed on the desktop did not move the selection down and back";
    return Run;
  }
  if (Settings.Calibrate)
    Run.ChangedPixels = Calibrate(Session, Editor, Main, Settings.Keys, Settings.RectsFile);
  return Run;
}

TPeerDesktopRun RunPeerOnDesktop(const TEditorDesktopSettings& Settings, int Width, int Height) {
  TPeerDesktopRun Run;
  std::mt19937 Random(Settings.Seed);
  TXServer X(kScreen, Settings.WindowManager);
  if (!X.Running()) {
    Run.Failure = "Xvfb did not start (is it installed?)";
    return Run;
  }
  TXSession Session;
  if (!Session.Usable()) {
    Run.Failure = "the X server has no test extension to type with";
    return Run;
  }
  TChildProcess Peer({Settings.Peer, std::to_string(Width), std::to_string(Height),
                      Settings.RectsFile},
                     {});
  const unsigned long Window =
      WaitForWindow([&] { return Peer.Running() ? Session.FindWindow("peer") : 1; }, 30);
  if (!Peer.Running() || Window == 0) {
    Run.Failure = "the peer's window never showed: " + Settings.Peer;
    return Run;
  }
  Session.Focus(Window);
  Peer.SettledAt();
  X.Server().SettledAt();
  std::tie(Run.IdleCpu, Run.IdleServer) = IdleSlot(Peer, X);
  std::tie(Run.DownCpu, Run.DownServer) = TypeKeys(Session, Peer, X, "Down", Settings.Keys, Random);
  std::tie(Run.UpCpu, Run.UpServer) = TypeKeys(Session, Peer, X, "Up", Settings.Keys, Random);
  return Run;
}

}  // namespace deskbench
