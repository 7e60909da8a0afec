object frmPalette: TfrmPalette
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Transparent Color'
  ClientHeight = 345
  ClientWidth = 508
  Position = poMainFormCenter
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  OnShow = FormShow
  object lblCaption: TLabel
    Left = 8
    Top = 8
    Width = 492
    Height = 26
    AutoSize = False
    Caption = 'Select a color from the color swatches or click on the image.'
    WordWrap = True
  end
  object bevTop: TBevel
    Left = 8
    Top = 38
    Width = 492
    Height = 2
    Shape = bsTopLine
  end
  object bevBottom: TBevel
    Left = 8
    Top = 298
    Width = 492
    Height = 2
    Shape = bsTopLine
  end
  object shpSpacer: TShape
    Left = 8
    Top = 298
    Width = 492
    Height = 39
    Visible = False
  end
  object pbPalette: TPaintBox
    Left = 8
    Top = 48
    Width = 242
    Height = 242
    OnMouseDown = pbPaletteMouseDown
    OnMouseMove = pbPaletteMouseMove
    OnPaint = pbPalettePaint
  end
  object shpPicker: TShape
    Left = 9
    Top = 49
    Width = 15
    Height = 15
    Brush.Style = bsClear
    Pen.Color = clRed
    Pen.Width = 2
  end
  object sbPreview: TScrollBox
    Left = 258
    Top = 48
    Width = 242
    Height = 242
    HorzScrollBar.Margin = 10
    VertScrollBar.Margin = 10
    Color = clWindow
    ParentColor = False
    TabOrder = 0
    object pbImage: TPaintBox
      Left = 10
      Top = 10
      Width = 100
      Height = 100
      Color = clWindow
      ParentColor = False
      OnMouseDown = pbImageMouseDown
      OnPaint = pbImagePaint
    end
  end
  object pnlRGB: TPanel
    Left = 8
    Top = 298
    Width = 242
    Height = 72
    BevelOuter = bvNone
    TabOrder = 1
    object lblRed: TLabel
      Left = 0
      Top = 4
      Width = 40
      Height = 13
      Caption = '&Red'
      FocusControl = txtRed
    end
    object lblGreen: TLabel
      Left = 0
      Top = 28
      Width = 40
      Height = 13
      Caption = '&Green'
      FocusControl = txtGreen
    end
    object lblBlue: TLabel
      Left = 0
      Top = 52
      Width = 40
      Height = 13
      Caption = '&Blue'
      FocusControl = txtBlue
    end
    object txtRed: TEdit
      Left = 44
      Top = 0
      Width = 50
      Height = 21
      MaxLength = 3
      TabOrder = 0
      Text = '0'
      OnEnter = txtRedEnter
      OnExit = txtRedExit
      OnKeyPress = txtRedKeyPress
    end
    object udRed: TUpDown
      Left = 94
      Top = 0
      Width = 16
      Height = 21
      Associate = txtRed
      Max = 255
      Thousands = False
      TabOrder = 1
      OnClick = udRedClick
    end
    object txtGreen: TEdit
      Left = 44
      Top = 24
      Width = 50
      Height = 21
      MaxLength = 3
      TabOrder = 2
      Text = '0'
      OnEnter = txtRedEnter
      OnExit = txtRedExit
      OnKeyPress = txtRedKeyPress
    end
    object udGreen: TUpDown
      Left = 94
      Top = 24
      Width = 16
      Height = 21
      Associate = txtGreen
      Max = 255
      Thousands = False
      TabOrder = 3
      OnClick = udRedClick
    end
    object txtBlue: TEdit
      Left = 44
      Top = 48
      Width = 50
      Height = 21
      MaxLength = 3
      TabOrder = 4
      Text = '0'
      OnEnter = txtRedEnter
      OnExit = txtRedExit
      OnKeyPress = txtRedKeyPress
    end
    object udBlue: TUpDown
      Left = 94
      Top = 48
      Width = 16
      Height = 21
      Associate = txtBlue
      Max = 255
      Thousands = False
      TabOrder = 5
      OnClick = udRedClick
    end
    object shpPreview: TShape
      Left = 120
      Top = 0
      Width = 30
      Height = 30
    end
    object btnColorAdd: TSpeedButton
      Left = 160
      Top = 0
      Width = 23
      Height = 22
      Hint = 'Add Color|Adds a color to the color palette'
      ShowHint = True
      OnClick = btnColorAddClick
    end
    object btnColorDelete: TSpeedButton
      Left = 186
      Top = 0
      Width = 23
      Height = 22
      Hint = 'Delete Color|Deletes the selected color from the color palette'
      ShowHint = True
      OnClick = btnColorDeleteClick
    end
  end
  object btnOk: TWsButton
    Left = 344
    Top = 305
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnCancel: TWsButton
    Left = 425
    Top = 305
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 3
  end
end
