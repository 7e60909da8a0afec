object frmProgress: TfrmProgress
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsDialog
  ClientHeight = 96
  ClientWidth = 320
  Position = poScreenCenter
  object btnCancel: TWsButton
    Left = 122
    Top = 64
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    Default = True
    TabOrder = 1
    OnClick = btnCancelClick
  end
  object lblFileName: TLabel
    Left = 8
    Top = 10
    Width = 304
    Height = 13
    Alignment = taCenter
    AutoSize = False
  end
  object prgBar: TProgressBar
    Left = 8
    Top = 32
    Width = 304
    Height = 16
    Step = 1
    TabOrder = 0
  end
  object lblProgress: TLabel
    Left = 8
    Top = 50
    Width = 304
    Height = 13
    Visible = False
  end
end
