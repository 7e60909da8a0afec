// The desktop benchmark's own connection to the X server, apart from the
// benchmark since the X11 headers define names the window system uses:
// windows mapped at the top level are watched for, the keyboard is given to
// a window, and keys are typed through the server's test extension, so they
// travel the desktop's whole way to the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace deskbench {

class TXSession {
 public:
  TXSession();
  ~TXSession();
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;

  // False when no display or no test extension is there.
  bool Usable() const;
  // Forgets the maps seen so far; WaitForMap then waits up to Ms for a
  // window mapped at the top level (a frame of the window manager's, or a
  // program's window where none runs).
  void ForgetMaps();
  bool WaitForMap(int Ms);
  // The first window named Title at any depth, or 0.
  unsigned long FindWindow(const std::string& Title);
  void Focus(unsigned long Window);
  // Presses and releases the key that types Letter, with Control held
  // when asked.
  void TypeKey(char Letter, bool Control = false);
  // Presses or releases the key of an X key name ("Down", "Up").
  void SendNamedKey(const char* Name, bool Press);
  // Types Text as a user would, Shift held for the characters that need
  // it; false when a character has no key on the keyboard.
  bool TypeText(const std::string& Text);
  // Presses and releases the key of an X key name.
  void TypeNamedKey(const char* Name);
  // The window's title, as the window manager reads it.
  std::string Title(unsigned long Window);
  // A digest of the window's pixels as the X server holds them; 0 when
  // they cannot be read.
  uint64_t PixelDigest(unsigned long Window);
  // The window's pixels as the X server holds them, row by row (0x00RRGGBB),
  // with its size; empty when they cannot be read.
  struct TPixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rows;
  };
  TPixels Snapshot(unsigned long Window);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace deskbench
