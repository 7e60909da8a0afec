// The frame controller: what it pushes to whom and when, read from form
// descriptions and driven from code; the obsolete properties; the
// settings-store description.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/forms.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testing/form_descriptions.h"
#include "widgets/tests/frame_probes.h"
#include "widgets/tests/widgets_test_support.h"

namespace widgetstest {
namespace {

using Log = std::vector<std::string>;

// Fixture for the frame controller tests. Its helpers read a form description into a root, find a
// component by name and class, and build a form holding a controller and one probe of each kind.
// The probes record each property set on them by name in the shared ProbeLog as
// "Component.Property", and the tests compare that log with what they expect.
class FrameControllerTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    RegisterFrameProbes();
    // Cleared after the probes are registered, so every test starts from an empty log whatever an
    // earlier test left in it.
    ProbeLog.clear();
  }
  // Reads Text into Root (a new form when nil); the reader's error text,
  // or "" when it read.
  static std::string Read(const std::string& Text, TComponent* Root) {
    // The description goes into a memory stream, which is rewound before reading: without
    // SetPosition(0) the reader would start at the end of what was just written and find nothing.
    TMemoryStream Stream;
    Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
    Stream.SetPosition(0);
    try {
      // Success gives the empty string, which the tests compare with. A failure surfaces as an
      // Exception whose message begins with "Error reading" and the dotted path of what failed,
      // which later tests check as a prefix.
      ReadComponentFromStream(&Stream, Root);
      return "";
    } catch (const Exception& E) {
      return E.Message;
    }
  }
  template <class T>
  static T* Find(TComponent* Root, const char* Name) {
    // dynamic_cast gives null both when no component has the name and when it is of another class.
    // The EXPECT_NE records a failure naming it but does not stop the test, so callers follow with
    // an ASSERT_TRUE over every result before using any of them.
    auto* Found = dynamic_cast<T*>(Root->FindComponent(Name));
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }
  // A controller and a probe of each kind, made in code.
  struct TRig {
    // Each of these is made with Form as its owner, so deleting Form frees whatever a test has not
    // already deleted itself.
    TForm* Form;
    TWsFrameController* Frames;
    TFramedProbe* Probe;
    TNoFocusProbe* NoFocus;
    TClientProbe* Client;
  };
  // The form is owned by Application. Nothing is registered with the controller yet, so each test
  // chooses which probes it attaches. The names are what make log entries read "Probe.…" and
  // "NoFocus.…".
  static TRig MakeRig() {
    TRig r;
    r.Form = new TForm(Application);
    r.Frames = new TWsFrameController(r.Form);
    r.Frames->SetName("Frames");
    r.Probe = new TFramedProbe(r.Form);
    r.Probe->SetName("Probe");
    r.NoFocus = new TNoFocusProbe(r.Form);
    r.NoFocus->SetName("NoFocus");
    r.Client = new TClientProbe(r.Form);
    r.Client->SetName("Client");
    return r;
  }
};

// The log of one full push to the probe named Probe, in the controller's index order. ParentColor
// comes first and Color second, so erasing the element at index 1 gives the full push made while
// ParentColor is set, which leaves the colour out.
const Log kPushAll = {"Probe.ParentColor",     "Probe.Color",
                      "Probe.DisabledColor",   "Probe.FocusColor",
                      "Probe.FlatButtonColor", "Probe.FlatButtons",
                      "Probe.FrameColor",      "Probe.FrameHotColor",
                      "Probe.FrameHotTrack",   "Probe.FrameHotStyle",
                      "Probe.FrameSides",      "Probe.FrameStyle",
                      "Probe.FrameVisible",    "Probe.FramingPreference"};

TEST_F(FrameControllerTest, ALoadedFormGivesEveryControlTheControllersSettings) {
  const char* Text =
      "object Host: TForm\n"
      "  object Frames: TWsFrameController\n"
      "    FrameColor = clRed\n"
      "    FrameHotTrack = True\n"
      "    FrameSides = [sdLeft, sdTop]\n"
      "    FrameStyle = fsGroove\n"
      "    FramingPreference = fpCustomFraming\n"
      "  end\n"
      "  object Probe: TFramedProbe\n"
      "    FrameController = Frames\n"
      "  end\n"
      "  object NoFocus: TNoFocusProbe\n"
      "    FrameController = Frames\n"
      "  end\n"
      "  object Client: TClientProbe\n"
      "    FrameController = Frames\n"
      "  end\n"
      "end\n";
  // The host is the root the reader fills, so every child is found on it and freed with it when
  // the unique_ptr goes.
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  ASSERT_EQ(Read(Text, Host.get()), "");
  auto* Frames = Find<TWsFrameController>(Host.get(), "Frames");
  auto* Probe = Find<TFramedProbe>(Host.get(), "Probe");
  auto* NoFocus = Find<TNoFocusProbe>(Host.get(), "NoFocus");
  auto* Client = Find<TClientProbe>(Host.get(), "Client");
  ASSERT_TRUE(Frames && Probe && NoFocus && Client);
  EXPECT_TRUE(Frames->GetFrameVisible());                       // hot tracking shows the frame
  EXPECT_EQ(Frames->GetFrameSides(), (TSides{sdLeft, sdTop}));  // kept while loading
  for (TProbeBase* p : {static_cast<TProbeBase*>(Probe), static_cast<TProbeBase*>(NoFocus)}) {
    EXPECT_EQ(p->GetFrameController(), Frames);
    EXPECT_EQ(p->GetFrameColor(), clRed);
    EXPECT_TRUE(p->GetFrameHotTrack());
    EXPECT_TRUE(p->GetFrameVisible());
    EXPECT_EQ(p->GetFrameStyle(), fsGroove);
    // FrameHotStyle is not in the description, so fsFlatBold is the controller's default reaching
    // both probes.
    EXPECT_EQ(p->GetFrameHotStyle(), fsFlatBold);
    EXPECT_EQ(p->GetFrameSides(), (TSides{sdLeft, sdTop}));
    EXPECT_EQ(p->GetFramingPreference(), fpCustomFraming);
    // Color and FlatButtons are not in the description either: clWindow and true are defaults
    // pushed with everything else.
    EXPECT_EQ(p->GetColor(), clWindow);
    EXPECT_TRUE(p->GetFlatButtons());
  }
  // The controller's FocusColor, still at its default of clWindow, is set only on the probe that
  // has that property.
  EXPECT_EQ(Probe->GetFocusColor(), clWindow);
  EXPECT_EQ(NoFocus->GetFocusColor(), clGray);  // it has no such property
  // The client copied because the frame is visible.
  EXPECT_EQ(Client->BorderOuter, fsGroove);
  EXPECT_EQ(Client->FlatColor, clRed);
  EXPECT_EQ(Client->BorderSides, (TSides{sdLeft, sdTop}));

  // One change reaches each control once.
  ProbeLog.clear();
  // Applied counts the client's copies. Reading the form already made some, so the change is
  // measured from this count: exactly one more copy, with clLime in place of clRed.
  const int Applied = Client->Applied;
  Frames->SetFrameColor(clLime);
  // Only the changed property is set on each probe, Probe before NoFocus, the order they appear in
  // the description.
  EXPECT_EQ(ProbeLog, (Log{"Probe.FrameColor", "NoFocus.FrameColor"}));
  EXPECT_EQ(Client->Applied, Applied + 1);
  EXPECT_EQ(Client->FlatColor, clLime);
}

TEST_F(FrameControllerTest, ClientsCopyOnlyWhileTheFrameIsVisible) {
  TRig r = MakeRig();
  // FrameStyle is set before the client attaches, and the frame is not visible yet. The first
  // apply (Applied 1) therefore leaves BorderOuter at fsNone, and making the frame visible applies
  // again and copies fsLowered.
  r.Frames->SetFrameStyle(fsLowered);
  r.Client->SetFrameController(r.Frames);
  EXPECT_EQ(r.Client->Applied, 1);
  EXPECT_EQ(r.Client->BorderOuter, fsNone);
  r.Frames->SetFrameVisible(true);
  EXPECT_EQ(r.Client->Applied, 2);
  EXPECT_EQ(r.Client->BorderOuter, fsLowered);
  EXPECT_TRUE(ProbeLog.empty());  // nothing set by name on a client
  delete r.Form;
}

TEST_F(FrameControllerTest, RegisteringPushesEverythingOnceInIndexOrder) {
  TRig r = MakeRig();
  // Registering pushes every setting in index order. Registering the same probe again pushes
  // nothing and keeps the count at 1.
  r.Frames->RegisterControl(r.Probe);
  EXPECT_EQ(ProbeLog, kPushAll);
  ProbeLog.clear();
  r.Frames->RegisterControl(r.Probe);
  EXPECT_TRUE(ProbeLog.empty());
  EXPECT_EQ(r.Frames->ControlCount(), 1);
  // With ParentColor the colour itself is not pushed.
  r.Frames->SetParentColor(true);
  ProbeLog.clear();
  r.Frames->PushSettings(r.Probe, fciAll);
  Log Expected = kPushAll;
  Expected.erase(Expected.begin() + 1);
  EXPECT_EQ(ProbeLog, Expected);
  // Anything but a control is ignored.
  r.Frames->PushSettings(r.Frames, fciAll);
  delete r.Form;
}

TEST_F(FrameControllerTest, HoldingBatchesAndReleasingPushesEverything) {
  TRig r = MakeRig();
  r.Frames->RegisterControl(r.Probe);
  ProbeLog.clear();
  // Holds nest, so two holds need two releases. The changes made meanwhile push nothing, and the
  // first release brings the count to 1 and still pushes nothing. The second release pushes the
  // full set once, not one entry per change.
  r.Frames->HoldUpdates();
  r.Frames->HoldUpdates();
  r.Frames->SetFrameColor(clRed);
  r.Frames->SetFrameStyle(fsBump);
  r.Frames->ReleaseUpdates();
  EXPECT_TRUE(ProbeLog.empty());
  r.Frames->ReleaseUpdates();
  EXPECT_EQ(ProbeLog, kPushAll);
  EXPECT_EQ(r.Probe->GetFrameStyle(), fsBump);
  // More releases than holds: the count stays at 0 and each pushes all.
  ProbeLog.clear();
  r.Frames->ReleaseUpdates();
  EXPECT_EQ(r.Frames->GetHoldCount(), 0);
  EXPECT_EQ(ProbeLog, kPushAll);
  ProbeLog.clear();
  // A single hold and release still batches: clBlue reaches the probe only with the full set on
  // release.
  r.Frames->HoldUpdates();
  r.Frames->SetFrameColor(clBlue);
  EXPECT_TRUE(ProbeLog.empty());
  r.Frames->ReleaseUpdates();
  EXPECT_EQ(ProbeLog.size(), kPushAll.size());
  delete r.Form;
}

TEST_F(FrameControllerTest, SettersPushTheirOwnIndexWithTheirCouplings) {
  TRig r = MakeRig();
  r.Frames->RegisterControl(r.Probe);
  r.Frames->RegisterControl(r.NoFocus);
  // Each step names the change for the failure message, makes it, and lists the exact log it must
  // produce. Steps run in order, and each depends on the state the ones before it left.
  struct Step {
    const char* What;
    std::function<void()> Change;
    Log Pushed;
  };
  TWsFrameController* f = r.Frames;
  const Step Steps[] = {
      // FocusColor equals the old colour: both move, only the colour is pushed.
      {"color", [f] { f->SetColor(clYellow); }, {"Probe.Color", "NoFocus.Color"}},
      {"same color", [f] { f->SetColor(clYellow); }, {}},
      // Only the control with a FocusColor gets it.
      {"focus", [f] { f->SetFocusColor(clAqua); }, {"Probe.FocusColor"}},
      {"color apart", [f] { f->SetColor(clLime); }, {"Probe.Color", "NoFocus.Color"}},
      {"parent on", [f] { f->SetParentColor(true); }, {"Probe.ParentColor", "NoFocus.ParentColor"}},
      {"parent off",
       [f] { f->SetParentColor(false); },
       {"Probe.ParentColor", "NoFocus.ParentColor", "Probe.Color", "NoFocus.Color"}},
      {"sides",
       [f] { f->SetFrameSides(TSides{sdBottom}); },
       {"Probe.FrameSides", "NoFocus.FrameSides"}},
      // Hot tracking shows the frame (pushed) and takes all four sides (not
      // pushed by itself).
      {"hot track",
       [f] { f->SetFrameHotTrack(true); },
       {"Probe.FrameVisible", "NoFocus.FrameVisible", "Probe.FrameHotTrack",
        "NoFocus.FrameHotTrack"}},
      {"hot track off",
       [f] { f->SetFrameHotTrack(false); },
       {"Probe.FrameHotTrack", "NoFocus.FrameHotTrack"}},
      {"hot style",
       [f] { f->SetFrameHotStyle(fsRaised); },
       {"Probe.FrameHotStyle", "NoFocus.FrameHotStyle"}},
      {"preference",
       [f] { f->SetFramingPreference(fpCustomFraming); },
       {"Probe.FramingPreference", "NoFocus.FramingPreference"}},
      {"buttons", [f] { f->SetFlatButtons(false); }, {"Probe.FlatButtons", "NoFocus.FlatButtons"}},
      {"button colour",
       [f] { f->SetFlatButtonColor(clRed); },
       {"Probe.FlatButtonColor", "NoFocus.FlatButtonColor"}},
      {"disabled",
       [f] { f->SetDisabledColor(clRed); },
       {"Probe.DisabledColor", "NoFocus.DisabledColor"}},
      {"hot colour",
       [f] { f->SetFrameHotColor(clRed); },
       {"Probe.FrameHotColor", "NoFocus.FrameHotColor"}},
  };
  for (const Step& s : Steps) {
    // The log is cleared before every step, so each comparison sees only what that change pushed.
    ProbeLog.clear();
    s.Change();
    EXPECT_EQ(ProbeLog, s.Pushed) << s.What;
  }
  // FocusColor stayed clAqua through the later colour changes, since it follows the colour only
  // while the two are equal. The controller holds all four sides from hot tracking while the probe
  // keeps sdBottom, because taking the sides was not pushed.
  EXPECT_EQ(f->GetFocusColor(), clAqua);
  EXPECT_EQ(f->GetFrameSides(), kAllSides);
  EXPECT_EQ(r.Probe->GetColor(), clLime);
  EXPECT_EQ(r.Probe->GetFrameSides(), TSides{sdBottom});
  EXPECT_EQ(r.Probe->GetFrameHotStyle(), fsRaised);
  // The focus colour followed the colour while they were equal.
  TWsFrameController Other(nullptr);
  // A controller with no owner and no controls. Its default colour and focus colour start equal,
  // so SetColor moves both.
  Other.SetColor(clTeal);
  EXPECT_EQ(Other.GetFocusColor(), clTeal);
  delete r.Form;
}

TEST_F(FrameControllerTest, AssignCopiesEverythingAndPushesOnce) {
  TRig r = MakeRig();
  // The source has no controls, so its own setters push nothing; only the target's single Assign
  // is logged. Hot tracking on the source made its frame visible, which Assign carries over.
  TWsFrameController Source(nullptr);
  Source.SetColor(clYellow);
  Source.SetFocusColor(clAqua);
  Source.SetFrameHotTrack(true);
  Source.SetFrameSides(TSides{sdRight});
  Source.SetFrameStyle(fsPopup);
  Source.SetParentColor(true);
  r.Frames->RegisterControl(r.Probe);
  ProbeLog.clear();
  r.Frames->Assign(&Source);
  EXPECT_EQ(ProbeLog.size(), kPushAll.size() - 1);  // ParentColor: no colour
  EXPECT_EQ(r.Frames->GetColor(), clYellow);
  EXPECT_EQ(r.Frames->GetFocusColor(), clAqua);
  EXPECT_TRUE(r.Frames->GetParentColor());
  EXPECT_TRUE(r.Frames->GetFrameVisible());
  EXPECT_EQ(r.Frames->GetFrameSides(), TSides{sdRight});
  EXPECT_EQ(r.Probe->GetFrameStyle(), fsPopup);
  delete r.Form;
}

TEST_F(FrameControllerTest, FreeNotificationsClearReferencesBothWays) {
  TRig r = MakeRig();
  // All three kinds register through SetFrameController, the client included, so the count is 3.
  r.Probe->SetFrameController(r.Frames);
  r.NoFocus->SetFrameController(r.Frames);
  r.Client->SetFrameController(r.Frames);
  EXPECT_EQ(r.Frames->ControlCount(), 3);
  delete r.NoFocus;  // unregisters itself
  EXPECT_EQ(r.Frames->ControlCount(), 2);
  auto* Ini = new TWsRegIniFile(r.Form);
  r.Frames->SetRegIniFile(Ini);
  // Freeing the settings store clears the controller's reference to it.
  delete Ini;
  EXPECT_EQ(r.Frames->GetRegIniFile(), nullptr);
  // Freeing the controller clears the reference held by each control still registered with it.
  delete r.Frames;
  EXPECT_EQ(r.Probe->GetFrameController(), nullptr);
  EXPECT_EQ(r.Client->GetFrameController(), nullptr);
  // Moving a widget between controllers.
  TWsFrameController A(nullptr), B(nullptr);
  r.Probe->SetFrameController(&A);
  // Pointing the probe at B first removes it from A, so A is left with no controls. Setting
  // nullptr then removes it from B without registering it anywhere.
  r.Probe->SetFrameController(&B);
  EXPECT_EQ(A.ControlCount(), 0);
  EXPECT_TRUE(B.IsRegistered(r.Probe));
  r.Probe->SetFrameController(nullptr);
  EXPECT_EQ(B.ControlCount(), 0);
  delete r.Form;
}

TEST_F(FrameControllerTest, ObsoletePropertiesLoadAndAreNeverWritten) {
  const char* Text =
      "object Host: TForm\n"
      "  object Frames: TWsFrameController\n"
      "    FrameFlat = True\n"
      "    FrameFlatStyle = fsBump\n"
      "  end\n"
      "  object Probe: TFramedProbe\n"
      "    FrameFlat = True\n"
      "    FlatButtonParentColor = False\n"
      "  end\n"
      "  object NoFocus: TNoFocusProbe\n"
      "    FrameFocusStyle = fsGroove\n"
      "  end\n"
      "  object Client: TClientProbe\n"
      "    FrameSides = (\n"
      "      'Left'\n"
      "      'Top')\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  ASSERT_EQ(Read(Text, Host.get()), "");
  auto* Frames = Find<TWsFrameController>(Host.get(), "Frames");
  auto* Probe = Find<TFramedProbe>(Host.get(), "Probe");
  auto* NoFocus = Find<TNoFocusProbe>(Host.get(), "NoFocus");
  ASSERT_TRUE(Frames && Probe && NoFocus);
  // FrameFlat = True turns on hot tracking on both the controller and the probe, and both end with
  // FrameStyle fsStatus and FrameHotStyle fsLowered. The probe's FrameFocusStyle becomes its hot
  // style, and the client's FrameSides in the old list of names reads without error.
  for (bool HotTrack : {Frames->GetFrameHotTrack(), Probe->GetFrameHotTrack()})
    EXPECT_TRUE(HotTrack);
  EXPECT_EQ(Frames->GetFrameStyle(), fsStatus);
  EXPECT_EQ(Frames->GetFrameHotStyle(), fsLowered);
  EXPECT_EQ(Probe->GetFrameStyle(), fsStatus);
  EXPECT_EQ(Probe->GetFrameHotStyle(), fsLowered);
  EXPECT_EQ(NoFocus->GetFrameHotStyle(), fsGroove);
  // The form is written back out. None of the old names, nor FrameSides in its old list form, may
  // appear in the text.
  const std::string Written = ztest::DescriptionText(Host.get());
  for (const char* Old : {"FrameFlat", "FrameFocusStyle", "FrameFlatStyle", "FlatButtonParentColor",
                          "FrameSides = ("})
    EXPECT_EQ(Written.find(Old), std::string::npos) << Old << "\n" << Written;
}

TEST_F(FrameControllerTest, ObsoleteValuesOfTheWrongKindGiveTheReadersError) {
  struct Case {
    const char* Property;
    const char* Value;
  };
  // Each case pairs an obsolete property with a value it refuses: a number, a quoted string, a
  // list, a boolean, or a style name it does not take.
  const Case Cases[] = {
      {"FrameFlat", "5"},
      {"FrameFlat", "fsFlat"},
      {"FrameFocusStyle", "fsWrong"},
      {"FrameFocusStyle", "fsFlatRounded"},
      {"FrameFocusStyle", "True"},
      {"FrameFocusStyle", "'fsFlat'"},
      {"FrameFlatStyle", "3"},
      {"FrameFlatStyle", "(\n      'a')"},
  };
  for (const Case& c : Cases) {
    // A fresh controller per case serves as the root. FrameStyle = fsBump is read first, so the
    // error comes from the obsolete property and not from the start of the description.
    TWsFrameController Frames(nullptr);
    const std::string Text =
        std::string("object Frames: TWsFrameController\n  FrameStyle = fsBump\n  ") + c.Property +
        " = " + c.Value + "\nend\n";
    const std::string Error = Read(Text, &Frames);
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the dotted path, for example "Error reading Frames.FrameFlat".
    EXPECT_EQ(Error.rfind(std::string("Error reading Frames.") + c.Property, 0), 0u)
        << c.Property << " = " << c.Value << ": " << Error;
    // Hot tracking, which the obsolete properties set, is still off after the error.
    EXPECT_FALSE(Frames.GetFrameHotTrack());
    EXPECT_EQ(Frames.GetFrameHotStyle(), fsFlatBold);  // the targets unchanged
  }
  // On a child, the error names the form and the component.
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  const std::string Error =
      Read("object Host: TForm\n  object Client: TClientProbe\n    FrameSides = 3\n  end\nend\n",
           Host.get());
  EXPECT_EQ(Error.rfind("Error reading Host.Client.FrameSides", 0), 0u) << Error;
  // The reader gave up on the child, and the form is left with no components, so nothing half-read
  // stays on it.
  EXPECT_EQ(Host->GetComponentCount(), 0);
}

TEST_F(FrameControllerTest, DescriptionsStoreOnlyWhatDiffers) {
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  Host->SetName("Host");
  auto* Frames = new TWsFrameController(Host.get());
  Frames->SetName("Frames");
  auto* Ini = new TWsRegIniFile(Host.get());
  Ini->SetName("Ini");
  // A new store reports that it needs a refresh. After the flag is cleared, changing the path,
  // type and access sets it again.
  EXPECT_TRUE(Ini->GetRefreshNeeded());
  Ini->ClearRefreshNeeded();
  Ini->SetPath("Software\\Morvane");
  Ini->SetPathType(ptRegistry);
  Ini->SetRegAccess(TWsRegAccess{keyRead, keyWrite});
  EXPECT_TRUE(Ini->GetRefreshNeeded());
  Frames->SetRegIniFile(Ini);
  // ParentColor, FrameStyle and FocusColor move away from their defaults. FrameSides and
  // FlatButtons keep theirs, so the text shows what is left out.
  Frames->SetParentColor(true);
  Frames->SetFrameStyle(fsGroove);
  Frames->SetFocusColor(clAqua);
  const std::string Written = ztest::DescriptionText(Host.get());
  EXPECT_NE(Written.find("ParentColor = True"), std::string::npos) << Written;
  EXPECT_NE(Written.find("FrameStyle = fsGroove"), std::string::npos);
  EXPECT_NE(Written.find("RegIniFile = Ini"), std::string::npos);
  EXPECT_NE(Written.find("FocusColor = clAqua"), std::string::npos);  // colours by name
  EXPECT_NE(Written.find("RegAccess = [keyRead, keyWrite]"), std::string::npos);
  // The leading spaces and the equals sign match only a property named Color at the controller's
  // indentation. They do not match FocusColor or FrameColor, whose names only end in Color.
  EXPECT_EQ(Written.find("    Color ="), std::string::npos) << Written;  // the parent's
  EXPECT_EQ(Written.find("FrameSides"), std::string::npos);              // the default
  EXPECT_EQ(Written.find("FlatButtons"), std::string::npos);

  std::unique_ptr<TForm> Copy(new TForm(nullptr));
  // Reading the written text into a new form must succeed and resolve RegIniFile to the copy's own
  // store, not the original.
  ASSERT_EQ(Read(Written, Copy.get()), "");
  auto* CopyIni = Find<TWsRegIniFile>(Copy.get(), "Ini");
  auto* CopyFrames = Find<TWsFrameController>(Copy.get(), "Frames");
  ASSERT_TRUE(CopyIni && CopyFrames);
  EXPECT_EQ(CopyFrames->GetRegIniFile(), CopyIni);
  EXPECT_EQ(CopyIni->GetPath(), "Software\\Morvane");
  // RegKey was never set nor written, so hkeyCurrentUser is the store's default. Writing the copy
  // then gives the same text, so a description survives a round trip unchanged.
  EXPECT_EQ(CopyIni->GetRegKey(), hkeyCurrentUser);
  EXPECT_EQ(ztest::DescriptionText(Copy.get()), Written);
}

}  // namespace
}  // namespace widgetstest
