object frmGifOptimize: TfrmGifOptimize
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'GIF Optimization Wizard'
  ClientHeight = 250
  ClientWidth = 380
  Position = poOwnerFormCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object btnBack: TWsButton
    Left = 140
    Top = 216
    Width = 75
    Height = 25
    Caption = 'Back'
    Enabled = False
    TabOrder = 3
    OnClick = btnBackClick
  end
  object btnNext: TWsButton
    Left = 221
    Top = 216
    Width = 75
    Height = 25
    Caption = 'Next'
    Default = True
    TabOrder = 4
    OnClick = btnNextClick
  end
  object btnCancel: TWsButton
    Left = 302
    Top = 216
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 5
    OnClick = btnCancelClick
  end
  object pnlPalette: TWsPanel
    Left = 0
    Top = 0
    Width = 380
    Height = 208
    BorderOuter = fsNone
    TabOrder = 0
    object lblPaletteHeading: TLabel
      Left = 8
      Top = 8
      Width = 364
      Height = 30
      AutoSize = False
      Caption = 'What would you like to do with the animation color palettes?'
      WordWrap = True
    end
    object chkOptAll: TWsCheckBox
      Left = 16
      Top = 48
      Width = 350
      Height = 17
      Caption = '&Optimze all palettes (global and local)'
      Checked = True
      Enabled = False
      TabOrder = 0
    end
    object chkRemoveLocal: TWsCheckBox
      Left = 16
      Top = 74
      Width = 350
      Height = 17
      Caption = '&Remove local palettes (optimizes to global palette)'
      Enabled = False
      TabOrder = 1
    end
    object chkPaletteSort: TWsCheckBox
      Left = 16
      Top = 100
      Width = 350
      Height = 17
      Caption = '&Sort palettes and remove unused entries'
      Checked = True
      TabOrder = 2
    end
  end
  object pnlFrames: TWsPanel
    Left = 0
    Top = 0
    Width = 380
    Height = 208
    BorderOuter = fsNone
    TabOrder = 1
    object lblFramesHeading: TLabel
      Left = 8
      Top = 8
      Width = 364
      Height = 30
      AutoSize = False
      Caption = 'How should the frames be optimized?'
      WordWrap = True
    end
    object chkTrim: TWsCheckBox
      Left = 16
      Top = 48
      Width = 350
      Height = 17
      Caption = '&Trim frames to smallest rectangle needed'
      Checked = True
      TabOrder = 0
    end
    object chkDupPixels: TWsCheckBox
      Left = 16
      Top = 74
      Width = 350
      Height = 17
      Caption = 'Remove &duplicate pixels with transparency'
      Checked = True
      TabOrder = 1
    end
    object chkNonVisible: TWsCheckBox
      Left = 16
      Top = 100
      Width = 350
      Height = 17
      Caption = '&Remove all non-visible elements (eg. comments)'
      TabOrder = 2
    end
  end
  object pnlResults: TWsPanel
    Left = 0
    Top = 0
    Width = 380
    Height = 208
    BorderOuter = fsNone
    TabOrder = 2
    object lblResultsHeading: TLabel
      Left = 8
      Top = 8
      Width = 364
      Height = 16
      Caption = 'Results'
    end
    object lblResultsText: TLabel
      Left = 8
      Top = 28
      Width = 364
      Height = 44
      AutoSize = False
      Caption = 'Wow! Here are the optimized animation results. If you are satisfied with the results, select the finish button to continue.'
      WordWrap = True
    end
    object lblCurrSizeCaption: TLabel
      Left = 8
      Top = 84
      Width = 130
      Height = 13
      Caption = 'Current Size:'
    end
    object lblCurrSize: TLabel
      Left = 150
      Top = 84
      Width = 200
      Height = 13
    end
    object lblOptimizedSizeCaption: TLabel
      Left = 8
      Top = 104
      Width = 130
      Height = 13
      Caption = 'Optimzed Size:'
    end
    object lblOptimizedSize: TLabel
      Left = 150
      Top = 104
      Width = 200
      Height = 13
    end
    object lblTotalCaption: TLabel
      Left = 8
      Top = 124
      Width = 130
      Height = 13
      Caption = 'Total Savings:'
    end
    object lblTotal: TLabel
      Left = 150
      Top = 124
      Width = 200
      Height = 13
    end
    object lblDLTimeCaption: TLabel
      Left = 8
      Top = 152
      Width = 200
      Height = 13
      Caption = 'Estimated Download Time:'
    end
    object lblDLTime: TLabel
      Left = 8
      Top = 176
      Width = 170
      Height = 13
    end
    object cbBps: TWsComboBox
      Left = 182
      Top = 172
      Width = 64
      Height = 21
      Style = csDropDownList
      Items.Strings = (
        '28.8'
        '56.6'
        'DSL'
        'T-1')
      TabOrder = 0
      OnChange = cbBpsChange
    end
    object lblModem: TLabel
      Left = 252
      Top = 176
      Width = 60
      Height = 13
      Caption = 'modem.'
    end
  end
end
