// The video-file interface over the RIFF parser and the frame decoders:
// handle tables, stream information and the frame reader.
#include "platform/media/avifile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

#include "platform/media/internal/avi_riff.h"
#include "platform/media/internal/handle_table.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/never_destroyed.h"

namespace plat {

namespace {

struct TFileObject {
  std::unique_ptr<TAviSource> Source;
  TAviContents Contents;
};

struct TStreamObject {
  std::shared_ptr<TFileObject> File;
  const TAviStreamData* Data = nullptr;
  AVISTREAMINFOA Info{};
};

// Frame positions map to chunks from the stream's start. A frame whose
// chunk is empty repeats the frame before it; decoding starts over at the
// nearest key frame when a wanted frame lies behind what was decoded.
class TFrameReader {
 public:
  TFrameReader(std::shared_ptr<TStreamObject> stream, std::unique_ptr<TAviDecoder> decoder)
      : FStream(std::move(stream)), FDecoder(std::move(decoder)) {
    const TAviStreamData& data = *FStream->Data;
    const TAviVideoFormat format = data.VideoFormat();
    FWidth = format.Header.biWidth;
    FHeight = format.Header.biHeight < 0 ? -format.Header.biHeight : format.Header.biHeight;
    const bool independent = AviFramesIndependent(format);
    const size_t n = data.Frames.size();
    FShown.resize(n);
    FStart.resize(n);
    int32_t shown = -1, key = -1, first = -1;
    for (size_t i = 0; i < n; ++i) {
      const TAviChunk& c = data.Frames[i];
      if (c.Size != 0) {
        shown = static_cast<int32_t>(i);
        if (first < 0) first = shown;
        if (independent || c.KeyFrame) key = shown;
      }
      FShown[i] = shown;
      // Without a key frame before it, start from the first frame there is.
      FStart[i] = key >= 0 ? key : first;
    }
  }

  LPVOID Get(LONG pos) {
    std::lock_guard<std::mutex> guard(FLock);
    const int64_t index = int64_t{pos} - FStream->Info.dwStart;
    if (index < 0 || index >= static_cast<int64_t>(FShown.size())) return nullptr;
    const int32_t chunk = FShown[index];
    if (chunk < 0) return nullptr;
    try {
      const TDibImage* picture = Picture(chunk);
      if (!picture) return nullptr;
      Pack(*picture);
      return FPacked.data();
    } catch (const std::exception&) {
      // The decoder's state is unknown now: the next frame starts over.
      FReady.clear();
      FNext = -1;
      return nullptr;
    }
  }

 private:
  const TDibImage* Picture(int32_t chunk) {
    if (const TDibImage* ready = Ready(chunk)) return ready;
    // Forward from where decoding stands, unless the frame's picture came
    // and went already or a key frame lies between.
    int32_t start = FStart[chunk];
    if (FNext < 0 || chunk <= FShownLast || start > FNext) Restart(start);
    const std::vector<TAviChunk>& frames = FStream->Data->Frames;
    std::vector<uint8_t> bytes;
    const TAviDecoder::TEmit emit = [this](const TDibImage& picture, int32_t shows) {
      Accept(picture, shows);
    };
    for (;;) {
      if (const TDibImage* ready = Ready(chunk)) return ready;
      if (chunk <= FShownLast) {
        // Passed without its picture: a reordered frame whose references
        // lie before the key frame decoding started at (the codec drops
        // it). The key frame before that one serves.
        if (start <= 0 || FStart[start - 1] < 0 || FStart[start - 1] >= start) return nullptr;
        start = FStart[start - 1];
        Restart(start);
        continue;
      }
      if (FNext < static_cast<int32_t>(frames.size())) {
        const int32_t c = FNext++;
        const TAviChunk& f = frames[c];
        if (f.Size == 0) continue;
        if (f.Size > kMaxAviChunkBytes) throw EAviError("frame chunk too large");
        bytes.resize(f.Size);
        FStream->File->Source->Read(f.Offset, bytes.data(), bytes.size());
        FDecoder->Decode(bytes, c, emit);
      } else if (!FDrained) {
        FDrained = true;
        FDecoder->Drain(emit);
      } else {
        return nullptr;
      }
    }
  }

  void Restart(int32_t start) {
    FNext = start;
    FShownLast = -1;
    FDrained = false;
    FReady.clear();
    FDecoder->Reset();
  }

  // The chunk's picture when it has come. Pictures of earlier chunks are
  // let go on the way: going back decodes again from a key frame, and
  // keeping them would hold up to 32 frames for a few bytes of delta data.
  const TDibImage* Ready(int32_t chunk) {
    while (!FReady.empty() && FReady.front().first < chunk) FReady.pop_front();
    if (!FReady.empty() && FReady.front().first == chunk) return &FReady.front().second;
    return nullptr;
  }

  // Keeps the picture of chunk Shows, which the decoder names: one fed,
  // and after every picture that came before it.
  void Accept(const TDibImage& picture, int32_t shows) {
    if (shows < 0 || shows >= FNext || shows <= FShownLast)
      throw EAviError("picture without a frame");
    if (picture.Width() != FWidth || picture.Height() != FHeight ||
        picture.BitCount() != FDecoder->OutputBitCount())
      throw EAviError("picture differs from the stream's frame size");
    // Only the pictures a decoder holds back need keeping; those and the
    // packed frame stay within the memory there was when the reader opened.
    while (FReady.size() >= 32) FReady.pop_front();
    CheckHeld(static_cast<int64_t>(picture.Bits.size()));
    FReady.emplace_back(shows, picture);
    FShownLast = shows;
  }

  void Pack(const TDibImage& picture) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = picture.Width();
    h.biHeight = picture.Height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(picture.BitCount());
    h.biCompression = picture.Header.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(picture.Bits.size());
    std::vector<RGBQUAD> table;
    if (h.biBitCount <= 8) {
      table.assign(size_t{1} << h.biBitCount, RGBQUAD{0, 0, 0, 0});
      std::copy_n(picture.Colors.begin(), std::min(table.size(), picture.Colors.size()),
                  table.begin());
      h.biClrUsed = static_cast<DWORD>(table.size());
    }
    const size_t extra = h.biCompression == BI_BITFIELDS ? sizeof picture.Masks
                                                          : table.size() * sizeof(RGBQUAD);
    const size_t packed = sizeof h + extra + picture.Bits.size();
    if (packed > FPacked.size()) CheckHeld(static_cast<int64_t>(packed - FPacked.size()));
    FPacked.resize(packed);
    uint8_t* p = FPacked.data();
    std::memcpy(p, &h, sizeof h);
    p += sizeof h;
    if (h.biCompression == BI_BITFIELDS)
      std::memcpy(p, picture.Masks, sizeof picture.Masks);
    else if (!table.empty())
      std::memcpy(p, table.data(), extra);
    p += extra;
    if (!picture.Bits.empty()) std::memcpy(p, picture.Bits.data(), picture.Bits.size());
  }

  // Raises EOutOfMemory when More bytes beside what the reader holds would
  // pass its budget.
  void CheckHeld(int64_t more) const {
    int64_t held = static_cast<int64_t>(FPacked.size());
    for (const auto& [c, picture] : FReady) held += static_cast<int64_t>(picture.Bits.size());
    if (more > FBudget.Limit() - held) OutOfMemoryError();
  }

  std::shared_ptr<TStreamObject> FStream;
  std::unique_ptr<TAviDecoder> FDecoder;
  TDecodeBudget FBudget;  // measured when the reader opens
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<int32_t> FShown;  // the chunk each position shows, -1: none yet
  std::vector<int32_t> FStart;  // where decoding starts for that chunk
  int32_t FNext = -1;           // the next chunk to feed; -1: nothing decoded
  int32_t FShownLast = -1;      // the last chunk whose picture came
  bool FDrained = false;
  std::deque<std::pair<int32_t, TDibImage>> FReady;
  std::vector<uint8_t> FPacked;
  std::mutex FLock;
};

// One table for every kind of handle of the video-file interface.
THandleTable& Handles() {
  static TNeverDestroyed<THandleTable> table;
  return table;
}

std::atomic<int32_t> InitCount{0};

AVISTREAMINFOA MakeInfo(const TAviStreamData& s) {
  AVISTREAMINFOA info{};
  const TAviStreamHeader& h = s.Header;
  info.fccType = h.Type;
  info.fccHandler = h.Handler;
  info.dwFlags = h.Flags;
  info.wPriority = h.Priority;
  info.wLanguage = h.Language;
  info.dwScale = h.Scale;
  info.dwRate = h.Rate;
  info.dwInitialFrames = h.InitialFrames;
  info.dwSuggestedBufferSize = h.SuggestedBufferSize;
  info.dwQuality = h.Quality;
  info.dwSampleSize = h.SampleSize;
  info.dwStart = h.Start;
  info.dwLength = h.Length;
  info.rcFrame = RECT{h.Frame[0], h.Frame[1], h.Frame[2], h.Frame[3]};
  if (s.IsVideo()) {
    // The frames the file holds, at positions a LONG can name.
    const auto frames = static_cast<uint32_t>(s.Frames.size());
    info.dwLength = frames;
    const uint32_t maxStart = static_cast<uint32_t>(std::numeric_limits<LONG>::max()) - frames;
    info.dwStart = std::min(h.Start, maxStart);
    if (info.rcFrame.Right <= info.rcFrame.Left || info.rcFrame.Bottom <= info.rcFrame.Top) {
      const TAviVideoFormat f = s.VideoFormat();
      info.rcFrame = RECT{0, 0, f.Header.biWidth,
                          f.Header.biHeight < 0 ? -f.Header.biHeight : f.Header.biHeight};
    }
  }
  std::strncpy(info.szName, s.Name.c_str(), sizeof info.szName - 1);
  return info;
}

}  // namespace

size_t AviLiveHandles() { return Handles().Count(); }

HRESULT AviFileOpenSource(PAVIFILE* ppfile, std::unique_ptr<TAviSource> source) {
  *ppfile = nullptr;
  try {
    auto file = std::make_shared<TFileObject>();
    file->Contents = ParseAvi(*source);
    file->Source = std::move(source);
    *ppfile = static_cast<PAVIFILE>(Handles().Add(std::move(file)));
  } catch (const EAviError&) {
    return AVIERR_BADFORMAT;
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  } catch (const std::exception&) {
    return AVIERR_FILEREAD;
  }
  return AVIERR_OK;
}

void AVIFileInit() { ++InitCount; }

void AVIFileExit() {
  int32_t n = InitCount.load();
  while (n > 0 && !InitCount.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, void* lpHandler) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile) return AVIERR_BADPARAM;
  if (uMode & (OF_WRITE | OF_READWRITE | OF_CREATE)) return AVIERR_READONLY;
  std::unique_ptr<TAviSource> source;
  try {
    source = std::make_unique<TAviFileSource>(szFile);
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  } catch (const std::exception&) {
    return AVIERR_FILEOPEN;
  }
  return AviFileOpenSource(ppfile, std::move(source));
}

HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  std::shared_ptr<TFileObject> file = Handles().Find<TFileObject>(pfile);
  if (!file) return AVIERR_BADHANDLE;
  if (lParam < 0) return AVIERR_NODATA;
  LONG seen = 0;
  for (const TAviStreamData& s : file->Contents.Streams) {
    if (fccType != 0 && s.Header.Type != fccType) continue;
    if (seen++ != lParam) continue;
    try {
      auto stream = std::make_shared<TStreamObject>();
      stream->File = file;
      stream->Data = &s;
      stream->Info = MakeInfo(s);
      *ppavi = static_cast<PAVISTREAM>(Handles().Add(std::move(stream)));
      return AVIERR_OK;
    } catch (const std::exception&) {
      return AVIERR_MEMORY;
    }
  }
  return AVIERR_NODATA;
}

HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize) {
  std::shared_ptr<TStreamObject> stream = Handles().Find<TStreamObject>(pavi);
  if (!stream) return AVIERR_BADHANDLE;
  if (!psi || lSize < 0) return AVIERR_BADPARAM;
  std::memcpy(psi, &stream->Info, std::min<size_t>(lSize, sizeof stream->Info));
  return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat) {
  std::shared_ptr<TStreamObject> stream = Handles().Find<TStreamObject>(pavi);
  if (!stream) return AVIERR_BADHANDLE;
  if (!lpcbFormat) return AVIERR_BADPARAM;
  const std::vector<uint8_t>& format = stream->Data->Format;
  if (!lpFormat) {
    *lpcbFormat = static_cast<LONG>(format.size());
    return AVIERR_OK;
  }
  if (*lpcbFormat < 0) return AVIERR_BADPARAM;
  const size_t n = std::min<size_t>(*lpcbFormat, format.size());
  if (n) std::memcpy(lpFormat, format.data(), n);
  *lpcbFormat = static_cast<LONG>(n);
  return AVIERR_OK;
}

HRESULT AVIStreamBeginStreaming(PAVISTREAM pavi, LONG lStart, LONG lEnd, LONG lRate) {
  return Handles().Find<TStreamObject>(pavi) ? AVIERR_OK : AVIERR_BADHANDLE;
}

HRESULT AVIStreamEndStreaming(PAVISTREAM pavi) {
  return Handles().Find<TStreamObject>(pavi) ? AVIERR_OK : AVIERR_BADHANDLE;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, BITMAPINFOHEADER* lpbiWanted) {
  std::shared_ptr<TStreamObject> stream = Handles().Find<TStreamObject>(pavi);
  if (!stream || !stream->Data->IsVideo()) return nullptr;
  if (lpbiWanted != nullptr && lpbiWanted != AVIGETFRAMEF_BESTDISPLAYFMT) return nullptr;
  try {
    std::unique_ptr<TAviDecoder> decoder = MakeAviDecoder(stream->Data->VideoFormat());
    if (!decoder) return nullptr;
    auto reader = std::make_shared<TFrameReader>(std::move(stream), std::move(decoder));
    return static_cast<PGETFRAME>(Handles().Add(std::move(reader)));
  } catch (const std::exception&) {
    return nullptr;
  }
}

LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
  std::shared_ptr<TFrameReader> reader = Handles().Find<TFrameReader>(pg);
  return reader ? reader->Get(lPos) : nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME pg) {
  if (!Handles().Find<TFrameReader>(pg)) return AVIERR_BADHANDLE;
  Handles().Release<TFrameReader>(pg);
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM pavi) { return Handles().Release<TStreamObject>(pavi); }

ULONG AVIFileRelease(PAVIFILE pfile) { return Handles().Release<TFileObject>(pfile); }

}  // namespace plat
