object frmGifPreview: TfrmGifPreview
  Left = 0
  Top = 0
  AutoSize = True
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Preview'
  ClientHeight = 120
  ClientWidth = 160
  Position = poOwnerFormCenter
  OnClose = FormClose
  object imgPreview: TImage
    Left = 0
    Top = 0
    Width = 105
    Height = 105
    AutoSize = True
    Center = True
  end
end
