object cbBarCustomizingForm: TcbBarCustomizingForm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Customize'
  ClientHeight = 310
  ClientWidth = 366
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 276
    Width = 366
    Height = 34
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object BClose: TButton
      Left = 283
      Top = 5
      Width = 75
      Height = 23
      Cancel = True
      Caption = 'Close'
      TabOrder = 1
    end
    object BHelp: TBitBtn
      Left = 8
      Top = 5
      Width = 23
      Height = 23
      TabOrder = 0
      Visible = False
    end
  end
  object PageControl: TPageControl
    Left = 8
    Top = 8
    Width = 350
    Height = 264
    ActivePage = tsToolbars
    TabOrder = 0
    object tsToolbars: TTabSheet
      Caption = ' Toolbars '
      object LabelToolbars: TLabel
        Left = 8
        Top = 6
        Caption = 'Toolb&ars:'
      end
      object LBToolbarsPlace: TListBox
        Left = 8
        Top = 22
        Width = 220
        Height = 206
        TabOrder = 0
      end
      object BToolbarAdd: TButton
        Left = 238
        Top = 22
        Width = 96
        Height = 23
        Caption = '&New...'
        TabOrder = 1
      end
      object BToolbarRename: TButton
        Left = 238
        Top = 51
        Width = 96
        Height = 23
        Caption = 'R&ename...'
        TabOrder = 2
      end
      object BToolbarDelete: TButton
        Left = 238
        Top = 80
        Width = 96
        Height = 23
        Caption = '&Delete'
        TabOrder = 3
      end
      object BToolbarReset: TButton
        Left = 238
        Top = 109
        Width = 96
        Height = 23
        Caption = '&Reset...'
        TabOrder = 4
      end
    end
    object tsCommands: TTabSheet
      Caption = ' Commands '
      object LabelCategories: TLabel
        Left = 8
        Top = 6
        Caption = 'Cate&gories:'
        FocusControl = LCategories
      end
      object LabelCommands: TLabel
        Left = 124
        Top = 6
        Caption = 'Comman&ds:'
      end
      object LCategories: TListBox
        Left = 8
        Top = 22
        Width = 108
        Height = 160
        TabOrder = 0
      end
      object LCommandsPlace: TListBox
        Left = 124
        Top = 22
        Width = 210
        Height = 160
        TabOrder = 1
      end
      object LabelDescription: TLabel
        Left = 8
        Top = 188
        Caption = 'Description  '
      end
      object LDescription: TLabel
        Left = 8
        Top = 204
        Width = 326
        Height = 28
        AutoSize = False
        WordWrap = True
      end
    end
    object tsOptions: TTabSheet
      Caption = ' Options '
      object StandardOptionsPanel: TPanel
        Left = 0
        Top = 0
        Width = 342
        Height = 236
        BevelOuter = bvNone
        TabOrder = 0
        object LabelMenuAnimationsStd: TLabel
          Left = 8
          Top = 12
          Caption = '&Menu animations:'
          FocusControl = ComboBoxMenuAnimationsStd
        end
        object ComboBoxMenuAnimationsStd: TComboBox
          Left = 100
          Top = 8
          Width = 100
          Height = 21
          Style = csDropDownList
          TabOrder = 0
        end
        object CBLargeIconsStd: TCheckBox
          Left = 8
          Top = 40
          Width = 320
          Height = 17
          Caption = '&Large icons'
          TabOrder = 1
        end
        object CBHintStd: TCheckBox
          Left = 8
          Top = 62
          Width = 320
          Height = 17
          Caption = 'Show Tool&Tips on toolbars'
          TabOrder = 2
        end
        object CBShortCutsInHintsStd: TCheckBox
          Left = 8
          Top = 84
          Width = 320
          Height = 17
          Caption = 'Show s&hortcut keys in ToolTips'
          TabOrder = 3
        end
      end
      object EnhancedOptionsPanel: TPanel
        Left = 0
        Top = 0
        Width = 342
        Height = 236
        BevelOuter = bvNone
        TabOrder = 1
        object GroupPersonalized: TGroupBox
          Left = 6
          Top = 4
          Width = 330
          Height = 98
          Caption = 'Personalized Menus and Toolbars  '
          TabOrder = 0
          object CBMenusShowRecentItemsFirst: TCheckBox
            Left = 10
            Top = 18
            Width = 310
            Height = 17
            Caption = 'Me&nus show recently used commands first'
            TabOrder = 0
          end
          object CBShowFullMenusAfterDelay: TCheckBox
            Left = 26
            Top = 40
            Width = 294
            Height = 17
            Caption = 'Show f&ull menus after a short delay'
            TabOrder = 1
          end
          object BResetUsageData: TButton
            Left = 10
            Top = 66
            Width = 120
            Height = 23
            Caption = '&Reset my usage data'
            TabOrder = 2
          end
        end
        object GroupOther: TGroupBox
          Left = 6
          Top = 108
          Width = 330
          Height = 122
          Caption = 'Other  '
          TabOrder = 1
          object CBLargeIcons: TCheckBox
            Left = 10
            Top = 18
            Width = 310
            Height = 17
            Caption = '&Large icons'
            TabOrder = 0
          end
          object CBHint: TCheckBox
            Left = 10
            Top = 40
            Width = 310
            Height = 17
            Caption = 'Show Tool&Tips on toolbars'
            TabOrder = 1
          end
          object CBShortCutsInHints: TCheckBox
            Left = 26
            Top = 62
            Width = 294
            Height = 17
            Caption = 'Show s&hortcut keys in ToolTips'
            TabOrder = 2
          end
          object LabelMenuAnimations: TLabel
            Left = 10
            Top = 92
            Caption = '&Menu animations:'
            FocusControl = ComboBoxMenuAnimations
          end
          object ComboBoxMenuAnimations: TComboBox
            Left = 100
            Top = 88
            Width = 100
            Height = 21
            Style = csDropDownList
            TabOrder = 3
          end
        end
      end
    end
  end
end
