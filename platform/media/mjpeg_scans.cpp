// The JPEG scans of motion JPEG chunks (internal/mjpeg_scans.h).
#include "platform/media/internal/mjpeg_scans.h"

#include <algorithm>
#include <array>
#include <vector>

namespace plat {

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kSof3 = 0xC3, kDht = 0xC4;
constexpr uint8_t kRst0 = 0xD0, kRst7 = 0xD7, kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA;
constexpr uint8_t kDqt = 0xDB, kDri = 0xDD, kApp0 = 0xE0, kApp15 = 0xEF, kSofLs = 0xF7;
constexpr uint8_t kLse = 0xF8, kCom = 0xFE;

// Images a chunk may hold: a frame, or its two fields.
constexpr int kMaxChunkImages = 2;

size_t Be16(std::span<const uint8_t> b, size_t at) { return size_t{b[at]} << 8 | b[at + 1]; }

// A marker is FF followed by C0 to FE, wherever it stands: so every
// reader of the chunk finds the same ones in the same bytes.
bool MarkerAt(std::span<const uint8_t> b, size_t at) {
  return at + 1 < b.size() && b[at] == 0xFF && b[at + 1] >= 0xC0 && b[at + 1] != 0xFF;
}

// Where the first marker at or after At stands; the chunk's size when
// none does.
size_t NextMarker(std::span<const uint8_t> b, size_t at) {
  while (at < b.size() && !MarkerAt(b, at)) ++at;
  return std::min(at, b.size());
}

bool HoldsMarker(std::span<const uint8_t> b, size_t from, size_t to) {
  for (size_t at = from; at < to; ++at)
    if (MarkerAt(b, at)) return true;
  return false;
}

// The image being counted: its frame's components' identifiers, and
// whether its scans are of pixels (lossless, JPEG-LS) rather than
// coefficients.
struct TImage {
  bool HaveFrame = false;
  std::vector<int> Ids;
  bool Pixels = false;
};

// The frame a start-of-frame segment (Body, after its length) declares:
// exactly its components, each sampled 1 to 4 times, no larger than the
// stream's frame. Every component counts the blocks of the stream's whole
// frame at the finest sampling, the most any frame of the clip can give
// one: the codec may still hold another image's frame when it meets a
// scan, and the scan then costs no more than counted.
bool StartFrame(std::span<const uint8_t> body, bool pixels, int32_t width, int32_t height,
                TImage& image, TJpegScanWork& work) {
  if (body.size() < 6) return false;
  const auto h = static_cast<int64_t>(Be16(body, 1)), w = static_cast<int64_t>(Be16(body, 3));
  const size_t n = body[5];
  if (n < 1 || n > 4 || body.size() != 6 + 3 * n) return false;
  if (w < 1 || h < 1 || w > width || h > height) return false;
  const int64_t unit = pixels ? 1 : 8;
  const int64_t blocks = ((width + unit - 1) / unit) * ((height + unit - 1) / unit);
  image.Ids.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    const int hi = body[7 + 3 * i] >> 4, vi = body[7 + 3 * i] & 15;
    if (hi < 1 || hi > 4 || vi < 1 || vi > 4) return false;
    image.Ids[i] = body[6 + 3 * i];
  }
  image.Pixels = pixels;
  image.HaveFrame = true;
  work.StartFrame(std::vector<int64_t>(n, blocks));
  return true;
}

// Counts the scan a start-of-scan segment (Body, after its length)
// declares: 1 to 4 of the frame's components, exactly. False when it is
// no such scan or its work is past the budget.
bool CountScan(std::span<const uint8_t> body, const TImage& image, TJpegScanWork& work) {
  if (!image.HaveFrame || body.empty()) return false;
  const size_t n = body[0];
  if (n < 1 || n > 4 || body.size() != 1 + 2 * n + 3) return false;
  std::array<int, 4> components{};
  for (size_t i = 0; i < n; ++i) {
    const auto found = std::find(image.Ids.begin(), image.Ids.end(), body[1 + 2 * i]);
    if (found == image.Ids.end()) return false;
    components[i] = static_cast<int>(found - image.Ids.begin());
  }
  const uint8_t* tail = body.data() + 1 + 2 * n;
  // Scans of pixels have no coefficients to add bits to.
  const int ss = image.Pixels ? 1 : tail[0], se = image.Pixels ? 0 : tail[1];
  return work.Scan(std::span<const int>(components.data(), n), ss, se, tail[2] >> 4, tail[2] & 15);
}

// Whole Huffman tables: each a class of 0 or 1, a slot of 0 to 3, and as
// many codes as its 16 counts say, at most 256; nothing left over.
bool WholeHuffmanTables(std::span<const uint8_t> body) {
  size_t at = 0;
  while (at < body.size()) {
    if (body.size() - at < 17 || (body[at] >> 4) > 1 || (body[at] & 15) > 3) return false;
    size_t codes = 0;
    for (size_t i = 1; i <= 16; ++i) codes += body[at + i];
    if (codes > 256 || body.size() - at - 17 < codes) return false;
    at += 17 + codes;
  }
  return !body.empty();
}

// Whole quantisation tables: each of 8- or 16-bit values, none 0, in a
// slot of 0 to 3; nothing left over.
bool WholeQuantTables(std::span<const uint8_t> body) {
  size_t at = 0;
  while (at < body.size()) {
    const size_t bytes = 1 + size_t(body[at] >> 4);
    if (bytes > 2 || (body[at] & 15) > 3 || body.size() - at < 1 + 64 * bytes) return false;
    for (size_t i = 0; i < 64; ++i)
      if (body[at + 1 + i * bytes] == 0 && body[at + bytes + i * bytes] == 0) return false;
    at += 1 + 64 * bytes;
  }
  return !body.empty();
}

// Where the coded data of a scan starting at At end: at the first marker
// that is no restart.
size_t ScanDataEnd(std::span<const uint8_t> b, size_t at) {
  for (;;) {
    at = NextMarker(b, at);
    if (at >= b.size() || b[at + 1] < kRst0 || b[at + 1] > kRst7) return at;
    at += 2;
  }
}

// The bytes the codec is given: the chunk's own while no segment is left
// out; from the first one left out, those kept, written into Spare.
class TGivenBytes {
 public:
  TGivenBytes(std::span<const uint8_t> chunk, std::vector<uint8_t>& spare)
      : FChunk(chunk), FSpare(spare) {}

  // Leaves out the chunk's bytes From to To. False when the bytes kept on
  // either side would join into a marker that no reader of the chunk
  // found.
  bool LeaveOut(size_t from, size_t to) {
    if (!FCopying) FSpare.clear();
    FCopying = true;
    const bool joined = Keep(from);
    FKeptFrom = to;
    return joined;
  }

  // The bytes given of the chunk's first End; empty when a join is
  // refused.
  std::span<const uint8_t> To(size_t end) {
    if (!FCopying) return FChunk.first(end);
    if (!Keep(end)) return {};
    return FSpare;
  }

 private:
  // Appends the bytes kept since the last left out, up to Upto.
  bool Keep(size_t upto) {
    if (upto <= FKeptFrom) return true;
    const uint8_t next = FChunk[FKeptFrom];
    if (!FSpare.empty() && FSpare.back() == 0xFF && next >= 0xC0 && next != 0xFF) return false;
    FSpare.insert(FSpare.end(), FChunk.begin() + FKeptFrom, FChunk.begin() + upto);
    FKeptFrom = upto;
    return true;
  }

  std::span<const uint8_t> FChunk;
  std::vector<uint8_t>& FSpare;
  bool FCopying = false;
  size_t FKeptFrom = 0;
};

}  // namespace

std::span<const uint8_t> CountMjpegScans(std::span<const uint8_t> chunk, int32_t width,
                                         int32_t height, TJpegScanWork& work,
                                         std::vector<uint8_t>& spare) {
  const size_t size = chunk.size();
  TGivenBytes given(chunk, spare);
  size_t accepted = 0;
  size_t at = 0;
  for (int images = 0; images < kMaxChunkImages; ++images) {
    // What follows the images taken is cut off.
    at = NextMarker(chunk, at);
    if (at >= size || chunk[at + 1] != kSoi) break;
    at += 2;
    TImage image;
    for (;;) {
      at = NextMarker(chunk, at);
      // An image the chunk ends in the middle of is read to its end.
      if (at >= size) return given.To(size);
      const uint8_t marker = chunk[at + 1];
      if (marker == kEoi) {
        at += 2;
        accepted = at;
        break;
      }
      if (marker >= kRst0 && marker <= kRst7) {
        at += 2;
        continue;
      }
      if (marker == kSoi) return {};
      if (at + 4 > size) return {};
      const size_t length = Be16(chunk, at + 2);
      if (length < 2 || length > size - at - 2) return {};
      const size_t begin = at + 4, end = at + 2 + length;
      const std::span<const uint8_t> body = chunk.subspan(begin, end - begin);
      // No marker stands inside a segment that a reader might search
      // rather than read whole. Quantisation tables, read whole as they
      // are checked, may hold any values. Application data and comments
      // holding one carry nothing the picture needs: no reader is given
      // them.
      if (marker != kDqt && HoldsMarker(chunk, begin, end)) {
        if ((marker >= kApp0 && marker <= kApp15) || marker == kCom) {
          if (!given.LeaveOut(at, end)) return {};
          at = end;
          continue;
        }
        return {};
      }
      const bool frameMarker = marker == kSof0 || marker == kSof1 || marker == kSof2 ||
                               marker == kSof3 || marker == kSofLs;
      bool read = true;
      if (frameMarker) {
        // A frame's blocks count once: a second frame in one image is
        // refused, however the codec would take it.
        read = !image.HaveFrame &&
               StartFrame(body, marker == kSof3 || marker == kSofLs, width, height, image, work);
      } else if (marker == kSos) {
        if (!CountScan(body, image, work)) return {};
        at = ScanDataEnd(chunk, end);
        continue;
      } else if (marker == kDht) {
        read = WholeHuffmanTables(body);
      } else if (marker == kDqt) {
        read = WholeQuantTables(body);
      } else if (marker == kDri) {
        read = length == 4;
      } else {
        read = (marker >= kApp0 && marker <= kApp15) || marker == kCom || marker == kLse;
      }
      if (!read) return {};
      at = end;
    }
  }
  if (accepted == 0) return {};
  return given.To(accepted);
}

}  // namespace plat
