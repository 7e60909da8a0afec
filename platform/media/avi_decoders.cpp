// The frame decoders: uncompressed and run-length video decoded here,
// everything else through the codec library (loaded when first needed),
// each picture converted to 24-bit rows.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>
#include <utility>


#include "platform/media/internal/avi_riff.h"
#include "platform/media/internal/codec_library.h"
#include "platform/media/internal/mjpeg_scans.h"
#include "platform/media/media_messages.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/never_destroyed.h"

namespace plat {

namespace {

[[noreturn]] void FailFrame(const char* why) {
  throw EAviError(std::string(sAviFrameInvalid) + why);
}

int32_t FrameHeight(const BITMAPINFOHEADER& h) {
  return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

// The format's colour table as a full table for its depth; entries the
// format lacks are black.
std::vector<RGBQUAD> FullColorTable(const TAviVideoFormat& format) {
  const size_t size = size_t{1} << format.Header.biBitCount;
  std::vector<RGBQUAD> table(size, RGBQUAD{0, 0, 0, 0});
  size_t count = format.Extra.size() / sizeof(RGBQUAD);
  if (format.Header.biClrUsed != 0) count = std::min<size_t>(count, format.Header.biClrUsed);
  count = std::min(count, size);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = format.Extra.data() + i * 4;
    table[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  return table;
}

// Uncompressed rows: each chunk is the frame's pixel block, checked and
// brought to bottom-up rows by the BMP codec behind a packed header.
class TRawDecoder : public TAviDecoder {
 public:
  explicit TRawDecoder(const TAviVideoFormat& format) {
    BITMAPINFOHEADER h = format.Header;
    h.biSize = sizeof h;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biSizeImage = 0;
    std::vector<RGBQUAD> table;
    if (h.biBitCount <= 8) {
      table = FullColorTable(format);
      h.biClrUsed = static_cast<DWORD>(table.size());
    }
    FPrefix.resize(sizeof h);
    std::memcpy(FPrefix.data(), &h, sizeof h);
    if (h.biCompression == BI_BITFIELDS)
      FPrefix.insert(FPrefix.end(), format.Extra.begin(), format.Extra.begin() + 12);
    const auto* t = reinterpret_cast<const uint8_t*>(table.data());
    FPrefix.insert(FPrefix.end(), t, t + table.size() * sizeof(RGBQUAD));
    FBitCount = h.biBitCount;
  }

  int32_t OutputBitCount() const override { return FBitCount; }
  void Reset() override {}
  void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
    FPacked.assign(FPrefix.begin(), FPrefix.end());
    FPacked.insert(FPacked.end(), chunk.begin(), chunk.end());
    emit(DecodePackedDib(FPacked), index);
  }

 private:
  std::vector<uint8_t> FPrefix;
  std::vector<uint8_t> FPacked;
  int32_t FBitCount = 0;
};

// Run-length frames draw over the picture before them; a key frame starts
// from a cleared picture.
class TRleDecoder : public TAviDecoder {
 public:
  explicit TRleDecoder(const TAviVideoFormat& format)
      : FPicture(MakeDibImage(format.Header.biWidth, FrameHeight(format.Header),
                              format.Header.biBitCount)) {
    FPicture.Colors = FullColorTable(format);
    FPicture.Header.biClrUsed = static_cast<DWORD>(FPicture.Colors.size());
  }

  int32_t OutputBitCount() const override { return FPicture.BitCount(); }
  void Reset() override { std::fill(FPicture.Bits.begin(), FPicture.Bits.end(), 0); }
  void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
    DecodeDibRle(chunk, FPicture);
    emit(FPicture, index);
  }

 private:
  TDibImage FPicture;
};

// --- The codec library ---

// Codes the codec library's AVI reader takes beyond the tables it
// publishes.
constexpr std::pair<DWORD, AVCodecID> kUnpublishedCodes[] = {
    {mmioFOURCC('H', 'E', 'V', 'C'), AV_CODEC_ID_HEVC},
};

// The codec of a code AVI files name video by, as the codec library's own
// reader of them finds it: in its table of AVI codes, else of QuickTime
// codes (which some encoders set for AVI too, "apcn"), else among those
// above; each compared without case too, as some writers store a code's
// bytes the other way round, "azpr". The library must be loaded.
AVCodecID CodecOf(DWORD code) {
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(),
                                      avformat_get_mov_video_tags(), nullptr};
  if (const AVCodecID id = av_codec_get_id(tables, code); id != AV_CODEC_ID_NONE) return id;
  for (const auto& [known, id] : kUnpublishedCodes)
    if ((code & 0xDFDFDFDFu) == (known & 0xDFDFDFDFu)) return id;
  return AV_CODEC_ID_NONE;
}

class TCodecDecoder : public TAviDecoder {
 public:
  // Null members stay null when set-up fails; Usable() tells.
  TCodecDecoder(const TAviVideoFormat& format, const AVCodec* codec) {
    FWidth = format.Header.biWidth;
    FHeight = FrameHeight(format.Header);
    FContext = avcodec_alloc_context3(codec);
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    if (!FContext || !FPacket || !FFrame) return;
    FContext->width = FWidth;
    FContext->height = FHeight;
    FContext->codec_tag = format.Header.biCompression;
    FContext->bits_per_coded_sample = format.Header.biBitCount;
    FContext->thread_count = 1;
    const int32_t bits = format.Header.biBitCount;
    if (bits > 0 && bits <= 8) {
      // Palette video: the table goes with the first packet after a reset.
      for (const RGBQUAD& q : FullColorTable(format))
        FPalette.push_back(0xFF000000u | (uint32_t{q.rgbRed} << 16) |
                           (uint32_t{q.rgbGreen} << 8) | q.rgbBlue);
    } else if (!format.Extra.empty()) {
      const size_t n = format.Extra.size();
      FContext->extradata =
          static_cast<uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!FContext->extradata) return;
      std::memcpy(FContext->extradata, format.Extra.data(), n);
      FContext->extradata_size = static_cast<int>(n);
    }
    FOpen = avcodec_open2(FContext, codec, nullptr) == 0;
  }

  ~TCodecDecoder() override {
    sws_freeContext(FScaler);
    av_frame_free(&FFrame);
    av_packet_free(&FPacket);
    avcodec_free_context(&FContext);
  }

  bool Usable() const { return FOpen; }
  int32_t OutputBitCount() const override { return 24; }

  void Reset() override {
    avcodec_flush_buffers(FContext);
    FSendPalette = true;
    FLastShown = -1;
  }

  void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
    if (av_new_packet(FPacket, static_cast<int>(chunk.size())) != 0) FailFrame("out of memory");
    std::memcpy(FPacket->data, chunk.data(), chunk.size());
    FPacket->pts = FPacket->dts = index;
    if (FSendPalette && !FPalette.empty()) {
      uint8_t* side = av_packet_new_side_data(FPacket, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (side) std::memcpy(side, FPalette.data(), std::min<size_t>(AVPALETTE_SIZE, FPalette.size() * 4));
    }
    FSendPalette = false;
    int sent = avcodec_send_packet(FContext, FPacket);
    if (sent == AVERROR(EAGAIN)) {
      // Pictures still waiting must come out before the chunk goes in.
      Receive(emit);
      sent = avcodec_send_packet(FContext, FPacket);
    }
    av_packet_unref(FPacket);
    if (sent < 0) FailFrame("the codec refused the frame");
    Receive(emit);
  }

  void Drain(const TEmit& emit) override {
    if (avcodec_send_packet(FContext, nullptr) < 0) return;
    Receive(emit);
  }

 private:
  void Receive(const TEmit& emit) {
    for (;;) {
      const int got = avcodec_receive_frame(FContext, FFrame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) FailFrame("the codec failed");
      // A picture comes out once the codec's reordering delay has passed:
      // the chunk fed then, less that delay, is the position it shows.
      // Those drained at the end follow one another.
      const int64_t fedAt = FFrame->pkt_dts;
      const int64_t shows =
          fedAt != AV_NOPTS_VALUE ? fedAt - FContext->has_b_frames : FLastShown + 1;
      FLastShown = shows;
      Convert();
      av_frame_unref(FFrame);
      if (shows < 0 || shows > std::numeric_limits<int32_t>::max()) FailFrame("the codec's timestamps are out of range");
      emit(FPicture, static_cast<int32_t>(shows));
    }
  }

  // To bottom-up 24-bit rows of the stream's frame size.
  void Convert() {
    if (FFrame->width != FWidth || FFrame->height != FHeight)
      FailFrame("decoded size differs from the format's");
    const auto format = static_cast<AVPixelFormat>(FFrame->format);
    // The conversion the codec library's own tools make. Accurate rounding
    // would take another chroma road, which strays from the picture at
    // sharp colour edges (a test pattern's frames: 29.7 dB against their
    // source, where this gives 37.1).
    FScaler = sws_getCachedContext(FScaler, FWidth, FHeight, format, FWidth, FHeight,
                                   AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!FScaler) FailFrame("no conversion from the codec's pixels");
    // The picture's colours as it says they are coded, as the library's
    // tools take them: its matrix (BT.709 video is not BT.601's), and
    // full-range levels where it has them. Set for every picture, as they
    // set it: the conversion keeps state from one picture to the next
    // otherwise, and a frame would come out as the frames before it make it.
    int* inverse = nullptr;
    int* table = nullptr;
    int srcFull = 0, dstFull = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(FScaler, &inverse, &srcFull, &table, &dstFull, &brightness,
                                 &contrast, &saturation) >= 0) {
      // Matrices the conversion lacks are BT.601's.
      const int space = FFrame->colorspace, range = FFrame->color_range;
      const bool known =
          space >= AVCOL_SPC_BT709 && space <= AVCOL_SPC_BT2020_CL && space != AVCOL_SPC_YCGCO;
      const int* coefficients = sws_getCoefficients(known ? space : AVCOL_SPC_BT470BG);
      if (range != AVCOL_RANGE_UNSPECIFIED) srcFull = range == AVCOL_RANGE_JPEG ? 1 : 0;
      sws_setColorspaceDetails(FScaler, coefficients, srcFull, coefficients, dstFull, brightness,
                               contrast, saturation);
    }
    if (FPicture.Bits.empty()) FPicture = MakeDibImage(FWidth, FHeight, 24);
    const int rowBytes = static_cast<int>(FPicture.RowBytes());
    // Writing from the last row upwards turns the codec's top-down rows.
    uint8_t* dst[4] = {FPicture.Row(FHeight - 1), nullptr, nullptr, nullptr};
    const int dstStride[4] = {-rowBytes, 0, 0, 0};
    if (sws_scale(FScaler, FFrame->data, FFrame->linesize, 0, FHeight, dst, dstStride) !=
        FHeight)
      FailFrame("pixel conversion failed");
  }

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  AVCodecContext* FContext = nullptr;
  AVPacket* FPacket = nullptr;
  AVFrame* FFrame = nullptr;
  SwsContext* FScaler = nullptr;
  std::vector<uint32_t> FPalette;
  bool FSendPalette = true;
  bool FOpen = false;
  int64_t FLastShown = -1;
  TDibImage FPicture;
};

// The codec the format names: its compression code's where the codec
// library decodes that, else its stream header's; none without the
// library.
AVCodecID CodecOfFormat(const TAviVideoFormat& format) {
  if (!LoadCodecLibraries()) return AV_CODEC_ID_NONE;
  const AVCodecID id = CodecOf(format.Header.biCompression);
  if (id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr) return id;
  const AVCodecID handler = CodecOf(format.Handler);
  return handler != AV_CODEC_ID_NONE ? handler : id;
}

// The codecs that read a chunk as JPEG markers, scan after scan.
bool JpegMarkerCodec(AVCodecID id) {
  return id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_JPEGLS || id == AV_CODEC_ID_AVRN ||
         id == AV_CODEC_ID_AMV;
}

// Motion JPEG: the scans of every chunk are counted against one budget of
// work for the clip before the decoder sees it, since the codec decodes
// every scan of a frame, however few bytes it takes; the decoder is given
// only the bytes counted (application data and comments that hold a
// marker left out). A chunk refused (past the budget among them)
// fails without being decoded, and its work is not counted.
class TMotionJpegDecoder : public TAviDecoder {
 public:
  TMotionJpegDecoder(std::unique_ptr<TAviDecoder> decoder, const TAviVideoFormat& format)
      : FDecoder(std::move(decoder)),
        FWidth(format.Header.biWidth),
        FHeight(FrameHeight(format.Header)) {}

  int32_t OutputBitCount() const override { return FDecoder->OutputBitCount(); }
  void Reset() override { FDecoder->Reset(); }
  void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) override {
    TJpegScanWork work = FWork;
    const std::span<const uint8_t> given = CountMjpegScans(chunk, FWidth, FHeight, work, FGiven);
    if (given.empty()) FailFrame("its JPEG data are malformed or cost more than the clip may");
    FWork = std::move(work);
    FDecoder->Decode(given, index, emit);
  }
  void Drain(const TEmit& emit) override { FDecoder->Drain(emit); }

 private:
  std::unique_ptr<TAviDecoder> FDecoder;
  TJpegScanWork FWork;
  // The bytes given of a chunk the walk left segments out of.
  std::vector<uint8_t> FGiven;
  int32_t FWidth, FHeight;
};

std::unique_ptr<TAviDecoder> MakeCodecDecoder(const TAviVideoFormat& format) {
  // The codec library comes when compressed video is first decoded; without
  // it no decoder is made (the reason goes to the debug output).
  if (!LoadCodecLibraries()) return nullptr;
  // Damaged frames are reported through results; the codec's own log stays
  // quiet.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const AVCodecID id = CodecOfFormat(format);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (!codec) return nullptr;
  auto decoder = std::make_unique<TCodecDecoder>(format, codec);
  if (!decoder->Usable()) return nullptr;
  return decoder;
}

std::mutex& FactoryLock() {
  static TNeverDestroyed<std::mutex> lock;
  return lock;
}

TAviDecoderFactory& CompressedFactory() {
  static TNeverDestroyed<TAviDecoderFactory> factory(MakeCodecDecoder);
  return *factory;
}

}  // namespace

std::unique_ptr<TAviDecoder> MakeBuiltInAviDecoder(const TAviVideoFormat& format) {
  switch (format.Header.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS:
      return std::make_unique<TRawDecoder>(format);
    case BI_RLE8:
    case BI_RLE4:
      return std::make_unique<TRleDecoder>(format);
    default:
      return nullptr;
  }
}

bool AviFramesIndependent(const TAviVideoFormat& format) {
  return format.Header.biCompression == BI_RGB || format.Header.biCompression == BI_BITFIELDS;
}

TAviDecoderFactory SetAviCompressedDecoders(TAviDecoderFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  std::swap(CompressedFactory(), factory);
  return factory;
}

TAviDecoderFactory CodecLibraryAviDecoders() { return MakeCodecDecoder; }

std::unique_ptr<TAviDecoder> MakeAviDecoder(const TAviVideoFormat& format) {
  if (auto decoder = MakeBuiltInAviDecoder(format)) return decoder;
  TAviDecoderFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = CompressedFactory();
  }
  std::unique_ptr<TAviDecoder> decoder = factory ? factory(format) : nullptr;
  if (decoder && JpegMarkerCodec(CodecOfFormat(format)))
    decoder = std::make_unique<TMotionJpegDecoder>(std::move(decoder), format);
  return decoder;
}

}  // namespace plat
