// TfrmGifMain, the editor's main window: the animation being edited and
// its state, the components read from the window's form description, the
// dispatch of every menu, toolbar, popup and shortcut command through
// MenuItemClick and RunCommand, the enabling rules, the shortcuts,
// start-up, the close query and close. The command bodies that belong to
// the document road, the panels, the preview, the dialogs and the
// exporters are the window's handler methods below.
//
// Implemented in:
//   main_form.cpp     state, dispatch, enabling, start-up and closing
//   main_preview.cpp  the preview tab, the painter events and the floating
//                     window's refresh
//   main_document.cpp new, open, save and save as, inserting frames and
//                     the frame rows
//   main_panels.cpp   the frame list's and the property panels' events,
//                     removing and moving frames
//   main_transparency.cpp  the two transparent-colour buttons
// The unit that registers the window for form streaming is
// editor_unit.cpp (editor_unit.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/pictor_reader.h"
#include "gif/gif_fwd.h"
#include "gif/gif_types.h"
#include "imaging/view/imaging_view_fwd.h"
#include "platform/forms/forms.h"
#include "platform/forms/forms_fwd.h"
#include "platform/forms/menus.h"
#include "toolbars/toolbars_fwd.h"
#include "widgets/widgets_fwd.h"

namespace editor {

using namespace plat;

// The command numbers the bar buttons carry in their Tag.
enum : Integer {
  cmdNew = 101,
  cmdOpen = 102,
  cmdExit = 103,
  cmdSave = 104,
  cmdSaveAs = 105,
  cmdSaveAsFlash = 106,
  cmdImportAvi = 107,
  cmdInsertFrame = 201,
  cmdRemoveFrame = 202,
  cmdSelectAllFrames = 203,
  cmdMoveFrameUp = 204,
  cmdMoveFrameDown = 205,
  cmdTogglePreviewWindow = 301,
  cmdPlayAnimation = 302,
  cmdPauseAnimation = 303,
  cmdGotoFirstFrame = 304,
  cmdPaletteDefaults = 401,
  cmdFrameSizeDefaults = 402,
  cmdGetHtmlCode = 403,
  cmdOptimize = 404,
  cmdHelpContents = 501,
  cmdAbout = 502,
};

class TfrmGifMain;
class TFrameComposer;

// What New needs of the new-animation wizard: shown modally, then its
// choices.
class TNewAnimationChoices {
 public:
  virtual ~TNewAnimationChoices() = default;
  // Shows the wizard; true when it ended with OK.
  virtual bool Execute() = 0;
  // The picture files in the order the user put them.
  virtual std::vector<std::string> ImageFiles() = 0;
  // "Loop forever" chosen; otherwise the animation plays PlayCount times.
  virtual bool LoopForever() = 0;
  virtual Integer PlayCount() = 0;
  // Every frame's delay in seconds, as typed ("0.29").
  virtual std::string DelayText() = 0;
};

// Makes the new-animation wizard for Owner; the dialogs' part of the editor
// sets it. Without one New clears the animation and builds nothing.
using TNewAnimationWizardFactory =
    std::function<std::unique_ptr<TNewAnimationChoices>(TfrmGifMain* Owner)>;
void SetNewAnimationWizardFactory(TNewAnimationWizardFactory Factory);

// The body of a command that lives outside the window (dialogs and
// exporters: 106, 107, 401 to 404, 502), registered by its parts of the
// editor; the window's handler of such a command runs the registered one.
using TCommandHandler = std::function<void(TfrmGifMain* Form)>;
void RegisterCommandHandler(Integer Command, TCommandHandler Handler);

// A delay typed in seconds as hundredths, read from the decimal text so no
// binary rounding creeps in: "0.29" gives 29, "1.15" 115, "0.125" 12 (the
// rest cut off); at most 65535; 0 for a text that is not a number.
Word DelayFromSecondsText(const std::string& Text);
// The same, or nothing for a text that is not a number (empty, a sign or
// a separator alone, while the user types).
std::optional<Word> DelayOfSecondsText(const std::string& Text);

// The application title the window sets at start-up; the caption is this
// followed by " - " and the file name, or " - [UNTITLED]".
inline constexpr const char* kMainTitle = "Morvane Zandrel Version 7.0";

class TfrmGifMain : public TForm {
  PLAT_DECLARE_CLASS(TfrmGifMain, TForm)
  explicit TfrmGifMain(TComponent* AOwner);
  ~TfrmGifMain() override;

  // --- State ------------------------------------------------------------------------
  gif::TGIFImage* Document = nullptr;
  std::string ImageFolder;
  bool HasDocument = false;
  bool Playing = false;
  bool SuppressDisposal = false;
  bool SuppressDelay = false;
  bool SuppressTransparency = false;
  // Set while code (opening a file) sets the loop controls: their handlers
  // then write nothing back.
  bool SuppressLoop = false;
  bool Modified = false;
  std::string FileName;  // empty: untitled
  // The Document is the optimisation wizard's result: saves write each
  // raster in the smaller of its codings, as the wizard measured it
  // (otherwise plainly coded). A new Document clears it.
  bool OptimizedCoding = false;

  // --- Components, bound by name from the form description ----------------------------
  widgets::TWsListView* lvFiles = nullptr;
  // The properties and the preview below the frame list, as high as the
  // properties need; the list takes the rest of the window's height.
  widgets::TWsPanel* pnlBottom = nullptr;
  widgets::TWsPanel* pnlProperties = nullptr;
  widgets::TWsPageControl* pcPreview = nullptr;
  widgets::TWsTabSheet* tsPreview = nullptr;
  TImage* imgPreview = nullptr;  // the still frame
  TImage* ImageGIF = nullptr;    // the playing copy, hidden while still
  widgets::TWsGroupBox* grpFrameProperties = nullptr;
  TLabel* lblDelay1 = nullptr;
  TLabel* lblDelay2 = nullptr;
  TLabel* lblDisposal = nullptr;
  widgets::TWsSpinEdit* spinDelay = nullptr;
  widgets::TWsComboBox* cboDisposal = nullptr;
  widgets::TWsGroupBox* grpAnimationProperties = nullptr;
  widgets::TWsRadioButton* optLoopForever = nullptr;
  widgets::TWsRadioButton* optLoopSpecified = nullptr;
  widgets::TWsSpinEdit* spinPlayTimes = nullptr;
  TLabel* lblPlayTimes = nullptr;
  widgets::TWsCheckBox* chkAnimationTrans = nullptr;
  TLabel* lblTransparent = nullptr;
  TShape* shpTransColor = nullptr;
  widgets::TWsButton* btnSelectTransColor = nullptr;
  widgets::TWsButton* btnSelectFrameTransColor = nullptr;
  widgets::TWsFrameController* fcFrames = nullptr;
  TStatusBar* StatusBar = nullptr;
  TProgressBar* prgBar = nullptr;
  imaging::TPictor* Pictor1 = nullptr;
  TSaveDialog* dlgSave = nullptr;
  TOpenDialog* dlgOpenAVI = nullptr;
  TOpenDialog* dlgOpen2 = nullptr;
  toolbars::TcbBarManager* cbBarManager1 = nullptr;
  toolbars::TcbBarPopupMenu* pumFrames = nullptr;
  toolbars::TcbBarSubItem* mnuFile = nullptr;
  toolbars::TcbBarSubItem* mnuEdit = nullptr;
  toolbars::TcbBarSubItem* mnuView = nullptr;
  toolbars::TcbBarSubItem* mnuTools = nullptr;
  toolbars::TcbBarSubItem* mnuHelp = nullptr;
  toolbars::TcbBarSubItem* sbtnSave = nullptr;
  toolbars::TcbBarButton* btnNew = nullptr;
  toolbars::TcbBarButton* btnOpen = nullptr;
  toolbars::TcbBarButton* btnExit = nullptr;
  toolbars::TcbBarButton* btnSave = nullptr;
  toolbars::TcbBarButton* btnSaveAs = nullptr;
  toolbars::TcbBarButton* btnSaveAsFlash = nullptr;
  toolbars::TcbBarButton* btnImportAvi = nullptr;
  toolbars::TcbBarButton* btnInsertFrame = nullptr;
  toolbars::TcbBarButton* btnRemoveFrame = nullptr;
  toolbars::TcbBarButton* btnSelectAllFrames = nullptr;
  toolbars::TcbBarButton* btnMoveFrameUp = nullptr;
  toolbars::TcbBarButton* btnMoveFrameDown = nullptr;
  toolbars::TcbBarButton* btnTogglePreviewWindow = nullptr;
  toolbars::TcbBarButton* btnPlayAnimation = nullptr;
  toolbars::TcbBarButton* btnPauseAnimation = nullptr;
  toolbars::TcbBarButton* btnGotoFirstFrame = nullptr;
  toolbars::TcbBarButton* btnPaletteDefaults = nullptr;
  toolbars::TcbBarButton* btnFrameSizeDefaults = nullptr;
  toolbars::TcbBarButton* btnGetHtmlCode = nullptr;
  toolbars::TcbBarButton* btnOptimize = nullptr;
  toolbars::TcbBarButton* btnHelpContents = nullptr;
  toolbars::TcbBarButton* btnAbout = nullptr;

  // --- Dispatch ---------------------------------------------------------------------
  // The click event of every command button: RunCommand with its Tag.
  void MenuItemClick(TObject* Sender);
  // Runs the command, then UpdateCommandStates and RefreshPreviewWindow,
  // also when the command raises (the error then passes on). An unknown
  // command does nothing else. Nothing runs while a dialog shows over the
  // window or another command runs; a close request that came meanwhile
  // is carried out when the command ends.
  virtual void RunCommand(Integer Command);
  // A dialog (a form shown modally, a message box, a file dialog) shows
  // over the window.
  bool DialogShowing();
  void UpdateCommandStates();
  // The shortcut table, set once at start-up.
  void AssignShortcuts();
  // Each command button's glyph from the resource CMD<command>.
  void LoadCommandGlyphs();
  // Sets the text of status panel Panel and repaints the bar at once;
  // nothing for a panel that does not exist.
  void SetStatusText(const std::string& Text, Integer Panel);
  // "Morvane Zandrel Version 7.0 - " and the file, or "[UNTITLED]".
  void UpdateCaption();
  // The button carrying Command in its Tag, nil when none.
  toolbars::TcbBarButton* CommandButton(Integer Command) const;

  // The reader of frame pictures that are neither GIF nor BMP, over
  // Pictor1; nil before start-up.
  TPictorReader* PictureReader() { return FPictureReader.get(); }

  // --- The frame list ---------------------------------------------------------------
  Integer FrameRowCount() const;
  Integer SelectedRowCount() const;
  bool RowSelected(Integer Index) const;
  void SelectAllFrames();

  // --- The document road -------------------------------------------------------------
  // After the save prompt (Cancel, or a save that fails, answers false):
  // the wizard; after its OK the animation cleared, then built from its
  // choices, after its Cancel the open animation kept as it was.
  virtual bool NewAnimation();
  // Empties the animation, the previews and the rows, untitled and
  // unmodified; HasDocument keeps its value.
  void ClearDocument();
  virtual void RunNewAnimationWizard();
  // The save prompt of the commands that replace the animation (New, Open,
  // Import AVI) when it has changed: Yes saves, No goes on, Cancel stops;
  // false when the command is to stop (a save that fails stops it too).
  bool QuerySaveChanges();
  // After the save prompt, the file chosen in dlgOpen2 is loaded.
  virtual bool OpenAnimation();
  // Loads the file into a fresh animation that replaces the Document only
  // when it loaded: a missing or unreadable file is told to the user and
  // changes nothing. Shows the file's loop count without writing it back.
  bool LoadAnimation(const std::string& AFileName);
  // One row per frame, named after the animation's file.
  void FillFrameList();
  // True when the file was written. A failed write raises (the error goes
  // on to the application's handler) and Modified stays.
  virtual bool SaveAnimation();
  virtual bool SaveAnimationAs();
  // Writes a prepared copy of the Document (through ImageGIF's picture).
  virtual void WriteAnimation(const std::string& AFileName);
  virtual void ExportFlash() { RunRegisteredCommand(cmdSaveAsFlash); }
  virtual void ImportAvi() { RunRegisteredCommand(cmdImportAvi); }
  // The files chosen in dlgOpen2 become frames after the selected row.
  virtual void InsertFrames();
  // One picture file into the animation: a GIF with several frames through
  // AppendGifFrames, any other picture as one frame, at Position (-1:
  // InsertPosition) or, for the wizard, at the end (no delay set, row
  // appended). A picture's frame is cleared after it is shown (disposal
  // dpBackground) unless its picture gave it a disposal, and Insert shows
  // it for a second. Sel is the row selected when the command began; a
  // picture's row is selected instead, an animation's rows leave the
  // selection as it is. A GIF file is read once, as opening reads it, its
  // damage told once; a file that cannot be read, or that would leave an
  // animation opening refuses, is told to the user and skipped. Returns
  // the index of the last frame inserted, or -1.
  Integer InsertPictureFile(const std::string& File, Integer Sel, bool FromWizard,
                            Integer Position = -1);
  // The frames of Loaded, the GIF file File read, inserted at Position as
  // it plays them, their rows inserted (Append: added at the end) and
  // those after renumbered (the Document has frames); or Loaded becomes
  // the animation (it has none). An animation that could not be shown
  // afterwards, as opening it would refuse it, is refused, told, and left
  // as it was. Returns the index of the last frame, or -1.
  Integer AppendGifFrames(std::unique_ptr<gif::TGIFImage> Loaded, const std::string& File,
                          Integer Position, bool Append);
  Integer InsertPosition() const;
  // The new frame's index, or -1 when it was not added: the size question
  // cancelled, or the animation refused (and told) as opening it would
  // refuse it, its frames too far apart on its screen once the picture of
  // File is in.
  Integer AddBitmapFrame(TBitmap* Bitmap, Integer Index, const std::string& File);
  // 0 when no question was needed (no rows, or a picture at most a pixel
  // larger than the animation each way), else the size question's answer,
  // TrimFrame its choice.
  Integer CheckFrameSize(TBitmap* Bitmap, bool& TrimFrame);
  // Opening's refusal of an animation it could not show.
  static void TellScreenTooLarge(const std::string& File, Integer Width, Integer Height);
  // "Frame " + Number, and " - " with what followed the first " - ".
  static std::string RenumberFrameCaption(const std::string& Caption, Integer Number);
  // "W x H" of the frame's bitmap, "Unknown" when it cannot be made.
  std::string FrameSizeText(Integer Index) const;
  // Inserts the row of frame Index (Append: at the end) captioned after
  // File.
  void AddFrameRow(Integer Index, const std::string& File, bool Append);
  // Rows from From on renumbered by their position.
  void RenumberRows(Integer From);
  void UpdateSizeTexts();
  // The loop controls show Plays (0: for ever) without writing it back.
  void ShowLoopCount(Integer Plays);
  // The focus, when on the loop button that is not checked, moves to the
  // checked one.
  void KeepFocusOnCheckedLoopButton();
  // Writes the loop controls' setting into the Document.
  void ApplyLoopSetting();
  // Every frame's transparency and the picture's flag follow the check box;
  // delays and disposals stay. The box clicked back to where it stood
  // before it was first clicked puts back what the frames held then.
  void ApplyTransparency();

  // --- Command handlers, filled by the parts of the editor they belong to ---------------
  // Refused (with a message) for the only row or every row; otherwise
  // the selected frames go, the rows are renumbered and the row before
  // the first of them is selected.
  virtual void RemoveSelectedFrames();
  virtual void MoveSelectedFrame(bool Up);
  // Shows or hides the floating preview, making it on first use, and gives
  // it a fresh copy of the animation.
  virtual void TogglePreviewWindow();
  // Plays the Document in the preview tab: a painter of the Document draws
  // its frames into ImageGIF's bitmap, which nothing changes meanwhile
  // (every change stops it first). A Document that the preparation for
  // playing would play otherwise plays from a prepared copy.
  virtual void PlayPreview();
  // Back to the still frame; with StopPainter the tab's painter is stopped
  // (and a prepared copy dropped).
  virtual void StopPreview(bool StopPainter);
  // The painter playing on the preview tab; nil when none plays.
  gif::TGIFPainter* PreviewPainter() const { return FPlayPainter; }
  // Stops with the painter, then selects the first row.
  virtual void RewindPreview();
  virtual void ShowPaletteDefaults() { RunRegisteredCommand(cmdPaletteDefaults); }
  virtual void ShowFrameSizeDefaults() { RunRegisteredCommand(cmdFrameSizeDefaults); }
  virtual void ShowHtmlCode() { RunRegisteredCommand(cmdGetHtmlCode); }
  virtual void ShowOptimizeWizard() { RunRegisteredCommand(cmdOptimize); }
  virtual void ShowAbout() { RunRegisteredCommand(cmdAbout); }
  // The handler registered for Command; nothing when there is none.
  void RunRegisteredCommand(Integer Command);
  // Makes the new-animation wizard (the registered factory's).
  virtual std::unique_ptr<TNewAnimationChoices> CreateNewAnimationWizard();
  virtual void ShowHelpContents();
  // Gives the floating preview, when there is one, a fresh copy of the
  // Document.
  virtual void RefreshPreviewWindow();
  // The painters' events (Sender the painter), on the main thread: the
  // tab's caption follows the frame played; the end of a play goes back to
  // the still frame without stopping the painter that reports it.
  virtual void PreviewFramePainted(TObject* Sender);
  virtual void PreviewPlayEnded(TObject* Sender);
  // The tab's caption: "Preview - Frame n" for the first selected row.
  void ShowStillCaption();
  // The still picture of the first selected row's frame as the animation
  // shows it, drawn once the window is idle (one drawing for many changes)
  // straight into imgPreview's bitmap. What was composed for it stays
  // while the selection only moves; any other request composes anew.
  void SchedulePreviewPicture();
  void ShowPreviewPicture();

  // --- The frame list's and the panels' events ----------------------------------------
  // A row selected returns the tab to the still frame; every change of
  // the selection shows the first selected row (ShowSelectedFrame).
  void lvFilesSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  // The first selected row's frame in the panels: its delay, disposal,
  // transparent colour and transparency, and the still picture. A frame
  // without a graphic control extension shows 0 and "None" and stays
  // without one: showing changes nothing.
  void ShowSelectedFrame();
  // "Use Image Transparency" shows whether Frame (nil: none) is
  // transparent, without changing any frame.
  void ShowFrameTransparency(gif::TGIFSubImage* Frame);
  // Enables Remove; the right button opens the frame popup at the cursor.
  void lvFilesMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                        Integer Y);
  // The typed delay (seconds, read from the decimal text) for every
  // selected frame; a text that is no number yet (the user empties the
  // box to type anew) changes nothing.
  void spinDelayChange(TObject* Sender);
  // Leaving the delay box empty shows the first selected frame's delay
  // again; any other text is clamped by the box and applied.
  void spinDelayExit(TObject* Sender);
  // The chosen disposal for every selected frame.
  void cboDisposalChange(TObject* Sender);
  // The loop setting into the Document (a change the user makes marks it
  // modified; one made while opening a file writes nothing).
  void optLoopForeverClick(TObject* Sender);
  // A play count that is no number yet changes nothing; a number is
  // clamped to the box's range when it is used.
  void spinPlayTimesChange(TObject* Sender);
  // Leaving the play count empty shows the animation's count again.
  void spinPlayTimesExit(TObject* Sender);
  // Every frame's transparency follows the box.
  void chkAnimationTransClick(TObject* Sender);
  // "Select &Color From Image...": the palette dialog (transparent colour)
  // on frame 0; after OK the swatch takes the colour, and the chosen colour
  // becomes transparent in every frame that shows it (MakeColorTransparent:
  // frame 0 with the entry chosen), each keeping its delay, disposal and
  // the pixels it had clear. Implemented in main_transparency.cpp.
  void btnSelectTransColorClick(TObject* Sender);
  // "Select Color From &Frame...": the dialog on the selected row's frame;
  // after OK the chosen colour becomes transparent in that frame alone, as
  // above.
  void btnSelectFrameTransColorClick(TObject* Sender);
  // The frame of a row; nil for a row without one.
  gif::TGIFSubImage* FrameOfRow(Integer Row) const;
  std::vector<Integer> SelectedRows() const;

  // --- Window events ----------------------------------------------------------------
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  // Posted to the window for a still picture to draw.
  static constexpr UINT kShowPreviewPicture = WM_APP + 1;
  bool FPicturePending = false;
  // Posted to the window when a row was let go; the panels follow unless a
  // row was selected meanwhile (FLetGo cleared).
  static constexpr UINT kShowRowsLetGo = WM_APP + 2;
  bool FLetGo = false;
  bool FLetGoPosted = false;
  void ShowRowsLetGo();
  // The panels, the picture and the buttons for the selection now.
  void ShowSelection();

  // The Document's two painter events, which every copy carries: they note
  // which animation is inside an event, so that nothing waits for that
  // painter or frees its animation meanwhile.
  void FramePaintEvent(TObject* Sender);
  void PlayEndEvent(TObject* Sender);
  // Stops the painters of Image: waits for them and answers true, or, for
  // an animation one of whose painters is inside an event now, asks them
  // to end and answers false (the animation must then stay).
  bool StopPaintersOf(gif::TGIFImage* Image);
  // Stops the tab's painter in the same way, then forgets what it played.
  bool StopPreviewPainter();
  // Frees the Documents that were replaced while a painter of theirs was
  // inside an event, once that painter has gone.
  void FreeRetiredDocuments(bool Wait);
  // Empties Image's picture after its painter stopped; a copy whose painter
  // cannot be waited for now stays until the next time.
  void DropPlayingCopy(TImage* Image);

  // Stops a playing preview for a change; refreshes the floating window
  // and plays again afterwards when it was playing.
  class TPreviewPause {
   public:
    explicit TPreviewPause(TfrmGifMain* Form);
    ~TPreviewPause();
    TPreviewPause(const TPreviewPause&) = delete;
    TPreviewPause& operator=(const TPreviewPause&) = delete;

   private:
    TfrmGifMain* FForm;
    bool FPlaying;
  };
  // The delay and disposal controls show a frame's values without firing.
  void ShowFrameDelay(Word Delay, gif::TDisposalMethod Disposal);
  // Replaces the Document by Image, which takes the painter events.
  void ReplaceDocument(gif::TGIFImage* Image);
  // A fresh animation with the Document's painter events.
  gif::TGIFImage* NewDocument() const;

  // A close request that came while a command ran.
  void CloseIfAsked();
  // The bars' shortcuts give way to a focused text box for the keys it
  // acts on itself (select all, copy, cut, paste, undo, delete).
  void BarBeforeShortCut(toolbars::TcbBarManager* Sender, TShortCut ShortCut, bool& Allow);

  Integer FCommandDepth = 0;
  bool FCloseAsked = false;
  std::unique_ptr<TPictorFileReader> FPictureReader;
  std::vector<gif::TGIFImage*> FImagesInEvent;
  std::string FPictureFilter;  // dlgOpen2's filter for pictures
  // The tab's painter (its slot), the animation it plays (the Document or
  // the prepared copy, owned), and Documents waiting to be freed.
  gif::TGIFPainter* FPlayPainter = nullptr;
  gif::TGIFImage* FPlayImage = nullptr;
  std::unique_ptr<gif::TGIFImage> FPlayCopy;
  std::vector<gif::TGIFImage*> FRetiredDocuments;
  // The still picture as composed so far; kept while only the selection
  // moves (FNavigating).
  std::unique_ptr<TFrameComposer> FComposer;
  bool FNavigating = false;
  // The frames' transparency before "Use Image Transparency" was clicked,
  // and the box's state then; cleared by anything else that changes the
  // frames' transparency or the frames.
  TTransparencyMemo FTransparencyMemo;
  bool FTransparencyMemoOn = false;
};

}  // namespace editor
