object DialogForm: TDialogForm
  Width = 240
  Height = 120
  Caption = 'Choose'
  Position = poScreenCenter
  BorderStyle = bsDialog
  OnCreate = FormCreate
  object NameBox: TTestButton
    Left = 8
    Top = 8
    Width = 60
    Height = 20
    TabOrder = 0
    TabStop = True
  end
  object OkButton: TTestButton
    Left = 8
    Top = 40
    Width = 60
    Height = 20
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
    TabStop = True
    OnClick = OkClick
  end
  object CancelButton: TTestButton
    Left = 80
    Top = 40
    Width = 60
    Height = 20
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 2
    TabStop = True
  end
  object SaveButton: TTestButton
    Left = 150
    Top = 40
    Width = 60
    Height = 20
    Caption = '&Save'
    ModalResult = 6
    TabOrder = 3
    TabStop = True
  end
end
