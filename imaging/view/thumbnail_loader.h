// TPxThumbnailLoader: one background read of the thumbnail view. It reads a
// file into a bitmap it does not own in a worker thread of its own and
// reports the outcome from that worker exactly once, whatever happened
// (a raising read is a failed one), so the view's pool slot always comes
// back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/io/pictor_io.h"

namespace imaging {

class TPxThumbnailLoader : public TPictorIO {
  PLAT_DECLARE_CLASS(TPxThumbnailLoader, TPictorIO)
  TPxThumbnailLoader();
  ~TPxThumbnailLoader() override;

  // Starts the read of FileName into the attached bitmap; Done(Ok) runs in
  // the worker when it ends. Without a worker to hand to, reads at once.
  void Start(const std::string& FileName, std::function<void(bool Ok)> Done);
  // What the read may take for the picture and its libraries (its share of
  // the view's loading memory); a picture that needs more fails.
  void SetMemoryAllowance(int64_t Bytes) { FMemoryAllowance = Bytes; }

 protected:
  // The read itself, in the worker. The default loads the file by name.
  virtual void Read(const std::string& FileName);

 private:
  int64_t FMemoryAllowance = INT64_MAX;
};

}  // namespace imaging
