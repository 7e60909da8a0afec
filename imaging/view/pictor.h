// TPictor: a picture view that owns its input/output and processing
// components from the moment it is made, republishes some of their
// properties and forwards their file operations. The editor reads every
// frame picture that is neither GIF nor BMP through one: load, reduce to
// 256 colours, copy Bitmap. A load that fails leaves no picture behind.
#pragma once

#include <string>

#include "imaging/core/pictor_proc.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor_view.h"

namespace imaging {

class TPictor : public TPictorView {
  PLAT_DECLARE_CLASS(TPictor, TPictorView)
  explicit TPictor(TComponent* AOwner);

  // --- Properties of the owned components (nothing is stored here) ---------------
  bool GetAutoUndo() const;
  void SetAutoUndo(bool Value);
  // Read from the processing component, written to both.
  TMsgLanguage GetMsgLanguage() const;
  void SetMsgLanguage(TMsgLanguage Value);
  TPRPreviewsParams GetProcPreviewsParams() const;
  void SetProcPreviewsParams(TPRPreviewsParams Value);
  TIOPreviewsParams GetIOPreviewsParams() const;
  void SetIOPreviewsParams(TIOPreviewsParams Value);
  // Read from the input/output component; both take Value's attributes.
  TFont* GetPreviewFont() const;
  void SetPreviewFont(TFont* Value);
  bool GetStreamHeaders() const;
  void SetStreamHeaders(bool Value);
  TPxPreviewEvent GetOnPreview() const;
  void SetOnPreview(TPxPreviewEvent Value);
  TPxIOPreviewEvent GetOnIOPreview() const;
  void SetOnIOPreview(TPxIOPreviewEvent Value);
  TPxDialogsMeasureUnit GetDialogsMeasureUnit() const;
  void SetDialogsMeasureUnit(TPxDialogsMeasureUnit Value);

  // The parameters of the last file read.
  TIOParamsVals* GetIOParams() const;
  // From another TPictor's or a TPictorIO's parameters; other sources are
  // ignored.
  void AssignIOParams(TComponent* Source);
  // The parameters, then the image (from a view or a platform bitmap).
  void Assign(TPersistent* Source) override;
  // Reduces the picture to at most NColors colours (24-bit stays 24-bit);
  // BWMethod matters below 3 colours.
  void ConvertTo(Integer NColors, Byte BWMethod);

  // --- File operations of the input/output component ---------------------------------
  // The picture is emptied first. When no reader takes the extension, the
  // reader fails or raises, or nothing was read, the component's abort flag
  // is set and the view holds no picture; a missing file raises the file
  // exception. A background load (Asynchronous) is only started here.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  void ParamsFromFile(const std::string& FileName);
  void ParamsFromStream(TStream* Stream);
  void ParamsFromFileFormat(const std::string& FileName, TPxFileType Format);
  void ParamsFromStreamFormat(TStream* Stream, TPxFileType Format);

 private:
  // The view left without a picture.
  void ClearPicture();
  TPictorIO* FOwnIO;
  TPictorProc* FOwnProc;
};

}  // namespace imaging
