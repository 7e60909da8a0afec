object frmAboutZandrel: TfrmAboutZandrel
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'About'
  ClientHeight = 200
  ClientWidth = 340
  Position = poMainFormCenter
  OnCreate = FormCreate
  object btnOk: TWsButton
    Left = 132
    Top = 164
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'OK'
    Default = True
    TabOrder = 0
    OnClick = btnOkClick
  end
  object lblTitle: TLabel
    Left = 12
    Top = 12
    Width = 316
    Height = 28
    Alignment = taCenter
    AutoSize = False
    Caption = 'Morvane Zandrel'
    Font.Height = -20
    Font.Style = [fsBold]
    ParentFont = False
  end
  object lblNotice: TLabel
    Left = 12
    Top = 48
    Width = 316
    Height = 44
    Alignment = taCenter
    AutoSize = False
    WordWrap = True
  end
  object lblHelpLink: TWsURLLabel
    Left = 12
    Top = 100
    Width = 316
    Height = 16
    Alignment = taCenter
    AutoSize = False
    Caption = 'Zandrel help'
  end
  object lblAddress: TLabel
    Left = 12
    Top = 128
    Width = 316
    Height = 16
    Alignment = taCenter
    AutoSize = False
    Caption = 'Made by the Zandrel developers.'
  end
end
