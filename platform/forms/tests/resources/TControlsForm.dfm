object ControlsForm: TControlsForm
  Left = 0
  Top = 0
  Width = 360
  Height = 260
  BorderStyle = bsNone
  Caption = 'Controls'
  object lblName: TLabel
    Left = 8
    Top = 8
    Caption = '&Loop'
    FocusControl = chkLoop
  end
  object chkLoop: TCheckBox
    Left = 60
    Top = 6
    Width = 120
    Height = 17
    Caption = 'Loop &forever'
    State = cbChecked
    TabOrder = 0
    OnClick = LoopClick
  end
  object grpPalette: TGroupBox
    Left = 8
    Top = 30
    Width = 170
    Height = 70
    Caption = 'Palette'
    TabOrder = 1
    object optWeb: TRadioButton
      Left = 8
      Top = 18
      Width = 150
      Height = 17
      Caption = '&Web colours'
      TabOrder = 0
    end
    object optLocal: TRadioButton
      Left = 8
      Top = 40
      Width = 150
      Height = 17
      Caption = 'L&ocal palette'
      Checked = True
      TabOrder = 1
      TabStop = True
    end
  end
  object pnlRGB: TPanel
    Left = 190
    Top = 8
    Width = 160
    Height = 92
    BevelInner = bvLowered
    BorderWidth = 2
    Caption = 'RGB'
    TabOrder = 2
    object shpPreview: TShape
      Left = 8
      Top = 8
      Width = 30
      Height = 30
      Brush.Color = clRed
    end
    object btnColorAdd: TSpeedButton
      Left = 50
      Top = 8
      Width = 23
      Height = 22
      Hint = 'Add Color|Adds a color to the color palette'
      Caption = '+'
      Flat = True
      GroupIndex = 1
    end
  end
  object bevTop: TBevel
    Left = 8
    Top = 108
    Width = 342
    Height = 2
    Shape = bsTopLine
  end
  object sbPreview: TScrollBox
    Left = 8
    Top = 116
    Width = 120
    Height = 90
    HorzScrollBar.Margin = 10
    VertScrollBar.Margin = 10
    TabOrder = 3
    object pbImage: TPaintBox
      Left = 10
      Top = 10
      Width = 200
      Height = 150
      Cursor = crHandPoint
      OnPaint = ImagePaint
    end
  end
  object imgPreview: TImage
    Left = 136
    Top = 116
    Width = 60
    Height = 60
    Center = True
  end
  object btnOK: TBitBtn
    Left = 200
    Top = 220
    Width = 70
    Height = 25
    Kind = bkOK
    TabOrder = 4
  end
  object btnCancel: TButton
    Left = 280
    Top = 220
    Width = 70
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 5
  end
end
