object frmGifMain: TfrmGifMain
  Left = 0
  Top = 0
  Width = 535
  Height = 520
  Caption = 'Morvane Zandrel'
  Constraints.MinHeight = 441
  Constraints.MinWidth = 535
  KeyPreview = True
  Position = poScreenCenter
  ShowHint = True
  OnClose = FormClose
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  OnShow = FormShow
  object StatusBar: TStatusBar
    Left = 0
    Top = 474
    Width = 527
    Height = 19
    Align = alBottom
    Constraints.MaxHeight = 19
    Constraints.MinHeight = 19
    Panels = <
      item
        Style = psOwnerDraw
        Width = 20
      end
      item
        Style = psOwnerDraw
        Width = 225
      end
      item
        Width = 50
      end>
    object prgBar: TProgressBar
      Left = 24
      Top = 3
      Width = 150
      Height = 14
      Visible = False
    end
  end
  object pnlBottom: TWsPanel
    Left = 0
    Top = 212
    Width = 527
    Height = 262
    Align = alBottom
    BorderOuter = fsNone
    TabOrder = 1
    object pnlProperties: TWsPanel
      Left = 0
      Top = 0
      Width = 262
      Height = 262
      Align = alLeft
      FrameController = fcFrames
      TabOrder = 0
      object grpFrameProperties: TWsGroupBox
        Left = 4
        Top = 2
        Width = 254
        Height = 74
        Caption = 'Frame Properties'
        FrameController = fcFrames
        TabOrder = 0
        object lblDelay1: TLabel
          Left = 10
          Top = 22
          Width = 40
          Height = 13
          Caption = '&Delay:'
          FocusControl = spinDelay
        end
        object lblDelay2: TLabel
          Left = 142
          Top = 22
          Width = 50
          Height = 13
          Caption = 'Seconds'
        end
        object lblDisposal: TLabel
          Left = 10
          Top = 48
          Width = 50
          Height = 13
          Caption = 'Di&sposal:'
          FocusControl = cboDisposal
        end
        object spinDelay: TWsSpinEdit
          Left = 66
          Top = 18
          Width = 70
          Height = 21
          AllowBlank = True
          AllowKeyEdit = True
          Decimals = 2
          FrameController = fcFrames
          Increment = 0.1
          IntegersOnly = False
          Max = 655.35
          TabOrder = 0
          OnChange = spinDelayChange
          OnExit = spinDelayExit
        end
        object cboDisposal: TWsComboBox
          Left = 82
          Top = 44
          Width = 130
          Height = 21
          Style = csDropDownList
          FrameController = fcFrames
          Text = 'None'
          Items.Strings = (
            'None'
            'Don''t Remove'
            'Background'
            'Previous')
          ItemIndex = 0
          TabOrder = 1
          OnChange = cboDisposalChange
        end
      end
      object grpAnimationProperties: TWsGroupBox
        Left = 4
        Top = 78
        Width = 254
        Height = 180
        Caption = 'Animation Properties'
        FrameController = fcFrames
        TabOrder = 1
        object lblPlayTimes: TLabel
          Left = 142
          Top = 44
          Width = 40
          Height = 13
          Caption = 'Time(s)'
          Enabled = False
        end
        object lblTransparent: TLabel
          Left = 10
          Top = 96
          Width = 96
          Height = 13
          Caption = 'Transparent Color:'
          Enabled = False
        end
        object shpTransColor: TShape
          Left = 130
          Top = 94
          Width = 24
          Height = 16
          Enabled = False
        end
        object optLoopForever: TWsRadioButton
          Left = 10
          Top = 20
          Width = 120
          Height = 17
          Caption = 'Loop &Forever'
          Checked = True
          TabOrder = 0
          OnClick = optLoopForeverClick
        end
        object optLoopSpecified: TWsRadioButton
          Left = 10
          Top = 42
          Width = 50
          Height = 17
          Caption = '&Play'
          TabOrder = 1
          OnClick = optLoopForeverClick
        end
        object spinPlayTimes: TWsSpinEdit
          Left = 66
          Top = 40
          Width = 70
          Height = 21
          AllowBlank = True
          AllowKeyEdit = True
          Enabled = False
          FrameController = fcFrames
          Max = 65536
          TabOrder = 2
          OnChange = spinPlayTimesChange
          OnExit = spinPlayTimesExit
        end
        object chkAnimationTrans: TWsCheckBox
          Left = 10
          Top = 70
          Width = 160
          Height = 17
          Caption = 'Use Image Transparency'
          TabOrder = 3
          OnClick = chkAnimationTransClick
        end
        object btnSelectTransColor: TWsButton
          Left = 10
          Top = 116
          Width = 234
          Height = 25
          Caption = 'Select &Color From Image...'
          Enabled = False
          Hint = 'Select Color From Image'
          TabOrder = 4
          OnClick = btnSelectTransColorClick
        end
        object btnSelectFrameTransColor: TWsButton
          Left = 10
          Top = 146
          Width = 234
          Height = 25
          Caption = 'Select Color From &Frame...'
          Enabled = False
          Hint = 'Select Color From Frame'
          TabOrder = 5
          OnClick = btnSelectFrameTransColorClick
        end
      end
    end
    object pcPreview: TWsPageControl
      Left = 262
      Top = 202
      Width = 265
      Height = 184
      ActivePage = tsPreview
      Align = alClient
      Color = 16119543
      FlatColor = 10263441
      HotTrackColor = 3983359
      HotTrackColorType = htctActual
      ParentColor = False
      TabColors.HighlightBar = 3983359
      TabIndex = 0
      TabOrder = 1
      object tsPreview: TWsTabSheet
        Caption = 'Preview - Frame 1'
        Color = 16119543
        object imgPreview: TImage
          Left = 0
          Top = 0
          Width = 105
          Height = 105
          Hint = 'Image Preview'
          Align = alClient
          AutoSize = True
          Center = True
        end
        object ImageGIF: TImage
          Left = 0
          Top = 0
          Width = 105
          Height = 105
          Hint = 'Image Preview'
          Align = alClient
          AutoSize = True
          Center = True
          Visible = False
        end
      end
    end
  end
  object Pictor1: TPictor
    Left = 400
    Top = 200
    Width = 32
    Height = 32
    Visible = False
  end
  object fcFrames: TWsFrameController
  end
  object dlgSave: TSaveDialog
    DefaultExt = 'gif'
    Filter = 'Gif Files (*.gif)|*.gif'
    Options = [ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing]
  end
  object dlgOpenAVI: TOpenDialog
    Filter = 'AVI Animations (*.avi)|*.avi'
  end
  object dlgOpen2: TOpenDialog
  end
  object cbBarManager1: TcbBarManager
    AllowCallFromAnotherForm = True
    Bars = <
      item
        AllowClose = False
        AllowCustomizing = False
        AllowQuickCustomizing = False
        Caption = 'Main'
        DockingStyle = dsTop
        IsMainMenu = True
        ItemLinks = <
          item
            Item = mnuFile
            Visible = True
          end
          item
            Item = mnuEdit
            Visible = True
          end
          item
            Item = mnuView
            Visible = True
          end
          item
            Item = mnuTools
            Visible = True
          end
          item
            Item = mnuHelp
            Visible = True
          end>
        Name = 'Main'
        OneOnRow = True
        Row = 0
        Visible = True
      end
      item
        AllowClose = False
        AllowCustomizing = False
        AllowQuickCustomizing = False
        Caption = 'Toolbar'
        DockingStyle = dsTop
        ItemLinks = <
          item
            Item = btnNew
            Visible = True
          end
          item
            BeginGroup = True
            Item = btnOpen
            Visible = True
          end
          item
            BeginGroup = True
            Item = sbtnSave
            Visible = True
          end
          item
            BeginGroup = True
            Item = btnInsertFrame
            Visible = True
          end
          item
            Item = btnRemoveFrame
            Visible = True
          end
          item
            BeginGroup = True
            Item = btnMoveFrameUp
            Visible = True
          end
          item
            Item = btnMoveFrameDown
            Visible = True
          end
          item
            BeginGroup = True
            Item = btnTogglePreviewWindow
            Visible = True
          end
          item
            BeginGroup = True
            Item = btnPlayAnimation
            Visible = True
          end
          item
            Item = btnPauseAnimation
            Visible = True
          end
          item
            Item = btnGotoFirstFrame
            Visible = True
          end>
        Name = 'Toolbar'
        OneOnRow = True
        Row = 1
        Visible = True
      end>
    CanCustomize = False
    Categories.Strings = (
      'Default'
      'File'
      'Edit'
      'View'
      'Tools'
      'Help')
    Style = bmsFlat
    object mnuFile: TcbBarSubItem
      Caption = '&File'
      Category = 1
      Visible = ivAlways
      ItemLinks = <
        item
          Item = btnNew
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnOpen
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnSave
          Visible = True
        end
        item
          Item = btnSaveAs
          Visible = True
        end
        item
          Item = btnSaveAsFlash
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnImportAvi
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnExit
          Visible = True
        end>
    end
    object mnuEdit: TcbBarSubItem
      Caption = '&Edit'
      Category = 2
      Visible = ivAlways
      ItemLinks = <
        item
          Item = btnSelectAllFrames
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnInsertFrame
          Visible = True
        end
        item
          Item = btnRemoveFrame
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnMoveFrameUp
          Visible = True
        end
        item
          Item = btnMoveFrameDown
          Visible = True
        end>
    end
    object mnuView: TcbBarSubItem
      Caption = '&View'
      Category = 3
      Visible = ivAlways
      ItemLinks = <
        item
          Item = btnPlayAnimation
          Visible = True
        end
        item
          Item = btnPauseAnimation
          Visible = True
        end
        item
          Item = btnGotoFirstFrame
          Visible = True
        end>
    end
    object mnuTools: TcbBarSubItem
      Caption = '&Tools'
      Category = 4
      Visible = ivAlways
      ItemLinks = <
        item
          Item = btnPaletteDefaults
          Visible = True
        end
        item
          Item = btnFrameSizeDefaults
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnGetHtmlCode
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnOptimize
          Visible = True
        end>
    end
    object mnuHelp: TcbBarSubItem
      Caption = '&Help'
      Category = 5
      Visible = ivAlways
      ItemLinks = <
        item
          Item = btnHelpContents
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnAbout
          Visible = True
        end>
    end
    object sbtnSave: TcbBarSubItem
      Caption = 'Save'
      Category = 1
      Hint = 'Save'
      Visible = ivAlways
      ShowCaption = False
      ItemLinks = <
        item
          Item = btnSave
          Visible = True
        end
        item
          Item = btnSaveAs
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnSaveAsFlash
          Visible = True
        end
        item
          BeginGroup = True
          Item = btnGetHtmlCode
          Visible = True
        end
        item
          Item = btnOptimize
          Visible = True
        end>
    end
    object btnNew: TcbBarButton
      Tag = 101
      Caption = '&New'
      Category = 1
      Hint = 'New'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnOpen: TcbBarButton
      Tag = 102
      Caption = '&Open...'
      Category = 1
      Hint = 'Open'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnExit: TcbBarButton
      Tag = 103
      Caption = 'E&xit'
      Category = 1
      Hint = 'Exit'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnSave: TcbBarButton
      Tag = 104
      Caption = '&Save'
      Category = 1
      Hint = 'Save'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnSaveAs: TcbBarButton
      Tag = 105
      Caption = 'Save &As...'
      Category = 1
      Hint = 'Save As'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnSaveAsFlash: TcbBarButton
      Tag = 106
      Caption = 'Save As Macromedia Flash (*.swf)'
      Category = 1
      Hint = 'Save As Macromedia Flash (*.swf)'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnImportAvi: TcbBarButton
      Tag = 107
      Caption = '&Import AVI...'
      Category = 1
      Hint = 'Import AVI'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnInsertFrame: TcbBarButton
      Tag = 201
      Caption = '&Insert Frame...'
      Category = 2
      Hint = 'Insert Frame'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnRemoveFrame: TcbBarButton
      Tag = 202
      Caption = '&Remove Frame'
      Category = 2
      Hint = 'Remove Frame'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnSelectAllFrames: TcbBarButton
      Tag = 203
      Caption = 'Select &All Frames'
      Category = 2
      Hint = 'Select All Frames'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnMoveFrameUp: TcbBarButton
      Tag = 204
      Caption = 'Move Frame &Up'
      Category = 2
      Hint = 'Move Frame Up'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnMoveFrameDown: TcbBarButton
      Tag = 205
      Caption = 'Move Frame Down'
      Category = 2
      Hint = 'Move Frame Down'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnTogglePreviewWindow: TcbBarButton
      Tag = 301
      Caption = '&Toggle Preview Window'
      Category = 3
      Hint = 'Toggle Preview Window'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnPlayAnimation: TcbBarButton
      Tag = 302
      Caption = '&Play Animation'
      Category = 3
      Hint = 'Play Animation'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnPauseAnimation: TcbBarButton
      Tag = 303
      Caption = '&Pause Animation'
      Category = 3
      Hint = 'Pause Animation'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnGotoFirstFrame: TcbBarButton
      Tag = 304
      Caption = 'Goto &First Frame'
      Category = 3
      Hint = 'Goto First Frame'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnPaletteDefaults: TcbBarButton
      Tag = 401
      Caption = '&Palette Defaults...'
      Category = 4
      Hint = 'Palette Defaults'
      Visible = ivNever
      OnClick = MenuItemClick
    end
    object btnFrameSizeDefaults: TcbBarButton
      Tag = 402
      Caption = '&Frame Size Defaults...'
      Category = 4
      Hint = 'Frame Size Defaults'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnGetHtmlCode: TcbBarButton
      Tag = 403
      Caption = 'Get HTML Code...'
      Category = 4
      Hint = 'Get HTML Code'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnOptimize: TcbBarButton
      Tag = 404
      Caption = 'Optimize my Animation...'
      Category = 4
      Hint = 'Optimize my Animation'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnHelpContents: TcbBarButton
      Tag = 501
      Caption = 'Help Contents...'
      Category = 5
      Hint = 'Help Contents'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnAbout: TcbBarButton
      Tag = 502
      Caption = '&About...'
      Category = 5
      Hint = 'About'
      Visible = ivAlways
      OnClick = MenuItemClick
    end
  end
  object lvFiles: TWsListView
    Left = 0
    Top = 52
    Width = 527
    Height = 160
    Align = alClient
    Columns = <
      item
        Caption = 'Frame'
        Width = 296
      end
      item
        Caption = 'Size'
        Width = 195
      end>
    FrameController = fcFrames
    HideSelection = False
    MultiSelect = True
    ReadOnly = True
    RowSelect = True
    TabOrder = 0
    ViewStyle = vsReport
    OnMouseDown = lvFilesMouseDown
    OnSelectItem = lvFilesSelectItem
  end
  object pumFrames: TcbBarPopupMenu
    BarManager = cbBarManager1
    ItemLinks = <
      item
        Item = btnSelectAllFrames
        Visible = True
      end
      item
        BeginGroup = True
        Item = btnInsertFrame
        Visible = True
      end
      item
        Item = btnRemoveFrame
        Visible = True
      end
      item
        BeginGroup = True
        Item = btnMoveFrameUp
        Visible = True
      end
      item
        Item = btnMoveFrameDown
        Visible = True
      end>
  end
end
