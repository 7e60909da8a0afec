object frmNewGifWizard: TfrmNewGifWizard
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  BorderWidth = 8
  Caption = 'Animation Wizard'
  ClientHeight = 266
  ClientWidth = 347
  Position = poMainFormCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object pnlLoop: TWsPanel
    Left = 0
    Top = 0
    Width = 347
    Height = 224
    BorderOuter = fsNone
    TabOrder = 0
    object lblLoopHeading: TLabel
      Left = 0
      Top = 0
      Width = 300
      Height = 16
      Caption = 'Animation Loop and Frame Delay'
    end
    object lblLoopQuestion: TLabel
      Left = 0
      Top = 30
      Width = 300
      Height = 13
      Caption = 'Would you like to loop the animation?'
    end
    object optLoopInfinite: TWsRadioButton
      Left = 12
      Top = 52
      Width = 300
      Height = 17
      Caption = '&Yes, play the animation infinitely'
      Checked = True
      TabOrder = 0
      OnClick = optLoopInfiniteClick
    end
    object optLoopPlay: TWsRadioButton
      Left = 12
      Top = 78
      Width = 72
      Height = 17
      Caption = '&Play it'
      TabOrder = 1
      OnClick = optLoopInfiniteClick
    end
    object spinLoop: TWsSpinEdit
      Left = 90
      Top = 76
      Width = 70
      Height = 21
      AllowKeyEdit = True
      Enabled = False
      Max = 65535
      MaxLength = 5
      Value = 1
      TabOrder = 2
    end
    object lblTimes: TLabel
      Left = 166
      Top = 80
      Width = 50
      Height = 13
      Caption = 'time(s)'
    end
    object lblDelayQuestion: TLabel
      Left = 0
      Top = 120
      Width = 340
      Height = 13
      Caption = 'How long would you like each frame to be &displayed?'
      FocusControl = spinDelay
    end
    object spinDelay: TWsSpinEdit
      Left = 12
      Top = 142
      Width = 70
      Height = 21
      AllowKeyEdit = True
      CheckRange = True
      Decimals = 2
      Increment = 0.01
      IntegersOnly = False
      Value = 1
      TabOrder = 3
    end
    object lblSeconds: TLabel
      Left = 88
      Top = 146
      Width = 50
      Height = 13
      Caption = 'Seconds'
    end
  end
  object pnlImages: TWsPanel
    Left = 0
    Top = 0
    Width = 347
    Height = 224
    BorderOuter = fsNone
    TabOrder = 1
    object lblImagesHeading: TLabel
      Left = 0
      Top = 0
      Width = 300
      Height = 16
      Caption = 'Frame Images'
    end
    object lblImagesPrompt: TLabel
      Left = 0
      Top = 18
      Width = 347
      Height = 26
      AutoSize = False
      WordWrap = True
      Caption = '&Select the images you would like to include in the animation.'
      FocusControl = lbImages
    end
    object lbImages: TListBoxHrz
      Left = 0
      Top = 44
      Width = 310
      Height = 140
      TabOrder = 0
      OnClick = lbImagesClick
    end
    object btnMoveUp: TSpeedButton
      Left = 318
      Top = 70
      Width = 25
      Height = 25
      Hint = 'Move Image Up'
      Enabled = False
      ShowHint = True
      OnClick = btnMoveUpClick
    end
    object btnMoveDown: TSpeedButton
      Left = 318
      Top = 104
      Width = 25
      Height = 25
      Hint = 'Move Image Down'
      Enabled = False
      ShowHint = True
      OnClick = btnMoveDownClick
    end
    object btnImageAdd: TWsButton
      Left = 0
      Top = 192
      Width = 110
      Height = 25
      Caption = '&Add Image(s)...'
      TabOrder = 1
      OnClick = btnImageAddClick
    end
    object btnImageRemove: TWsButton
      Left = 118
      Top = 192
      Width = 110
      Height = 25
      Caption = '&Remove Image'
      Enabled = False
      TabOrder = 2
      OnClick = btnImageRemoveClick
    end
  end
  object pnlFinish: TWsPanel
    Left = 0
    Top = 0
    Width = 347
    Height = 224
    BorderOuter = fsNone
    TabOrder = 2
    object lblFinishHeading: TLabel
      Left = 0
      Top = 0
      Width = 300
      Height = 16
      Caption = 'Finish Wizard'
    end
    object lblFinishText: TLabel
      Left = 0
      Top = 30
      Width = 340
      Height = 120
      AutoSize = False
      Caption = 'Congratulations! The animation wizard has everything it needs to create a new animation. All you have to do is selected the Finish button. It will take a few moments for the animation wizard to build the animated gif image.'
      WordWrap = True
    end
  end
  object btnBack: TWsButton
    Left = 110
    Top = 236
    Width = 75
    Height = 25
    Caption = 'Back'
    TabOrder = 3
    OnClick = btnBackClick
  end
  object btnNext: TWsButton
    Left = 191
    Top = 236
    Width = 75
    Height = 25
    Caption = 'Next'
    Default = True
    TabOrder = 4
    OnClick = btnNextClick
  end
  object btnCancel: TWsButton
    Left = 272
    Top = 236
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 5
    OnClick = btnCancelClick
  end
  object dlgOpen2: TOpenDialog
    Options = [ofHideReadOnly, ofAllowMultiSelect, ofEnableSizing]
  end
end
