object cbBarNameEd: TcbBarNameEd
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'Custom '
  ClientHeight = 87
  ClientWidth = 266
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  FormStyle = fsStayOnTop
  Position = poScreenCenter
  object LName: TLabel
    Left = 8
    Top = 8
    Caption = '&Toolbar name:'
    FocusControl = EName
  end
  object EName: TEdit
    Left = 8
    Top = 27
    Width = 251
    Height = 21
    TabOrder = 0
  end
  object BOK: TButton
    Left = 106
    Top = 58
    Width = 73
    Height = 23
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object BCancel: TButton
    Left = 186
    Top = 58
    Width = 73
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
