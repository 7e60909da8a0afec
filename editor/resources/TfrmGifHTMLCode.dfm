object frmGifHTMLCode: TfrmGifHTMLCode
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'HTML Code'
  ClientHeight = 330
  ClientWidth = 400
  Position = poMainFormCenter
  OnShow = FormShow
  object btnCopy: TWsButton
    Left = 176
    Top = 296
    Width = 130
    Height = 25
    Caption = '&Copy To Clipboard'
    Default = True
    TabOrder = 2
    OnClick = btnCopyClick
  end
  object btnCancel: TWsButton
    Left = 316
    Top = 296
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Close'
    TabOrder = 3
    OnClick = btnCancelClick
  end
  object lblIntro: TLabel
    Left = 8
    Top = 8
    Width = 384
    Height = 40
    AutoSize = False
    Caption = 'Fill in any extra image tag attributes you would like to include into the HTML code, then select the Copy button which will copy the HTML to the clipboard.'
    WordWrap = True
  end
  object grpAttributes: TWsGroupBox
    Left = 8
    Top = 52
    Width = 384
    Height = 130
    Caption = 'Image Attributes'
    TabOrder = 0
    object lblFileName: TLabel
      Left = 10
      Top = 24
      Width = 110
      Height = 13
      Caption = '&File Name:'
      FocusControl = txtFileName
    end
    object lblLink: TLabel
      Left = 10
      Top = 50
      Width = 110
      Height = 13
      Caption = '&Link:'
      FocusControl = txtLink
    end
    object lblHint: TLabel
      Left = 10
      Top = 76
      Width = 110
      Height = 13
      Caption = 'Hin&t (Alt tag):'
      FocusControl = txtHint
    end
    object lblBorder: TLabel
      Left = 10
      Top = 102
      Width = 110
      Height = 13
      Caption = '&Border:'
      FocusControl = txtBorder
    end
    object txtFileName: TEdit
      Left = 126
      Top = 20
      Width = 248
      Height = 21
      ReadOnly = True
      TabOrder = 0
    end
    object txtLink: TEdit
      Left = 126
      Top = 46
      Width = 248
      Height = 21
      TabOrder = 1
      OnChange = txtLinkChange
    end
    object txtHint: TEdit
      Left = 126
      Top = 72
      Width = 248
      Height = 21
      TabOrder = 2
      OnChange = txtLinkChange
    end
    object txtBorder: TEdit
      Left = 126
      Top = 98
      Width = 50
      Height = 21
      Text = '0'
      TabOrder = 3
      OnChange = txtLinkChange
    end
    object udBorder: TUpDown
      Left = 176
      Top = 98
      Width = 16
      Height = 21
      Associate = txtBorder
      TabOrder = 4
    end
  end
  object lblHTML: TLabel
    Left = 8
    Top = 190
    Width = 100
    Height = 13
    Caption = '&HTML Code'
    FocusControl = txtHTML
  end
  object txtHTML: TMemo
    Left = 8
    Top = 208
    Width = 384
    Height = 80
    ScrollBars = ssVertical
    TabOrder = 1
  end
end
