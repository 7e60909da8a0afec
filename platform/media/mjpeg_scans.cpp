// The JPEG scans of motion JPEG chunks (internal/mjpeg_scans.h).
#include "platform/media/internal/mjpeg_scans.h"

#include <algorithm>
#include <array>
#include <vector>

namespace plat {

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kSof3 = 0xC3, kDht = 0xC4;
constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD;
constexpr uint8_t kApp0 = 0xE0, kApp15 = 0xEF, kSofLs = 0xF7, kCom = 0xFE;

size_t Be16(std::span<const uint8_t> b, size_t at) { return size_t{b[at]} << 8 | b[at + 1]; }

// The frame being counted: its components' identifiers, and whether its
// scans are of pixels (lossless, JPEG-LS) rather than coefficients.
struct TFrame {
  std::vector<int> Ids;
  bool Pixels = false;
};

// The frame a start-of-frame segment (Body, after its length) declares;
// false when it cannot be one: too short for its components, or larger
// than the stream's frame.
bool StartFrame(std::span<const uint8_t> body, bool pixels, int32_t width, int32_t height,
                TFrame& frame, TJpegScanWork& work) {
  if (body.size() < 6) return false;
  const auto h = static_cast<int64_t>(Be16(body, 1)), w = static_cast<int64_t>(Be16(body, 3));
  const size_t n = body[5];
  if (body.size() < 6 + 3 * n) return false;
  if (w > width || h > height) return false;
  int hMax = 1, vMax = 1;
  for (size_t i = 0; i < n; ++i) {
    hMax = std::max(hMax, body[7 + 3 * i] >> 4);
    vMax = std::max(vMax, body[7 + 3 * i] & 15);
  }
  const int64_t unit = pixels ? 1 : 8;
  std::vector<int64_t> blocks(n);
  frame.Ids.assign(n, -1);
  frame.Pixels = pixels;
  for (size_t i = 0; i < n; ++i) {
    const int hi = std::max(body[7 + 3 * i] >> 4, 1), vi = std::max(body[7 + 3 * i] & 15, 1);
    const int64_t cw = (w * hi + hMax - 1) / hMax, ch = (h * vi + vMax - 1) / vMax;
    blocks[i] = ((cw + unit - 1) / unit) * ((ch + unit - 1) / unit);
    frame.Ids[i] = body[6 + 3 * i];
  }
  work.StartFrame(blocks);
  return true;
}

// Counts the scan a start-of-scan segment (Body, after its length)
// declares; false past the budget.
bool CountScan(std::span<const uint8_t> body, const TFrame& frame, TJpegScanWork& work) {
  if (body.empty()) return true;
  const size_t n = std::min<size_t>(body[0], 4);
  if (body.size() < 1 + 2 * n + 3) return true;  // the codec reads no such scan
  std::array<int, 4> components{};
  for (size_t i = 0; i < n; ++i) {
    const auto found = std::find(frame.Ids.begin(), frame.Ids.end(), body[1 + 2 * i]);
    components[i] = found == frame.Ids.end() ? -1 : static_cast<int>(found - frame.Ids.begin());
  }
  const uint8_t* tail = body.data() + 1 + 2 * n;
  // Scans of pixels have no coefficients to add bits to.
  const int ss = frame.Pixels ? 1 : tail[0], se = frame.Pixels ? 0 : tail[1];
  return work.Scan(std::span<const int>(components.data(), n), ss, se, tail[2] >> 4, tail[2] & 15);
}

// The bytes a quantisation table segment of Length bytes at At takes in
// the codec, which reads whole tables and leaves the rest.
size_t QuantTablesRead(std::span<const uint8_t> b, size_t at, size_t length) {
  size_t used = 2, left = length - 2;
  while (left >= 65 && at + used < b.size()) {
    const int precision = b[at + used] >> 4;
    if (precision > 1) return used + 1;
    const size_t table = 1 + 64 * (1 + size_t(precision));
    if (table > left) break;
    used += table;
    left -= table;
  }
  return used;
}

}  // namespace

bool CountMjpegScans(std::span<const uint8_t> chunk, int32_t width, int32_t height,
                     TJpegScanWork& work) {
  TFrame frame;
  bool haveFrame = false;
  size_t at = 0;
  const size_t size = chunk.size();
  while (at + 1 < size) {
    if (chunk[at] != 0xFF || chunk[at + 1] < 0xC0 || chunk[at + 1] == 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = chunk[at + 1];
    at += 2;
    if (marker == kSoi || marker == kEoi || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > size) break;
    const size_t length = Be16(chunk, at);
    // A segment longer than the chunk, or shorter than its length field,
    // is read no further by the codec: what follows is searched.
    if (length < 2 || length > size - at) continue;
    const std::span<const uint8_t> body = chunk.subspan(at + 2, length - 2);
    const bool frameMarker = marker == kSof0 || marker == kSof1 || marker == kSof2 ||
                             marker == kSof3 || marker == kSofLs;
    if (frameMarker) {
      if (!StartFrame(body, marker == kSof3 || marker == kSofLs, width, height, frame, work))
        return false;
      haveFrame = true;
    } else if (marker == kSos) {
      if (!haveFrame || !CountScan(body, frame, work)) return false;
      // The coded data: up to a marker that is not a stuffed byte, a fill
      // byte or a restart.
      at += length;
      while (at + 1 < size) {
        if (chunk[at] == 0xFF) {
          const uint8_t next = chunk[at + 1];
          if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) break;
        }
        ++at;
      }
      continue;
    } else if (marker == kDqt) {
      at += QuantTablesRead(chunk, at, length);
      continue;
    } else if (!(marker == kDht || marker == kDri || marker == kCom ||
                 (marker >= kApp0 && marker <= kApp15))) {
      continue;  // a segment the codec does not read: searched
    }
    // Read whole; its last byte is searched again, as the codec may stop
    // a byte short of the end.
    at += std::max<size_t>(length - 1, 2);
  }
  return true;
}

}  // namespace plat
