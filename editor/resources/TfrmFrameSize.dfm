object frmFrameSize: TfrmFrameSize
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Frame Size Difference'
  ClientHeight = 150
  ClientWidth = 330
  Position = poOwnerFormCenter
  object lblQuestion: TLabel
    Left = 12
    Top = 10
    Width = 306
    Height = 30
    AutoSize = False
    Caption = 'The image dimensions are larger than the animation, how should this be handled?'
    WordWrap = True
  end
  object optTrim: TWsRadioButton
    Left = 12
    Top = 46
    Width = 300
    Height = 17
    Caption = '&Trim frame to match the animation size'
    TabOrder = 0
  end
  object optChange: TWsRadioButton
    Left = 12
    Top = 68
    Width = 306
    Height = 17
    Caption = '&Change the animation size to match the frame size'
    Checked = True
    TabOrder = 1
  end
  object chkDefault: TWsCheckBox
    Left = 12
    Top = 94
    Width = 200
    Height = 17
    Caption = '&Make this the Default Action'
    TabOrder = 2
  end
  object btnOk: TWsButton
    Left = 162
    Top = 118
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 3
    OnClick = btnOkClick
  end
  object btnCancel: TWsButton
    Left = 243
    Top = 118
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 4
    OnClick = btnCancelClick
  end
end
