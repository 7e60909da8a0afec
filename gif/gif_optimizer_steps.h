// Internal to the GIF library: what the optimiser's files ask of a frame
// (its graphic control, its disposal, its transparent index), shared by the
// document's optimiser and the masking of its frames.
#pragma once

#include "gif/gif_extensions.h"
#include "gif/gif_subimage.h"

namespace gif {

inline TGIFGraphicControlExtension* GraphicControlOf(const TGIFSubImage* Frame) {
  return Frame->GetGraphicControlExtension();
}

inline TDisposalMethod DisposalOf(const TGIFSubImage* Frame) {
  const TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame);
  return GCE != nullptr ? GCE->GetDisposalMethod() : dpNone;
}

// The transparent colour index of a transparent frame.
inline bool TransparentIndexOf(const TGIFSubImage* Frame, Byte& Index) {
  const TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame);
  if (!Frame->GetTransparent() || GCE == nullptr) return false;
  Index = GCE->GetTransparentColorIndex();
  return true;
}

}  // namespace gif
