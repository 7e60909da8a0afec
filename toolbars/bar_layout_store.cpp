// The layout store of a manager: saving and loading the user's bar layout
// in the settings store and in an INI file, the temporary form holding the
// manager as designed, and the resets built on it.
#include "toolbars/bar_layout_store.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/cursor_scope.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "toolbars/bar.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

bool RestoringFromResource = false;

namespace {

// A user glyph larger than this is not taken from a stored layout.
constexpr Integer kMaxUserGlyphSide = 256;
// The most bytes a 256 × 256 bitmap of 32 bits takes with its headers and a
// full palette; a larger stored glyph is not read at all.
constexpr int32_t kMaxUserGlyphBytes = kMaxUserGlyphSide * kMaxUserGlyphSide * 4 + 4096;

// Where a group of values lives: {} the manager's own values, {"Bar0"} a
// bar's, {"Bar0", "ItemLink2"} a link's, {"SubItem_subFile"} a sub-item's.
using TScope = std::vector<std::string>;

std::string Indexed(const char* Prefix, Integer Index) { return Prefix + std::to_string(Index); }

Byte MaskToByte(TcbBarUserDefines Mask) {
  Byte b = 0;
  for (TcbBarUserDefine d : {udCaption, udGlyph, udPaintStyle, udWidth})
    if (Mask.Contains(d)) b |= Byte(1u << d);
  return b;
}

// Only the four override bits are taken; the rest of a stored byte is not.
TcbBarUserDefines ByteToMask(Integer Value) {
  TcbBarUserDefines Mask;
  for (TcbBarUserDefine d : {udCaption, udGlyph, udPaintStyle, udWidth})
    if ((Value & (1 << d)) != 0) Mask.Include(d);
  return Mask;
}

// "\Software\Zandrel\Bars": a leading backslash added, a trailing one dropped.
std::string NormalisedPath(const std::string& Path) {
  std::string p = Path;
  if (p.empty() || p[0] != '\\') p.insert(p.begin(), '\\');
  if (p.size() > 1 && p.back() == '\\') p.pop_back();
  return p;
}

// A failure of a whole load or save: reported to the application, never
// passed on into the form's reading or destruction.
void ReportFailure() {
  if (Application != nullptr) {
    Application->HandleException(nullptr);
    return;
  }
  try {
    throw;
  } catch (const Exception& E) {
    OutputDebugString(E.Message);
  } catch (...) {
  }
}

// --- Where a scope is stored ---------------------------------------------------------------

// The settings-store key of a scope: the layout's path and the scope's parts.
std::string RegistryKeyOf(const std::string& Path, const TScope& Scope) {
  std::string Key = Path;
  for (const std::string& Part : Scope) Key += "\\" + Part;
  return Key;
}

// The INI section of a scope: the prefix and the parts joined by dots, "Main"
// for the manager's own values.
std::string IniSectionOf(const std::string& Prefix, const TScope& Scope) {
  if (Scope.empty()) return Prefix + "Main";
  std::string Section = Prefix + Scope[0];
  for (size_t i = 1; i < Scope.size(); ++i) Section += "." + Scope[i];
  return Section;
}

// --- Writers ----------------------------------------------------------------------------

class TLayoutWriter {
 public:
  virtual ~TLayoutWriter() = default;
  virtual bool KeepsGlyphs() const = 0;
  virtual void Int(const TScope& Scope, const std::string& Name, Integer Value) = 0;
  virtual void Bool(const TScope& Scope, const std::string& Name, bool Value) = 0;
  virtual void Str(const TScope& Scope, const std::string& Name, const std::string& Value) = 0;
  virtual void UserDefine(const TScope& Scope, Byte Value) = 0;
  virtual void Glyph(const TScope& Scope, TBitmap* Glyph) {}
};

// Writes through the caller's settings store object, whose batch the whole
// layout joins: it reaches the store in one change when the caller closes
// its key.
class TRegistryWriter : public TLayoutWriter {
 public:
  TRegistryWriter(TRegistry& Reg, std::string Path) : FReg(Reg), FPath(std::move(Path)) {}
  bool KeepsGlyphs() const override { return true; }
  void Int(const TScope& Scope, const std::string& Name, Integer Value) override {
    Open(Scope);
    FReg.WriteInteger(Name, Value);
  }
  void Bool(const TScope& Scope, const std::string& Name, bool Value) override {
    Open(Scope);
    FReg.WriteBool(Name, Value);
  }
  void Str(const TScope& Scope, const std::string& Name, const std::string& Value) override {
    Open(Scope);
    FReg.WriteString(Name, Value);
  }
  void UserDefine(const TScope& Scope, Byte Value) override {
    Open(Scope);
    FReg.WriteBinaryData("UserDefine", &Value, 1);
  }
  void Glyph(const TScope& Scope, TBitmap* Glyph) override {
    TMemoryStream Stream;
    Glyph->SaveToStream(&Stream);
    Open(Scope);
    FReg.WriteBinaryData("UserGlyph", Stream.GetMemory(), static_cast<int32_t>(Stream.GetSize()));
  }

 private:
  void Open(const TScope& Scope) {
    const std::string Key = RegistryKeyOf(FPath, Scope);
    if (Key == FOpenKey) return;
    if (!FReg.OpenKey(Key, true)) RegistryError(sRegCreateFailed, Key);
    FOpenKey = Key;
  }

  TRegistry& FReg;
  std::string FPath;
  std::string FOpenKey;
};

class TIniWriter : public TLayoutWriter {
 public:
  TIniWriter(TMemIniFile* Ini, std::string Prefix) : FIni(Ini), FPrefix(std::move(Prefix)) {}
  bool KeepsGlyphs() const override { return false; }
  void Int(const TScope& Scope, const std::string& Name, Integer Value) override {
    FIni->WriteInteger(Section(Scope), Name, Value);
  }
  void Bool(const TScope& Scope, const std::string& Name, bool Value) override {
    FIni->WriteBool(Section(Scope), Name, Value);
  }
  void Str(const TScope& Scope, const std::string& Name, const std::string& Value) override {
    FIni->WriteString(Section(Scope), Name, Value);
  }
  void UserDefine(const TScope& Scope, Byte Value) override { Int(Scope, "UserDefine", Value); }

 private:
  std::string Section(const TScope& Scope) const { return IniSectionOf(FPrefix, Scope); }

  TMemIniFile* FIni;
  std::string FPrefix;
};

// --- Readers ----------------------------------------------------------------------------

// The registry reader raises for a value that is read but missing or of
// another type; the INI reader gives the current value instead.
class TLayoutReader {
 public:
  virtual ~TLayoutReader() = default;
  virtual bool IsIni() const = 0;
  virtual bool ScopeExists(const TScope& Scope) = 0;
  virtual bool Has(const TScope& Scope, const std::string& Name) = 0;
  virtual Integer Int(const TScope& Scope, const std::string& Name, Integer Current) = 0;
  virtual bool Bool(const TScope& Scope, const std::string& Name, bool Current) = 0;
  virtual std::string Str(const TScope& Scope, const std::string& Name, const std::string& Current) = 0;
  virtual Integer UserDefine(const TScope& Scope) = 0;
  // Reads the stored user glyph into Glyph; false when there is none or it
  // is not a readable bitmap of at most 256 × 256.
  virtual bool Glyph(const TScope& Scope, TBitmap* Glyph) { return false; }
};

class TRegistryReader : public TLayoutReader {
 public:
  explicit TRegistryReader(std::string Path) : FPath(std::move(Path)) {}
  bool IsIni() const override { return false; }
  bool ScopeExists(const TScope& Scope) override { return FReg.KeyExists(Key(Scope)); }
  bool Has(const TScope& Scope, const std::string& Name) override {
    return Open(Scope) && FReg.ValueExists(Name);
  }
  Integer Int(const TScope& Scope, const std::string& Name, Integer) override {
    Need(Scope, Name);
    return FReg.ReadInteger(Name);
  }
  bool Bool(const TScope& Scope, const std::string& Name, bool) override {
    Need(Scope, Name);
    return FReg.ReadBool(Name);
  }
  std::string Str(const TScope& Scope, const std::string& Name, const std::string&) override {
    Need(Scope, Name);
    return FReg.ReadString(Name);
  }
  Integer UserDefine(const TScope& Scope) override {
    Need(Scope, "UserDefine");
    Byte b = 0;
    FReg.ReadBinaryData("UserDefine", &b, 1);
    return b;
  }
  bool Glyph(const TScope& Scope, TBitmap* Glyph) override {
    if (!Has(Scope, "UserGlyph") || FReg.GetDataType("UserGlyph") != rdBinary) return false;
    const int32_t Size = FReg.GetDataSize("UserGlyph");
    if (Size <= 0 || Size > kMaxUserGlyphBytes) return false;
    std::string Data(static_cast<size_t>(Size), '\0');
    FReg.ReadBinaryData("UserGlyph", Data.data(), Size);
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), Size);
    Stream.SetPosition(0);
    try {
      Glyph->LoadFromStream(&Stream);
    } catch (const Exception&) {
      return false;
    }
    return Glyph->GetWidth() > 0 && Glyph->GetHeight() > 0 && Glyph->GetWidth() <= kMaxUserGlyphSide &&
           Glyph->GetHeight() <= kMaxUserGlyphSide;
  }

 private:
  std::string Key(const TScope& Scope) const { return RegistryKeyOf(FPath, Scope); }
  bool Open(const TScope& Scope) {
    const std::string k = Key(Scope);
    if (k == FOpenKey) return true;
    FOpenKey.clear();
    if (!FReg.OpenKey(k, false)) return false;
    FOpenKey = k;
    return true;
  }
  // A missing string fails like a missing number.
  void Need(const TScope& Scope, const std::string& Name) {
    if (!Has(Scope, Name)) RegistryError(sRegGetDataFailed, Name);
  }

  TRegistry FReg;
  std::string FPath;
  std::string FOpenKey;
};

class TIniReader : public TLayoutReader {
 public:
  TIniReader(TMemIniFile* Ini, std::string Prefix) : FIni(Ini), FPrefix(std::move(Prefix)) {}
  bool IsIni() const override { return true; }
  bool ScopeExists(const TScope& Scope) override { return true; }
  bool Has(const TScope& Scope, const std::string& Name) override {
    return !FIni->ReadString(Section(Scope), Name, "").empty();
  }
  Integer Int(const TScope& Scope, const std::string& Name, Integer Current) override {
    return FIni->ReadInteger(Section(Scope), Name, Current);
  }
  bool Bool(const TScope& Scope, const std::string& Name, bool Current) override {
    return FIni->ReadBool(Section(Scope), Name, Current);
  }
  std::string Str(const TScope& Scope, const std::string& Name, const std::string& Current) override {
    return FIni->ReadString(Section(Scope), Name, Current);
  }
  // The INI form keeps no glyph, so its bit is never taken.
  Integer UserDefine(const TScope& Scope) override {
    return Int(Scope, "UserDefine", 0) & ~(1 << udGlyph);
  }

 private:
  std::string Section(const TScope& Scope) const { return IniSectionOf(FPrefix, Scope); }

  TMemIniFile* FIni;
  std::string FPrefix;
};

// --- Saving -----------------------------------------------------------------------------

class TLayoutSaver {
 public:
  TLayoutSaver(TcbBarManager* Manager, TLayoutWriter& Writer) : FManager(Manager), FW(Writer) {}

  void Save() {
    const TScope Main;
    if (FManager->GetStyle() != bmsStandard) {
      FW.Bool(Main, "MenusShowRecentItemsFirst", FManager->GetMenusShowRecentItemsFirst());
      FW.Bool(Main, "ShowFullMenusAfterDelay", FManager->GetShowFullMenusAfterDelay());
    }
    FW.Bool(Main, "LargeIcons", FManager->GetLargeIcons());
    FW.Int(Main, "MenuAnimations", FManager->GetMenuAnimations());
    FW.Bool(Main, "ShowHint", FManager->GetShowHint());
    FW.Bool(Main, "ShowShortCutInHint", FManager->GetShowShortCutInHint());
    TcbBars* Bars = FManager->GetBars();
    FW.Int(Main, "BarCount", Bars->GetCount());
    for (Integer i = 0; i < Bars->GetCount(); ++i) SaveBar(Bars->GetItem(i), {Indexed("Bar", i)});
    for (Integer i = 0; i < FManager->GetItemCount(); ++i) {
      auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(FManager->GetItem(i));
      if (SubItem != nullptr && !SubItem->GetName().empty())
        SaveLinks(SubItem->GetItemLinks(), {"SubItem_" + SubItem->GetName()}, false);
    }
  }

 private:
  void SaveBar(TcbBar* Bar, const TScope& S) {
    FW.Str(S, "Caption", Bar->GetCaption());
    if (Bar->GetDockedDockControl() != nullptr)
      FW.Str(S, "DockedDockControl", Bar->GetDockedDockControl()->GetName());
    FW.Int(S, "DockedDockingStyle", Bar->GetDockedDockingStyle());
    FW.Int(S, "DockedLeft", Bar->GetDockedLeft());
    FW.Int(S, "DockedTop", Bar->GetDockedTop());
    FW.Bool(S, "OneOnRow", Bar->GetOneOnRow());
    FW.Int(S, "Row", Bar->GetRow());
    FW.Int(S, "FloatLeft", Bar->GetFloatLeft());
    FW.Int(S, "FloatTop", Bar->GetFloatTop());
    FW.Int(S, "FloatClientWidth", Bar->GetFloatClientWidth());
    FW.Int(S, "FloatClientHeight", Bar->GetFloatClientHeight());
    if (Bar->GetDockControl() != nullptr) FW.Str(S, "DockControl", Bar->GetDockControl()->GetName());
    FW.Int(S, "DockingStyle", Bar->GetDockingStyle());
    FW.Bool(S, "Visible", Bar->GetVisible());
    SaveLinks(Bar->GetItemLinks(), S, true);
  }

  void SaveLinks(TcbBarItemLinks* Links, const TScope& S, bool OfBar) {
    FW.Int(S, "ItemLinkCount", Links->GetCount());
    const bool Recent = FManager->GetStyle() != bmsStandard && Links->UsesRecentItems();
    for (Integer j = 0; j < Links->GetCount(); ++j) {
      TcbBarItemLink* Link = Links->GetItem(j);
      if (Link->GetItem() == nullptr || Link->GetItem()->GetName().empty()) continue;
      TScope L = S;
      L.push_back(Indexed("ItemLink", j));
      TcbBarUserDefines Mask = Link->GetUserDefine();
      if (!FW.KeepsGlyphs()) Mask.Exclude(udGlyph);
      FW.Str(L, "ItemName", Link->GetItem()->GetName());
      FW.Bool(L, "BeginGroup", Link->GetStoredBeginGroup());
      FW.UserDefine(L, MaskToByte(Mask));
      if (Mask.Contains(udCaption)) FW.Str(L, "UserCaption", Link->GetUserCaption());
      if (Mask.Contains(udGlyph)) FW.Glyph(L, Link->GetUserGlyph());
      if (Mask.Contains(udPaintStyle)) FW.Int(L, "UserPaintStyle", Link->GetUserPaintStyle());
      if (Mask.Contains(udWidth)) FW.Int(L, "UserWidth", Link->GetUserWidth());
      if (OfBar) FW.Bool(L, "Visible", Link->GetVisible());
      if (Recent) {
        FW.Int(L, "UseCount", Link->GetUseCount());
        FW.Int(L, "RecentIndex", Links->RecentPosition(Link));
      }
    }
  }

  TcbBarManager* FManager;
  TLayoutWriter& FW;
};

// --- Loading ----------------------------------------------------------------------------

template <class T>
class TRestore {
 public:
  TRestore(T& Place, T Value) : FPlace(Place), FOld(Place) { FPlace = Value; }
  ~TRestore() { FPlace = FOld; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FPlace;
  T FOld;
};

// The changes a load makes (links freed, made and changed, bars hidden,
// docked and shown) fire the manager's handlers, which may free the
// manager (with its form), a bar, a sub-item or a link: the load ends when
// the manager or the bar or sub-item being filled goes, and a link that
// goes is not filled further.
class TLayoutLoader {
 public:
  TLayoutLoader(TcbBarManager* Manager, TLayoutReader& Reader)
      : FManager(Manager), FR(Reader), FManagerWatch(Manager) {}

  void Load() {
    const TScope Main;
    TcbBarManager* m = FManager;
    if (m->GetStyle() != bmsStandard) {
      if (FR.Has(Main, "MenusShowRecentItemsFirst"))
        m->SetMenusShowRecentItemsFirst(FR.Bool(Main, "MenusShowRecentItemsFirst", m->GetMenusShowRecentItemsFirst()));
      if (FR.Has(Main, "ShowFullMenusAfterDelay"))
        m->SetShowFullMenusAfterDelay(FR.Bool(Main, "ShowFullMenusAfterDelay", m->GetShowFullMenusAfterDelay()));
    }
    if (FR.Has(Main, "LargeIcons")) m->SetLargeIcons(FR.Bool(Main, "LargeIcons", m->GetLargeIcons()));
    if (FR.Has(Main, "MenuAnimations")) {
      const Integer v = FR.Int(Main, "MenuAnimations", m->GetMenuAnimations());
      if (v >= maNone && v <= maSlide) m->SetMenuAnimations(static_cast<TcbBarMenuAnimations>(v));
    }
    if (FR.Has(Main, "ShowHint")) m->SetShowHint(FR.Bool(Main, "ShowHint", m->GetShowHint()));
    if (FR.Has(Main, "ShowShortCutInHint"))
      m->SetShowShortCutInHint(FR.Bool(Main, "ShowShortCutInHint", m->GetShowShortCutInHint()));

    const Integer BarCount = FR.Has(Main, "BarCount") ? FR.Int(Main, "BarCount", -1) : -1;
    if (BarCount >= 0 && BarCount <= kMaxStoredLayoutCount) {
      const Integer Stored = StoredBarCount(BarCount);
      if (KeepsMainMenu(Stored) && !LoadBars(Stored)) return;
    }
    for (Integer i = 0; i < m->GetItemCount(); ++i) {
      auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(m->GetItem(i));
      if (SubItem == nullptr || SubItem->GetName().empty()) continue;
      const TScope S{"SubItem_" + SubItem->GetName()};
      if (!FR.ScopeExists(S)) continue;
      if (FR.IsIni() && FR.Int(S, "ItemLinkCount", -1) < 0) continue;
      if (!LoadLinks(SubItem->GetItemLinks(), S, false)) return;
    }
  }

 private:
  bool BarStored(Integer i) {
    const TScope S{Indexed("Bar", i)};
    if (FR.IsIni()) return FR.Int(S, "Row", -1000) >= -999;
    return FR.ScopeExists(S);
  }

  // The bars stored one after another from Bar0; reading stops at the
  // first missing one.
  Integer StoredBarCount(Integer BarCount) {
    Integer n = 0;
    while (n < BarCount && BarStored(n)) ++n;
    return n;
  }

  // A stored layout that would not show the main menu is not applied, so
  // the form never loses its menu.
  bool KeepsMainMenu(Integer Stored) {
    TcbBar* Menu = FManager->GetMainMenuBar();
    if (Menu == nullptr) return true;
    const Integer Index = Menu->GetIndex();
    if (Index >= Stored) return false;
    const TScope S{Indexed("Bar", Index)};
    try {
      return FR.Bool(S, "Visible", false);
    } catch (const Exception&) {
      return false;
    }
  }

  // False when the load ended.
  bool LoadBars(Integer Stored) {
    TcbBars* Bars = FManager->GetBars();
    for (Integer i = 0; i < Bars->GetCount(); ++i) {
      Bars->GetItem(i)->SetVisible(false);
      if (FManagerWatch.Freed()) return false;
    }
    for (Integer i = 0; i < Stored; ++i) {
      TcbBar* Bar = i < Bars->GetCount() ? Bars->GetItem(i) : Bars->Add();
      // The manager going frees its bars too.
      const TFreeMark BarMark(Bar->FreeMarks());
      const bool OldLock = Bar->GetLockUpdate();
      Bar->SetLockUpdate(true);
      try {
        LoadBar(Bar, {Indexed("Bar", i)});
      } catch (...) {
        if (!BarMark.Freed()) Bar->SetLockUpdate(OldLock);
        throw;
      }
      if (BarMark.Freed()) return false;
      Bar->SetLockUpdate(OldLock);
    }
    return true;
  }

  // A placed dock site of this manager named Name; nil for anything else.
  TcbBarDockControl* DockSite(const std::string& Name) const {
    TCustomForm* Form = FManager->GetOwnerForm();
    if (Form == nullptr || Name.empty()) return nullptr;
    auto* Site = dynamic_cast<TcbBarDockControl*>(Form->FindComponent(Name));
    return Site != nullptr && Site->GetName() == Name && Site->GetBarManager() == FManager ? Site : nullptr;
  }

  static bool IsDockingStyle(Integer v) { return v >= dsNone && v <= dsBottom; }

  void LoadBar(TcbBar* Bar, const TScope& S) {
    const TFreeMark BarMark(Bar->FreeMarks());
    if (!LoadLinks(Bar->GetItemLinks(), S, true)) return;
    try {
      Bar->SetCaption(FR.Str(S, "Caption", Bar->GetCaption()));
      const std::string Docked = FR.Has(S, "DockedDockControl") ? FR.Str(S, "DockedDockControl", "") : "";
      Bar->SetDockedDockControl(DockSite(Docked));
      const Integer DockedStyle = FR.Int(S, "DockedDockingStyle", Bar->GetDockedDockingStyle());
      if (IsDockingStyle(DockedStyle)) Bar->SetDockedDockingStyle(static_cast<TcbBarDockingStyle>(DockedStyle));
      Bar->SetDockedLeft(FR.Int(S, "DockedLeft", Bar->GetDockedLeft()));
      Bar->SetDockedTop(FR.Int(S, "DockedTop", Bar->GetDockedTop()));
      Bar->SetOneOnRow(FR.Bool(S, "OneOnRow", Bar->GetOneOnRow()));
      Bar->SetRow(FR.Int(S, "Row", Bar->GetRow()));
      Bar->SetFloatLeft(FR.Int(S, "FloatLeft", Bar->GetFloatLeft()));
      Bar->SetFloatTop(FR.Int(S, "FloatTop", Bar->GetFloatTop()));
      Bar->SetFloatClientWidth(FR.Int(S, "FloatClientWidth", Bar->GetFloatClientWidth()));
      Bar->SetFloatClientHeight(FR.Int(S, "FloatClientHeight", Bar->GetFloatClientHeight()));
      const std::string Dock = FR.Has(S, "DockControl") ? FR.Str(S, "DockControl", "") : "";
      TcbBarDockControl* Site = DockSite(Dock);
      const Integer Style = FR.Int(S, "DockingStyle", Bar->GetDockingStyle());
      if (Site != nullptr)
        Bar->SetDockControl(Site);
      else if (IsDockingStyle(Style))
        Bar->SetDockingStyle(static_cast<TcbBarDockingStyle>(Style));
      if (BarMark.Freed()) return;
      const bool Visible = FR.Bool(S, "Visible", false);
      TcbBars* Bars = FManager->GetBars();
      Bars->SetRestoringLayout(true);
      try {
        Bar->SetVisible(Visible);
      } catch (...) {
        if (!FManagerWatch.Freed()) Bars->SetRestoringLayout(false);
        throw;
      }
      if (!FManagerWatch.Freed()) Bars->SetRestoringLayout(false);
    } catch (const Exception&) {
      // The bar is shown as it stands rather than lost.
      if (!BarMark.Freed()) Bar->SetVisible(true);
    }
  }

  // False when the load ended (the links, or the manager, went).
  bool LoadLinks(TcbBarItemLinks* Links, const TScope& S, bool OfBar) {
    const Integer Count = FR.Has(S, "ItemLinkCount") ? FR.Int(S, "ItemLinkCount", 0) : 0;
    if (Count < 0 || Count > kMaxStoredLayoutCount) return true;
    const TFreeMark Mark(Links->FreeMarks());
    const auto Gone = [&] { return Mark.Freed() || FManagerWatch.Freed(); };
    Links->Clear();
    if (Gone()) return false;
    const bool Recent = FManager->GetStyle() != bmsStandard && Links->UsesRecentItems();
    try {
      for (Integer j = 0; j < Count; ++j) {
        TScope L = S;
        L.push_back(Indexed("ItemLink", j));
        if (!FR.IsIni() && !FR.ScopeExists(L)) continue;
        LoadLink(Links, L, OfBar, Recent);
        if (Gone()) return false;
      }
    } catch (...) {
      if (!Mark.Freed()) Links->RefreshRecentOrder(OfBar);
      throw;
    }
    // Places beyond the links read are no places.
    for (Integer j = 0; j < Links->GetCount(); ++j)
      if (Links->GetItem(j)->GetLoadedRecentIndex() >= Links->GetCount())
        Links->GetItem(j)->SetLoadedRecentIndex(-1);
    Links->RefreshRecentOrder(OfBar);
    return !Gone();
  }

  void LoadLink(TcbBarItemLinks* Links, const TScope& L, bool OfBar, bool Recent) {
    std::string Name;
    try {
      Name = FR.Str(L, "ItemName", "");
    } catch (const Exception&) {
      return;
    }
    TcbBarItem* Item = Name.empty() ? nullptr : FManager->ItemByName(Name);
    if (Item == nullptr || Item->GetName() != Name) return;
    TcbBarItemLink* Link = Links->Add();
    // Each setter fires OnItemLinkChange: filling the link ends when it goes.
    const TFreeMark Made(Link->FreeMarks());
    try {
      Link->SetItem(Item);
    } catch (const Exception&) {
      if (!Made.Freed()) delete Link;
      return;
    }
    if (Made.Freed()) return;
    if (Link->GetItem() != Item) {
      delete Link;
      return;
    }
    try {
      Link->SetBeginGroup(FR.Bool(L, "BeginGroup", false));
      if (Made.Freed()) return;
      TcbBarUserDefines Mask = ByteToMask(FR.UserDefine(L));
      Link->StoreUserDefine(Mask);
      if (Mask.Contains(udCaption)) Link->SetUserCaption(FR.Str(L, "UserCaption", ""));
      if (Made.Freed()) return;
      if (Mask.Contains(udGlyph)) {
        TBitmap Glyph;
        if (FR.Glyph(L, &Glyph)) {
          Link->SetUserGlyph(&Glyph);
          if (Made.Freed()) return;
        } else {
          Mask.Exclude(udGlyph);
          Link->StoreUserDefine(Mask);
        }
      }
      if (Mask.Contains(udPaintStyle)) {
        const Integer v = FR.Int(L, "UserPaintStyle", psStandard);
        if (v >= psStandard && v <= psCaptionGlyph) Link->SetUserPaintStyle(static_cast<TcbBarPaintStyle>(v));
        if (Made.Freed()) return;
      }
      if (Mask.Contains(udWidth)) Link->SetUserWidth(FR.Int(L, "UserWidth", 100));
      if (Made.Freed()) return;
      if (OfBar && FR.Has(L, "Visible")) Link->SetLoadedVisible(FR.Bool(L, "Visible", true));
      if (Recent) {
        if (FR.Has(L, "UseCount")) Link->SetLoadedUseCount(FR.Int(L, "UseCount", 0));
        if (FR.Has(L, "RecentIndex")) Link->SetLoadedRecentIndex(FR.Int(L, "RecentIndex", -1));
      }
    } catch (const Exception&) {
      // The link stays as far as it was filled.
    }
  }

  TcbBarManager* FManager;
  TLayoutReader& FR;
  const TFreeWatch FManagerWatch;
};

// Loads under the manager's update lock; the lock is restored and a
// failure reported whatever happens.
void RunLoad(TcbBarManager* Manager, TLayoutReader& Reader) {
  const bool OldLock = Manager->GetLockUpdate();
  Manager->SetLockUpdate(true);
  // The load's handlers may free the manager.
  const TFreeWatch Watch(Manager);
  try {
    TLayoutLoader(Manager, Reader).Load();
  } catch (...) {
    try {
      if (!Watch.Freed()) Manager->SetLockUpdate(OldLock);
    } catch (...) {
    }
    ReportFailure();
    return;
  }
  if (Watch.Freed()) return;
  Manager->SetLockUpdate(OldLock);
  Manager->CheckFloatingBarsPos();
}

std::string IniPrefix(TcbBarManager* Manager) {
  TCustomForm* Form = Manager->GetOwnerForm();
  return (Form != nullptr ? Form->GetName() : std::string()) + "." + Manager->GetName() + ".";
}

// --- The temporary form -------------------------------------------------------------------

// "  Width = 535" and its kind, from the line's third character.
bool IsSizeLine(const std::string& Line) {
  if (Line.size() < 3) return false;
  const std::string Rest = Line.substr(2);
  for (const char* Name : {"Width =", "Height =", "ClientWidth =", "ClientHeight ="})
    if (Rest.rfind(Name, 0) == 0) return true;
  return false;
}

// An event assignment: "On" and a capital letter starting the line's text
// ("OneOnRow = True" is a property and stays).
bool IsEventLine(const std::string& Line) {
  const size_t p = Line.find_first_not_of(" \t");
  return p != std::string::npos && Line.compare(p, 2, "On") == 0 && p + 2 < Line.size() &&
         Line[p + 2] >= 'A' && Line[p + 2] <= 'Z';
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(std::move(Line));
    Start = End + 1;
  }
  return Lines;
}

}  // namespace

std::string ResetFormText(const std::string& FormText, const std::string& ManagerHead) {
  const std::vector<std::string> L = SplitLines(FormText);
  std::vector<std::string> T;
  for (size_t i = 1; i < L.size() && T.size() < 2; ++i)
    if (IsSizeLine(L[i])) T.push_back(L[i]);
  size_t Head = L.size();
  for (size_t i = 5; i < L.size(); ++i)
    if (Trim(L[i]) == ManagerHead) {
      Head = i;
      break;
    }
  if (Head == L.size()) return std::string();
  const std::string EndLine = L[Head].substr(0, L[Head].find('o')) + "end";
  bool Ended = false;
  for (size_t i = Head; i < L.size(); ++i) {
    if (!IsEventLine(L[i])) T.push_back(L[i]);
    if (L[i] == EndLine) {
      Ended = true;
      break;
    }
  }
  if (!Ended) return std::string();
  std::string Out = "object TempForm: TcbBarTempForm\n";
  for (const std::string& Line : T) Out += Line + "\n";
  return Out + "end\n";
}

// --- The manager's layout operations ---------------------------------------------------

void TcbBarManager::SaveToRegistry(const std::string& Path) {
  if (Path.empty()) return;
  // The quick customising menu's temporary bar is never saved.
  if (QuickControl() != nullptr && QuickControl()->GetBarManager() == this) CloseQuickControl();
  const std::string Key = NormalisedPath(Path);
  if (Key.size() < 2) return;
  // The new layout is made beside the old one and then replaces it whole,
  // all in one batch of the store, written when the key is closed: a failed
  // save leaves the old layout, another program's changes elsewhere in the
  // store made meanwhile stay, and of two saves at once the later one is
  // stored whole.
  const std::string Fresh = Key + ".saving";
  TRegistry Reg;
  try {
    if (!Reg.OpenKey(Key, true)) return;
    if (Reg.KeyExists(Fresh)) Reg.DeleteKey(Fresh);
    TRegistryWriter Writer(Reg, Fresh);
    TLayoutSaver(this, Writer).Save();
    if (!Reg.MoveKey(Fresh, Key)) RegistryError(sRegMoveFailed, Fresh);
    Reg.CloseKey();
  } catch (...) {
    // Nothing of the new layout stays, whatever of it the batch holds.
    try {
      Reg.DeleteKey(Fresh);
      Reg.CloseKey();
    } catch (...) {
    }
    ReportFailure();
  }
}

void TcbBarManager::LoadFromRegistry(const std::string& Path) {
  if (Path.empty()) return;
  const std::string Key = NormalisedPath(Path);
  if (Key.size() < 2 || !TRegistry().KeyExists(Key)) return;
  TRegistryReader Reader(Key);
  RunLoad(this, Reader);
}

void TcbBarManager::SaveToIniFile(const std::string& FileName) {
  if (FileName.empty()) return;
  if (QuickControl() != nullptr && QuickControl()->GetBarManager() == this) CloseQuickControl();
  try {
    TMemIniFile Ini(FileName);
    const std::string Prefix = IniPrefix(this);
    TStringList Sections;
    Ini.ReadSections(&Sections);
    for (Integer i = 0; i < Sections.GetCount(); ++i)
      if (Sections.Get(i).compare(0, Prefix.size(), Prefix) == 0) Ini.EraseSection(Sections.Get(i));
    TIniWriter Writer(&Ini, Prefix);
    TLayoutSaver(this, Writer).Save();
    // Written back only complete: a failure above leaves the file as it was.
    Ini.UpdateFile();
  } catch (...) {
    ReportFailure();
  }
}

void TcbBarManager::LoadFromIniFile(const std::string& FileName) {
  if (FileName.empty()) return;
  std::unique_ptr<TMemIniFile> Ini;
  try {
    Ini = std::make_unique<TMemIniFile>(FileName);
  } catch (...) {
    ReportFailure();
    return;
  }
  TIniReader Reader(Ini.get(), IniPrefix(this));
  RunLoad(this, Reader);
}

TCustomForm* TcbBarManager::CreateResetForm() {
  TCustomForm* Owner = GetOwnerForm();
  if (Owner == nullptr) return nullptr;
  const std::string ResName = Owner->ClassName();
  if (FindResource(HInstance, ResName, RT_RCDATA) == nullptr) return nullptr;
  std::unique_ptr<TForm> Form;
  {
    TCursorScope Busy(crHourGlass);
    TResourceStream Resource(HInstance, ResName, RT_RCDATA);
    TMemoryStream TextStream;
    ObjectBinaryToText(&Resource, &TextStream);
    std::string Text(static_cast<size_t>(TextStream.GetSize()), '\0');
    if (!Text.empty()) std::copy_n(static_cast<const char*>(TextStream.GetMemory()), Text.size(), Text.data());
    const std::string Temp = ResetFormText(Text, "object " + GetName() + ": " + ClassName());
    if (Temp.empty()) return nullptr;
    TMemoryStream TempText;
    TempText.WriteBuffer(Temp.data(), static_cast<int32_t>(Temp.size()));
    TempText.SetPosition(0);
    TMemoryStream Binary;
    ObjectTextToBinary(&TempText, &Binary);
    Binary.SetPosition(0);
    Form = std::make_unique<TForm>(nullptr);
    const bool Registered = GetClass(ClassName()) != nullptr;
    if (!Registered) RegisterClass(ClassType());
    const bool OldRestoring = RestoringFromResource;
    RestoringFromResource = true;
    try {
      ReadComponentFromStream(&Binary, Form.get());
    } catch (...) {
      RestoringFromResource = OldRestoring;
      if (!Registered) UnRegisterClass(ClassType());
      throw;
    }
    RestoringFromResource = OldRestoring;
    if (!Registered) UnRegisterClass(ClassType());
  }
  if (auto* Copy = dynamic_cast<TcbBarManager*>(Form->FindComponent(GetName()))) {
    Copy->SetStoreInIniFile(false);
    Copy->SetStoreInRegistry(false);
  }
  return Form.release();
}

void TcbBarManager::ResetUsageData() {
  const std::string Title = Application != nullptr ? Application->GetTitle() : std::string();
  if (Application == nullptr ||
      Application->MessageBox(LoadStr(kStrResetUsageDataQuestion), Title,
                              MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  const bool OldLock = GetLockUpdate();
  SetLockUpdate(true);
  try {
    std::unique_ptr<TCustomForm> Temp(CreateResetForm());
    auto* Copy = Temp != nullptr ? dynamic_cast<TcbBarManager*>(Temp->FindComponent(GetName())) : nullptr;
    if (Copy != nullptr) {
      for (Integer i = 0; i < GetItemCount(); ++i) {
        auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(GetItem(i));
        if (SubItem == nullptr || SubItem->GetName().empty()) continue;
        auto* Designed = dynamic_cast<TCustomcbBarSubItem*>(Temp->FindComponent(SubItem->GetName()));
        if (Designed != nullptr) SubItem->GetItemLinks()->AssignRecentSettings(Designed->GetItemLinks());
      }
      for (Integer i = 0; i < Copy->GetBars()->GetCount() && i < GetBars()->GetCount(); ++i)
        GetBars()->GetItem(i)->GetItemLinks()->AssignRecentSettings(Copy->GetBars()->GetItem(i)->GetItemLinks());
    }
  } catch (...) {
    SetLockUpdate(OldLock);
    throw;
  }
  SetLockUpdate(OldLock);
}

// --- Resetting a bar ------------------------------------------------------------------------

namespace {

// Links going, copied and changed below fire the manager's OnItemLinkDelete
// and OnItemLinkChange, whose handlers may free the links (with their bar
// or sub-item), the manager or its form: each walk ends when its links or
// the manager go, and answers false then.

// Links copied from the temporary form point at its items: each takes this
// manager's item of the same name instead, or goes when there is none.
bool TakeOwnItems(TcbBarItemLinks* Links, TcbBarManager* Manager) {
  const TFreeWatch ManagerWatch(Manager);
  const TFreeMark LinksMark(Links->FreeMarks());
  const auto Gone = [&] { return ManagerWatch.Freed() || LinksMark.Freed(); };
  for (Integer i = Links->GetCount() - 1; i >= 0; --i) {
    // A handler may have deleted more links than the one just passed.
    if (i >= Links->GetCount()) continue;
    TcbBarItemLink* Link = Links->GetItem(i);
    TcbBarItem* Designed = Link->GetItem();
    TcbBarItem* Own = Designed != nullptr ? Manager->ItemByName(Designed->GetName()) : nullptr;
    if (Own == nullptr || Own->GetName() != Designed->GetName()) {
      delete Link;
      if (Gone()) return false;
      continue;
    }
    const TFreeMark LinkMark(Link->FreeMarks());
    try {
      Link->SetItem(Own);
    } catch (const Exception&) {
      if (!LinkMark.Freed()) delete Link;
    }
    if (Gone()) return false;
  }
  return true;
}

// Links take the designed links and their recent-use settings.
bool AssignDesigned(TcbBarItemLinks* Links, TcbBarItemLinks* Designed, TcbBarManager* Manager) {
  const TFreeWatch ManagerWatch(Manager);
  const TFreeMark LinksMark(Links->FreeMarks());
  Links->Assign(Designed);
  if (ManagerWatch.Freed() || LinksMark.Freed() || !TakeOwnItems(Links, Manager)) return false;
  Links->AssignRecentSettings(Designed);
  return true;
}

// Every sub-item reached from Links takes the links and recent-use settings
// of the designed sub-item of the same name, and the walk goes on into them.
bool ResetSubItems(TcbBarItemLinks* Links, TcbBarManager* Manager, TcbBarManager* Designed,
                   std::vector<TcbBarItemLinks*>& Done) {
  const TFreeWatch ManagerWatch(Manager);
  const TFreeMark LinksMark(Links->FreeMarks());
  for (Integer i = 0; i < Links->GetCount(); ++i) {
    auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Links->GetItem(i)->GetItem());
    if (SubItem == nullptr) continue;
    TcbBarItemLinks* Own = SubItem->GetItemLinks();
    if (std::find(Done.begin(), Done.end(), Own) != Done.end()) continue;
    Done.push_back(Own);
    auto* Source = dynamic_cast<TCustomcbBarSubItem*>(Designed->ItemByName(SubItem->GetName()));
    if (Source == nullptr) continue;
    // A sub-item that went takes its walk along; this one goes on.
    if (AssignDesigned(Own, Source->GetItemLinks(), Manager))
      ResetSubItems(Own, Manager, Designed, Done);
    if (ManagerWatch.Freed() || LinksMark.Freed()) return false;
  }
  return true;
}

}  // namespace

void TcbBar::Reset() {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr) return;
  std::unique_ptr<TCustomForm> Temp(Manager->CreateResetForm());
  if (Temp == nullptr) return;
  auto* Designed = dynamic_cast<TcbBarManager*>(Temp->FindComponent(Manager->GetName()));
  if (Designed == nullptr || GetIndex() >= Designed->GetBars()->GetCount()) return;
  TcbBar* Source = Designed->GetBars()->GetItem(GetIndex());
  // OnBarBeforeReset, OnBarVisibleChange and the links' handlers may free
  // this bar, the manager or the form.
  plat::TFreeWatch ManagerWatch(Manager);
  const TFreeMark BarMark(FreeMarks());
  auto Gone = [&] { return ManagerWatch.Freed() || BarMark.Freed(); };
  Manager->DoBarBeforeReset(this);
  if (Gone()) return;
  std::vector<TcbBarItemLinks*> Done;
  if (Manager->GetUseFullReset()) {
    const bool OldLock = Manager->GetLockUpdate();
    Manager->SetLockUpdate(true);
    const bool WasVisible = FVisible;
    try {
      SetVisible(false);
      if (Gone()) {
        if (!ManagerWatch.Freed()) Manager->SetLockUpdate(OldLock);
        return;
      }
      Assign(Source);
      if (!Gone() && TakeOwnItems(FItemLinks, Manager)) {
        FItemLinks->AssignRecentSettings(Source->GetItemLinks());
        ResetSubItems(FItemLinks, Manager, Designed, Done);
      }
      if (Gone()) {
        if (!ManagerWatch.Freed()) Manager->SetLockUpdate(OldLock);
        return;
      }
    } catch (...) {
      if (!Gone()) SetVisible(WasVisible);
      if (!ManagerWatch.Freed()) Manager->SetLockUpdate(OldLock);
      throw;
    }
    SetVisible(WasVisible);
    if (ManagerWatch.Freed()) return;
    Manager->SetLockUpdate(OldLock);
    if (Gone()) return;
  } else {
    const bool OldLock = FLockUpdate;
    SetLockUpdate(true);
    try {
      if (AssignDesigned(FItemLinks, Source->GetItemLinks(), Manager))
        ResetSubItems(FItemLinks, Manager, Designed, Done);
    } catch (...) {
      if (!Gone()) SetLockUpdate(OldLock);
      throw;
    }
    if (Gone()) return;
    SetLockUpdate(OldLock);
  }
  Manager->DoBarAfterReset(this);
}

void TcbBar::ResetWithConfirmation() {
  if (Application == nullptr) return;
  const std::string Text = Format(LoadStr(kStrResetBarQuestion), {FCaption});
  if (Application->MessageBox(Text, Application->GetTitle(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) Reset();
}

}  // namespace toolbars
