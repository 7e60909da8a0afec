object SWFHTMLFrm: TSWFHTMLFrm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'HTML to insert for Flash Movies'
  ClientHeight = 330
  ClientWidth = 480
  Position = poMainFormCenter
  object BitBtn1: TWsButton
    Left = 232
    Top = 296
    Width = 160
    Height = 25
    Caption = 'Copy &HTML to Clipboard'
    TabOrder = 1
    OnClick = BitBtn1Click
  end
  object btnClose: TWsButton
    Left = 398
    Top = 296
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Close'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object lblInfo: TLabel
    Left = 8
    Top = 8
    Width = 464
    Height = 56
    AutoSize = False
    Caption = 'Here is the HTML required for the Flash movie. Copy and paste it in the HTML page in which you want the movie to appear. You also need to upload the .swf file for it appear on your web site.'
    WordWrap = True
  end
  object mmoFlash: TMemo
    Left = 8
    Top = 68
    Width = 464
    Height = 220
    ReadOnly = True
    ScrollBars = ssBoth
    WordWrap = False
    TabOrder = 0
  end
end
