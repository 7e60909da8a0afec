object frmPalettePrompt: TfrmPalettePrompt
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Palettes'
  ClientHeight = 318
  ClientWidth = 354
  Position = poMainFormCenter
  OnCreate = FormCreate
  object chkDefault: TWsCheckBox
    Left = 8
    Top = 284
    Width = 150
    Height = 17
    Caption = 'Make this the &Default'
    TabOrder = 2
  end
  object btnOk: TWsButton
    Left = 190
    Top = 280
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 3
    OnClick = btnOkClick
  end
  object btnCancel: TWsButton
    Left = 271
    Top = 280
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 4
    OnClick = btnCancelClick
  end
  object pcAnimation: TWsPageControl
    Left = 8
    Top = 8
    Width = 338
    Height = 130
    ActivePage = tsAnimation
    TabIndex = 0
    TabOrder = 0
    object tsAnimation: TWsTabSheet
      Caption = 'Animation Palette(s)'
      object lblMaxColorsAnimation: TLabel
        Left = 28
        Top = 34
        Width = 150
        Height = 13
        Caption = '&Maximum number of colors'
        FocusControl = cboMaxColorsAnimation
      end
      object optAnimationSelf: TWsRadioButton
        Left = 8
        Top = 8
        Width = 300
        Height = 17
        Caption = 'Use self-&adapting global palette (Optimized)'
        TabOrder = 0
      end
      object cboMaxColorsAnimation: TWsComboBox
        Left = 196
        Top = 30
        Width = 64
        Height = 21
        Style = csDropDownList
        Text = '256'
        Items.Strings = (
          '256'
          '128'
          '64'
          '32'
          '16'
          '8')
        ItemIndex = 0
        TabOrder = 1
      end
      object optAnimationNS: TWsRadioButton
        Left = 8
        Top = 58
        Width = 300
        Height = 17
        Caption = 'Use &Netscape (216 colors) web safe color cube'
        TabOrder = 2
      end
      object optAnimationLocal: TWsRadioButton
        Left = 8
        Top = 80
        Width = 300
        Height = 17
        Caption = 'Use &local palette for new frames'
        Checked = True
        TabOrder = 3
      end
    end
  end
  object pcDither: TWsPageControl
    Left = 8
    Top = 146
    Width = 338
    Height = 120
    ActivePage = tsDither
    TabIndex = 0
    TabOrder = 1
    object tsDither: TWsTabSheet
      Caption = 'Importing Hi-Color images (24 bit)'
      object lblDitherMethod: TLabel
        Left = 8
        Top = 6
        Width = 100
        Height = 13
        Caption = 'Dither Method'
      end
      object lblMaxColorsDither: TLabel
        Left = 8
        Top = 72
        Width = 150
        Height = 13
        Caption = '&Maximum number of colors'
        FocusControl = cboMaxColorsDither
      end
      object optDitherNearest: TWsRadioButton
        Left = 8
        Top = 24
        Width = 300
        Height = 17
        Caption = 'N&earest (no error diffusion)'
        TabOrder = 0
      end
      object optDitherFloyd: TWsRadioButton
        Left = 8
        Top = 44
        Width = 300
        Height = 17
        Caption = '&FloydSteinberg (high quality color mapping)'
        Checked = True
        TabOrder = 1
      end
      object cboMaxColorsDither: TWsComboBox
        Left = 196
        Top = 68
        Width = 64
        Height = 21
        Style = csDropDownList
        Text = '256'
        Items.Strings = (
          '256'
          '128'
          '64'
          '32'
          '16'
          '8')
        ItemIndex = 0
        TabOrder = 2
      end
    end
  end
end
