// The main window's reader of frame pictures that are neither GIF nor BMP:
// the editing routines' TPictorReader over the image library's compound
// picture component, which the window holds hidden.
#pragma once

#include <string>
#include <vector>

#include "editor/gif_routines.h"
#include "imaging/view/imaging_view_fwd.h"

namespace editor {

class TPictorFileReader : public TPictorReader {
 public:
  // Pictor is the caller's and must outlive the reader.
  explicit TPictorFileReader(imaging::TPictor* Pictor) : FPictor(Pictor) {}
  void LoadFromFile(const std::string& FileName) override;
  bool GetAbortFlag() override;
  void ConvertTo(Integer NColors, Byte BWMethod) override;
  TBitmap* GetBitmap() override;
  void PictureSize(Integer& Width, Integer& Height) override;
  void DeclaredSize(Integer& Width, Integer& Height) override;
  // From the parameters alone, read by the reader the extension chooses.
  void DeclaredSizeOf(const std::string& FileName, Integer& Width, Integer& Height) override;
  // From the picture's alpha channel, when it has one.
  std::vector<bool> TransparentPixels() override;

 private:
  imaging::TPictor* FPictor;
};

}  // namespace editor
