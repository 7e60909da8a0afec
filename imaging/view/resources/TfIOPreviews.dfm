object fIOPreviews: TfIOPreviews
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Parameters preview'
  ClientHeight = 392
  ClientWidth = 522
  Color = clBtnFace
  Font.Charset = 1
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnActivate = FormActivate
  object Panel2: TPanel
    Left = 4
    Top = 0
    Width = 425
    Height = 168
    BevelOuter = bvNone
    TabOrder = 0
    object Label1: TLabel
      Left = 6
      Top = 2
      Caption = 'Source:'
    end
    object Label2: TLabel
      Left = 227
      Top = 2
      Caption = 'Result:'
    end
    object Pictor1: TPictorView
      Left = 6
      Top = 17
      Width = 191
      Height = 135
      BorderStyle = bsNone
      Cursor = 1782
      MouseInteract = [miZoom, miScroll]
      OnViewChange = Pictor1ViewChange
    end
    object Pictor2: TPictorView
      Left = 227
      Top = 17
      Width = 191
      Height = 135
      BorderStyle = bsNone
    end
    object ProgressBar1: TProgressBar
      Left = 6
      Top = 157
      Width = 412
      Height = 10
    end
  end
  object Button1: TButton
    Left = 432
    Top = 8
    Width = 87
    Height = 23
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 432
    Top = 38
    Width = 87
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
  object Button3: TButton
    Left = 432
    Top = 68
    Width = 87
    Height = 23
    Caption = '&Preview'
    TabOrder = 3
    OnClick = Button3Click
  end
  object Button4: TButton
    Left = 432
    Top = 98
    Width = 87
    Height = 23
    Caption = '&Apply'
    Enabled = False
    TabOrder = 4
    OnClick = Button4Click
  end
  object SpeedButton1: TSpeedButton
    Left = 432
    Top = 130
    Width = 25
    Height = 25
    Hint = 'Lock preview'
    AllowAllUp = True
    GroupIndex = 1
    NumGlyphs = 2
    ParentShowHint = False
    ShowHint = True
    OnClick = SpeedButton1Click
  end
  object PageControl1: TPageControl
    Left = 8
    Top = 172
    Width = 417
    Height = 217
    HotTrack = True
    TabPosition = tpBottom
    TabOrder = 5
    OnChange = PageControl1Change
    OnChanging = PageControl1Changing
    object TabSheetJPEG1: TTabSheet
      Caption = 'JPEG'
      object Label23: TLabel
        Left = 8
        Top = 10
        Caption = 'Quality:'
      end
      object Edit22: TEdit
        Left = 80
        Top = 6
        Width = 40
        Height = 21
        Text = ''
        OnChange = Edit22Change
      end
      object TrackBar13: TTrackBar
        Left = 126
        Top = 4
        Width = 200
        Height = 26
        Max = 100
        Frequency = 10
        ThumbLength = 10
        TickStyle = tsNone
        OnChange = TrackBar13Change
      end
      object GroupBox5: TGroupBox
        Left = 8
        Top = 34
        Width = 393
        Height = 100
        Caption = ' Advanced '
        object Label26: TLabel
          Left = 8
          Top = 22
          Caption = 'DCT method:'
        end
        object ComboBox1: TComboBox
          Left = 120
          Top = 18
          Width = 90
          Height = 21
          Style = csDropDownList
          Items.Strings = (
            'ISLOW'
            'IFAST'
            'FLOAT')
          OnChange = TrackBar13Change
        end
        object Label27: TLabel
          Left = 8
          Top = 48
          Caption = 'Smoothing factor:'
        end
        object Edit23: TEdit
          Left = 120
          Top = 44
          Width = 40
          Height = 21
          Text = '0'
          OnChange = Edit22Change
        end
        object UpDown11: TUpDown
          Left = 160
          Top = 44
          Width = 15
          Height = 21
          Associate = Edit23
          Max = 100
          Thousands = False
        end
        object Label57: TLabel
          Left = 8
          Top = 74
          Caption = 'Photometric:'
        end
        object ComboBox13: TComboBox
          Left = 120
          Top = 70
          Width = 90
          Height = 21
          Style = csDropDownList
          Items.Strings = (
            'RGB'
            'GrayScale'
            'YCbCr'
            'CMYK'
            'YCbCrK')
          OnChange = TrackBar13Change
        end
        object CheckBox2: TCheckBox
          Left = 230
          Top = 20
          Width = 150
          Height = 17
          Caption = '&Optimal Huffman'
          OnClick = TrackBar13Change
        end
        object CheckBox3: TCheckBox
          Left = 230
          Top = 46
          Width = 150
          Height = 17
          Caption = 'P&rogressive'
          OnClick = TrackBar13Change
        end
      end
      object Label3: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label4: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label24: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label25: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetTIFF1: TTabSheet
      Caption = 'TIFF'
      object Label5: TLabel
        Left = 8
        Top = 10
        Caption = 'Compression:'
      end
      object ComboBox2: TComboBox
        Left = 90
        Top = 6
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'UNCOMPRESSED'
          'CCITT1D'
          'G3FAX1D'
          'G3FAX2D'
          'G4FAX'
          'LZW'
          'OLDJPEG'
          'JPEG'
          'PACKBITS')
        OnChange = TiffChange
      end
      object Label6: TLabel
        Left = 222
        Top = 10
        Caption = 'Image index:'
      end
      object Edit1: TEdit
        Left = 300
        Top = 6
        Width = 50
        Height = 21
        Text = '0'
        OnChange = TiffChange
      end
      object UpDown1: TUpDown
        Left = 350
        Top = 6
        Width = 15
        Height = 21
        Associate = Edit1
        Max = 1000
        Thousands = False
      end
      object Label7: TLabel
        Left = 8
        Top = 36
        Caption = 'Photometric:'
      end
      object ComboBox3: TComboBox
        Left = 90
        Top = 32
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'WHITEISZERO/Gray'
          'BLACKISZERO/Gray'
          'RGB'
          'RGBPALETTE'
          'TRANSPMASK'
          'CMYK'
          'YCBCR'
          'CIELAB')
        OnChange = TiffChange
      end
      object Label19: TLabel
        Left = 222
        Top = 36
        Caption = 'Colors:'
      end
      object ComboBox4: TComboBox
        Left = 300
        Top = 32
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '65536'
          '16M')
        OnChange = TiffChange
      end
      object GroupBox1: TGroupBox
        Left = 8
        Top = 58
        Width = 393
        Height = 92
        Caption = ' Scanned document info '
        object Label12: TLabel
          Left = 8
          Top = 19
          Caption = 'Name:'
        end
        object Edit4: TEdit
          Left = 84
          Top = 15
          Width = 110
          Height = 21
          Text = ''
          OnChange = TiffChange
        end
        object Label13: TLabel
          Left = 202
          Top = 19
          Caption = 'Description:'
        end
        object Edit5: TEdit
          Left = 276
          Top = 15
          Width = 108
          Height = 21
          Text = ''
          OnChange = TiffChange
        end
        object Label14: TLabel
          Left = 8
          Top = 43
          Caption = 'Page name:'
        end
        object Edit6: TEdit
          Left = 84
          Top = 39
          Width = 110
          Height = 21
          Text = ''
          OnChange = TiffChange
        end
        object Label15: TLabel
          Left = 202
          Top = 43
          Caption = 'Page number:'
        end
        object Edit7: TEdit
          Left = 276
          Top = 39
          Width = 36
          Height = 21
          Text = '0'
          OnChange = TiffChange
        end
        object Label16: TLabel
          Left = 318
          Top = 43
          Caption = 'of'
        end
        object Edit8: TEdit
          Left = 336
          Top = 39
          Width = 36
          Height = 21
          Text = '0'
          OnChange = TiffChange
        end
        object Label8: TLabel
          Left = 8
          Top = 67
          Caption = 'Horiz. Position (inch):'
        end
        object Edit2: TEdit
          Left = 130
          Top = 63
          Width = 50
          Height = 21
          Text = '0'
          OnChange = TiffChange
        end
        object Label10: TLabel
          Left = 202
          Top = 67
          Caption = 'Vert. Position (inch):'
        end
        object Edit3: TEdit
          Left = 324
          Top = 63
          Width = 50
          Height = 21
          Text = '0'
          OnChange = TiffChange
        end
      end
      object Label9: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label11: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label17: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label18: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetGIF1: TTabSheet
      Caption = 'GIF'
      object Label21: TLabel
        Left = 8
        Top = 10
        Caption = 'Colors:'
      end
      object ComboBox5: TComboBox
        Left = 90
        Top = 6
        Width = 70
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '4'
          '8'
          '16'
          '32'
          '64'
          '128'
          '256')
        OnChange = GifChange
      end
      object Label20: TLabel
        Left = 222
        Top = 10
        Caption = 'Image index:'
      end
      object Edit9: TEdit
        Left = 300
        Top = 6
        Width = 50
        Height = 21
        Text = '0'
        OnChange = GifChange
      end
      object UpDown2: TUpDown
        Left = 350
        Top = 6
        Width = 15
        Height = 21
        Associate = Edit9
        Max = 1000
        Thousands = False
      end
      object CheckBox4: TCheckBox
        Left = 8
        Top = 35
        Width = 110
        Height = 17
        Caption = '&Transparent:'
        OnClick = GifChange
      end
      object Label34: TLabel
        Left = 130
        Top = 36
        Caption = 'Transparent color:'
      end
      object Panel3: TPanel
        Left = 240
        Top = 32
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Color = clBlack
        Cursor = crHandPoint
        OnClick = Panel3Click
      end
      object CheckBox5: TCheckBox
        Left = 8
        Top = 61
        Width = 110
        Height = 17
        Caption = 'I&nterlaced:'
        OnClick = GifChange
      end
      object Label35: TLabel
        Left = 130
        Top = 62
        Caption = 'Background:'
      end
      object Panel4: TPanel
        Left = 240
        Top = 58
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Color = clBlack
        Cursor = crHandPoint
        OnClick = Panel4Click
      end
      object GroupBox2: TGroupBox
        Left = 8
        Top = 84
        Width = 393
        Height = 64
        Caption = ' Advanced '
        object Label31: TLabel
          Left = 8
          Top = 19
          Caption = 'Horiz. Position:'
        end
        object Edit10: TEdit
          Left = 100
          Top = 15
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GifChange
        end
        object Label32: TLabel
          Left = 200
          Top = 19
          Caption = 'Vert. Position:'
        end
        object Edit11: TEdit
          Left = 290
          Top = 15
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GifChange
        end
        object Label33: TLabel
          Left = 8
          Top = 43
          Caption = 'Delay time:'
        end
        object Edit12: TEdit
          Left = 100
          Top = 39
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GifChange
        end
        object Label36: TLabel
          Left = 156
          Top = 43
          Caption = '1/100 s'
        end
      end
      object Label22: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label28: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label29: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label30: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetBMP1: TTabSheet
      Caption = 'BMP'
      object Label37: TLabel
        Left = 8
        Top = 10
        Caption = 'Compression:'
      end
      object ComboBox6: TComboBox
        Left = 90
        Top = 6
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'UNCOMPRESSED'
          'RLE')
        OnChange = FormatChange
      end
      object Label38: TLabel
        Left = 8
        Top = 36
        Caption = 'Colors:'
      end
      object ComboBox7: TComboBox
        Left = 90
        Top = 32
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '65536'
          '16M'
          '16M (32bit)')
        OnChange = FormatChange
      end
      object Label39: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label40: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label41: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label42: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetPCX1: TTabSheet
      Caption = 'PCX'
      object Label43: TLabel
        Left = 8
        Top = 10
        Caption = 'Compression:'
      end
      object ComboBox8: TComboBox
        Left = 90
        Top = 6
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'UNCOMPRESSED'
          'RLE')
        OnChange = FormatChange
      end
      object Label44: TLabel
        Left = 8
        Top = 36
        Caption = 'Colors:'
      end
      object ComboBox9: TComboBox
        Left = 90
        Top = 32
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '16M')
        OnChange = FormatChange
      end
      object Label45: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label46: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label47: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label48: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetPNG1: TTabSheet
      Caption = 'PNG'
      object Label49: TLabel
        Left = 8
        Top = 10
        Caption = 'Colors:'
      end
      object ComboBox10: TComboBox
        Left = 90
        Top = 6
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '256'
          '16M')
        OnChange = FormatChange
      end
      object Label54: TLabel
        Left = 200
        Top = 10
        Caption = 'Background:'
      end
      object Panel1: TPanel
        Left = 280
        Top = 6
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Color = clBlack
        Cursor = crHandPoint
        OnClick = Panel1Click
      end
      object GroupBox3: TGroupBox
        Left = 8
        Top = 34
        Width = 393
        Height = 76
        Caption = ' Advanced '
        object Label55: TLabel
          Left = 8
          Top = 22
          Caption = 'Filter:'
        end
        object ComboBox11: TComboBox
          Left = 90
          Top = 18
          Width = 80
          Height = 21
          Style = csDropDownList
          Items.Strings = (
            'None'
            'Sub'
            'Paeth')
          OnChange = FormatChange
        end
        object CheckBox6: TCheckBox
          Left = 200
          Top = 20
          Width = 120
          Height = 17
          Caption = 'I&nterlaced'
          OnClick = FormatChange
        end
        object Label56: TLabel
          Left = 8
          Top = 48
          Caption = 'Compression:'
        end
        object ComboBox12: TComboBox
          Left = 90
          Top = 44
          Width = 80
          Height = 21
          Style = csDropDownList
          Items.Strings = (
            'None'
            '1'
            '2'
            '3'
            '4'
            '5'
            '6'
            '7'
            '8'
            'Max')
          OnChange = FormatChange
        end
      end
      object Label50: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label51: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label52: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label53: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetTGA1: TTabSheet
      Caption = 'TGA'
      object Label62: TLabel
        Left = 8
        Top = 10
        Caption = 'Colors:'
      end
      object ComboBox14: TComboBox
        Left = 90
        Top = 6
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '256'
          '16M')
        OnChange = FormatChange
      end
      object Label63: TLabel
        Left = 200
        Top = 10
        Caption = 'Background:'
      end
      object Panel5: TPanel
        Left = 280
        Top = 6
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Color = clBlack
        Cursor = crHandPoint
        OnClick = Panel5Click
      end
      object CheckBox1: TCheckBox
        Left = 8
        Top = 36
        Width = 120
        Height = 17
        Caption = 'Compression:'
        OnClick = FormatChange
      end
      object Label64: TLabel
        Left = 8
        Top = 66
        Caption = 'Name:'
      end
      object Edit13: TEdit
        Left = 90
        Top = 62
        Width = 300
        Height = 21
        Text = ''
        OnChange = FormatChange
      end
      object Label65: TLabel
        Left = 8
        Top = 92
        Caption = 'Description:'
      end
      object Edit14: TEdit
        Left = 90
        Top = 88
        Width = 300
        Height = 21
        Text = ''
        OnChange = FormatChange
      end
      object Label58: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label59: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label60: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label61: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetJ20001: TTabSheet
      Caption = 'JPEG2000'
      object Label66: TLabel
        Left = 8
        Top = 10
        Caption = 'Rate:'
      end
      object Edit15: TEdit
        Left = 90
        Top = 6
        Width = 50
        Height = 21
        Text = '1000'
        OnChange = Edit15Change
      end
      object TrackBar1: TTrackBar
        Left = 146
        Top = 4
        Width = 200
        Height = 26
        Max = 1000
        Frequency = 100
        ThumbLength = 10
        TickStyle = tsNone
        OnChange = TrackBar1Change
      end
      object Label71: TLabel
        Left = 8
        Top = 40
        Caption = 'Photometric:'
      end
      object ComboBox15: TComboBox
        Left = 90
        Top = 36
        Width = 100
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'GrayScale'
          'RGB'
          'YCbCr')
        OnChange = TrackBar1Change
      end
      object Label67: TLabel
        Left = 8
        Top = 152
        Caption = 'Original size:'
      end
      object Label68: TLabel
        Left = 8
        Top = 168
        Width = 140
        Caption = '0 bytes'
      end
      object Label69: TLabel
        Left = 200
        Top = 152
        Caption = 'Compressed size:'
      end
      object Label70: TLabel
        Left = 200
        Top = 168
        Width = 140
        Caption = ''
      end
    end
    object TabSheetJPEG2: TTabSheet
      Caption = 'JPEG'
      object Label72: TLabel
        Left = 8
        Top = 10
        Caption = 'Quality:'
      end
      object Edit16: TEdit
        Left = 80
        Top = 6
        Width = 40
        Height = 21
        Text = ''
        OnChange = Edit16Change
      end
      object TrackBar2: TTrackBar
        Left = 126
        Top = 4
        Width = 200
        Height = 26
        Max = 100
        Frequency = 10
        ThumbLength = 10
        TickStyle = tsNone
        OnChange = TrackBar2Change
      end
      object Label73: TLabel
        Left = 8
        Top = 61
        Caption = 'Original size:'
      end
      object Label74: TLabel
        Left = 8
        Top = 77
        Width = 140
        Caption = '0 bytes'
      end
      object Label75: TLabel
        Left = 200
        Top = 61
        Caption = 'Compressed size:'
      end
      object Label76: TLabel
        Left = 200
        Top = 77
        Width = 140
        Caption = ''
      end
    end
    object TabSheetTIFF2: TTabSheet
      Caption = 'TIFF'
      object Label81: TLabel
        Left = 8
        Top = 10
        Caption = 'Compression:'
      end
      object ComboBox16: TComboBox
        Left = 90
        Top = 6
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'Uncompressed'
          'CCITT1D'
          'G3Fax1D'
          'G3Fax2D'
          'G4Fax'
          'LZW'
          'PackBits'
          'Jpeg')
        OnChange = Tiff2Change
      end
      object Label82: TLabel
        Left = 8
        Top = 36
        Caption = 'Colors:'
      end
      object ComboBox17: TComboBox
        Left = 90
        Top = 32
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '2'
          '16'
          '256'
          '16777216')
        OnChange = Tiff2Change
      end
      object Label77: TLabel
        Left = 8
        Top = 61
        Caption = 'Original size:'
      end
      object Label78: TLabel
        Left = 8
        Top = 77
        Width = 140
        Caption = '0 bytes'
      end
      object Label79: TLabel
        Left = 200
        Top = 61
        Caption = 'Compressed size:'
      end
      object Label80: TLabel
        Left = 200
        Top = 77
        Width = 140
        Caption = ''
      end
    end
    object TabSheetGIF2: TTabSheet
      Caption = 'GIF'
      object Label87: TLabel
        Left = 8
        Top = 10
        Caption = 'Colors:'
      end
      object ComboBox18: TComboBox
        Left = 90
        Top = 6
        Width = 70
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          'B/W'
          '4'
          '8'
          '16'
          '32'
          '64'
          '128'
          '256')
        OnChange = ComboBox18Change
      end
      object Label83: TLabel
        Left = 8
        Top = 61
        Caption = 'Original size:'
      end
      object Label84: TLabel
        Left = 8
        Top = 77
        Width = 140
        Caption = '0 bytes'
      end
      object Label85: TLabel
        Left = 200
        Top = 61
        Caption = 'Compressed size:'
      end
      object Label86: TLabel
        Left = 200
        Top = 77
        Width = 140
        Caption = ''
      end
    end
  end
  object ColorDialog1: TColorDialog
  end
end
