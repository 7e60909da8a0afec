// A visual-styles library for the widget tests: registered as the module
// "uxtheme" with its nine entry points, it answers what the test sets,
// records every call, and paints each part as a flat fill whose colour
// encodes element, part and state (PartColor), so a screenshot of a
// themed widget shows what it asked for.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "widgets/ws_theme_srv.h"

namespace widgetstest {

using namespace widgets;

class TFakeStyleLibrary {
 public:
  // Registers the module (replacing any other) with every entry point.
  TFakeStyleLibrary();
  // Unregisters it.
  ~TFakeStyleLibrary();
  TFakeStyleLibrary(const TFakeStyleLibrary&) = delete;
  TFakeStyleLibrary& operator=(const TFakeStyleLibrary&) = delete;

  // Answers of the library; all on by default, nothing transparent.
  bool AppThemed = true;
  bool ThemeActive = true;
  DWORD AppProperties = 7;
  bool PartiallyTransparent = false;

  // Hides one entry point (or shows it again).
  static void Hide(const std::string& Function, bool Hidden = true);

  // The flat fill of a part: element, part and state in the channels,
  // unless SetPartColor chose another.
  COLORREF PartColor(TThemedElement Element, Integer Part, Integer State) const;
  void SetPartColor(TThemedElement Element, Integer Part, Integer State, COLORREF Color);
  // What DrawThemeParentBackground fills.
  COLORREF ParentColor = RGB(10, 200, 30);

  // The record: one line per call, in order, e.g. "open combobox",
  // "close combobox", "paint combobox 1 1 0,0,16,20", "text button 1 1 OK",
  // "parent 0,0,4,4", "appthemed", "themeactive".
  std::vector<std::string> Calls;
  // The calls whose line starts with Prefix.
  std::vector<std::string> CallsOf(const std::string& Prefix) const;
  // Handles opened and not closed.
  Integer OpenHandles() const { return Integer(FOpen.size()); }

  static TFakeStyleLibrary* Current();

 private:
  friend struct TFakeEntries;
  std::map<HTHEME, std::string> FOpen;
  std::map<std::tuple<int, int, int>, COLORREF> FColors;
  uintptr_t FNextHandle = 0x100;
};

}  // namespace widgetstest
