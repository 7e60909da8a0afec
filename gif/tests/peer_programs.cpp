/*
 * Starts the peer programs with fork and execvp and captures each one's standard output through a
 * pipe. It caches whether ImageMagick and gifsicle answer a version query, and lists the sample
 * GIFs convert can draw. Each PeerFiles test gets a mkdtemp folder that SetUp makes, MakeSample
 * writes into and TearDown deletes with rm -rf. When ImageMagick is missing, SetUp skips before
 * making the folder, so TearDown sees an empty Dir and deletes nothing.
 */
#include "gif/tests/peer_programs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

namespace giftest {

TRun RunProgram(const std::vector<std::string>& Args) {
  TRun Result;
  int Pipe[2];
  // If pipe or fork fails, Result keeps Status -1 and an empty Output.
  if (pipe(Pipe) != 0) return Result;
  const pid_t Child = fork();
  if (Child < 0) {
    close(Pipe[0]);
    close(Pipe[1]);
    return Result;
  }
  if (Child == 0) {
    dup2(Pipe[1], 1);
    const int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0) dup2(Null, 2);
    close(Pipe[0]);
    close(Pipe[1]);
    std::vector<char*> Argv;
    for (const std::string& a : Args) Argv.push_back(const_cast<char*>(a.c_str()));
    Argv.push_back(nullptr);
    execvp(Argv[0], Argv.data());
    // This runs only when execvp fails; the nonzero status makes the Have checks report false.
    _exit(127);
  }
  // The parent must close its write end, or read would never reach end of file.
  close(Pipe[1]);
  char Buffer[65536];
  ssize_t n;
  while ((n = read(Pipe[0], Buffer, sizeof(Buffer))) > 0) Result.Output.append(Buffer, n);
  close(Pipe[0]);
  int Status = 0;
  // Reading all output before waitpid keeps a talkative program from blocking on a full pipe.
  waitpid(Child, &Status, 0);
  // A program killed by a signal gives -1.
  Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Result;
}

bool HaveImageMagick() {
  // The static runs both probes once per test process.
  static const bool Have = RunProgram({"convert", "-version"}).Status == 0 &&
                           RunProgram({"identify", "-version"}).Status == 0;
  return Have;
}

bool HaveGifsicle() {
  static const bool Have = RunProgram({"gifsicle", "--version"}).Status == 0;
  return Have;
}

const std::vector<TPeerSample>& ImageMagickSamples() {
  static const std::vector<TPeerSample> Samples = {
      {"gradient.gif", {"-size", "37x23", "gradient:red-blue", "-colors", "13"}, -1},
      {"checker.gif", {"-size", "33x17", "pattern:checkerboard"}, -1},
      {"rose.gif", {"rose:", "-colors", "256"}, -1},
      {"interlaced.gif", {"rose:", "-colors", "200", "-interlace", "GIF"}, -1},
      {"transparent.gif",
       {"-size", "20x20", "xc:none", "-fill", "blue", "-draw", "circle 10,10 10,4"},
       -1},
      {"animation.gif",
       {"-delay",
        "7",
        "-dispose",
        "Background",
        "-size",
        "40x30",
        "gradient:red-blue",
        "(",
        "-delay",
        "12",
        "-dispose",
        "Previous",
        "-size",
        "20x10",
        "gradient:green-yellow",
        "-repage",
        "+5+7",
        ")",
        "(",
        "-delay",
        "3",
        "-dispose",
        "None",
        "-size",
        "40x30",
        "xc:none",
        "-fill",
        "red",
        "-draw",
        "rectangle 5,5 14,14",
        ")",
        "-loop",
        "3"},
       2},
  };
  return Samples;
}

bool PeerFiles::MakeSample(const TPeerSample& Sample) const {
  std::vector<std::string> Args{"convert"};
  Args.insert(Args.end(), Sample.Args.begin(), Sample.Args.end());
  Args.push_back(Path(Sample.Name));
  return RunProgram(Args).Status == 0;
}

void PeerFiles::SetUp() {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // mkdtemp fills in the X's of Name in place.
  char Name[] = "/tmp/gifpeerXXXXXX";
  ASSERT_NE(mkdtemp(Name), nullptr);
  Dir = Name;
}

void PeerFiles::TearDown() {
  if (!Dir.empty()) RunProgram({"rm", "-rf", Dir});
}

}  // namespace giftest
