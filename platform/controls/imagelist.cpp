/*
 * Keeps image lists in a process-wide registry keyed by handle, each list holding its images as
 * 0x00RRGGBB pixels plus one mask byte per pixel. Adding an image cuts a GDI bitmap into
 * list-width pieces through ReadPixels and CutImages. Drawing copies one image out under the lock,
 * applies background fill or blending in memory, and builds temporary GDI bitmaps to blit. Every
 * public call takes listLock and resolves its handle through Find before touching a list, so Lists
 * and Find are only used with the lock held.
 */
#include "platform/controls/imagelist.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/syserror.h"

namespace plat {

// One image list: its images' pixels (0x00RRGGBB) and masks (1 where
// transparent), image after image.
struct IMAGELIST_ {
  // Size of every image in the list; each image's pixel and mask vectors hold cx*cy entries, which
  // is why changing the size drops the images.
  int cx = 0;
  int cy = 0;
  // Set from ILC_MASK; when false, masks are never filled from a mask bitmap or key colour, and
  // drawing ignores them.
  bool masked = false;
  COLORREF bkColor = CLR_NONE;
  struct Image {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
  };
  std::vector<Image> images;
};

namespace {

// Live lists; every call looks its handle up here, under the lock, so a
// destroyed or foreign handle fails cleanly.
TNeverDestroyed<std::mutex> listLock;
// Function-local static, so the map exists on first use whatever the static initialisation order;
// callers must hold listLock.
std::map<HIMAGELIST, std::unique_ptr<IMAGELIST_>>& Lists() {
  static TNeverDestroyed<std::map<HIMAGELIST, std::unique_ptr<IMAGELIST_>>> lists;
  return lists;
}

// Expects listLock held; an unknown handle sets ERROR_INVALID_HANDLE and yields nil.
IMAGELIST_* Find(HIMAGELIST himl) {
  auto it = Lists().find(himl);
  if (it == Lists().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// Largest image side and largest source bitmap height; a source bitmap's width may go up to 65536,
// so one strip can hold many images.
constexpr int kMaxSide = 4096;

// Swaps the red and blue bytes of a COLORREF into the stored pixel order, e.g. 0x000000FF becomes
// 0x00FF0000.
uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A value with the top bit set is looked up as the system colour whose index is in the low byte;
// otherwise the top byte is dropped.
COLORREF ResolveColor(COLORREF c) {
  if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
  return c & 0x00FFFFFF;
}

// The pixels of a bitmap as rows of 0x00RRGGBB, top row first; false for
// a bad handle or an empty bitmap.
bool ReadPixels(HBITMAP bmp, int& width, int& height, std::vector<uint32_t>& out) {
  BITMAP info{};
  if (bmp == nullptr || GetObject(bmp, sizeof(info), &info) == 0) return false;
  width = info.bmWidth;
  // A negative height marks a top-down bitmap; only the row count matters here.
  height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  if (width <= 0 || height <= 0 || width > 1 << 16 || height > kMaxSide) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height asks for the rows top-down, matching the row-major order CutImages indexes.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  const int lines =
      GetDIBits(dc, bmp, 0, static_cast<UINT>(height), out.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines == 0) return false;
  // Clears the top byte so pixels compare equal to ToPixel keys and to the white test of the mask.
  for (auto& p : out) p &= 0x00FFFFFF;
  return true;
}

// Cuts a bitmap (and its mask bitmap, white transparent) into images.
bool CutImages(const IMAGELIST_& list, HBITMAP hbmImage, HBITMAP hbmMask,
               std::vector<IMAGELIST_::Image>& out) {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  if (!ReadPixels(hbmImage, width, height, pixels)) return false;
  int maskWidth = 0;
  int maskHeight = 0;
  std::vector<uint32_t> maskPixels;
  const bool haveMask = list.masked && hbmMask != nullptr &&
                        ReadPixels(hbmMask, maskWidth, maskHeight, maskPixels);
  // Always at least one image: width 50 with cx 16 gives 3 images and drops the last 2 columns,
  // while width 10 gives one image whose columns 10..15 stay black and opaque.
  const int count = std::max(1, width / list.cx);
  const size_t area = static_cast<size_t>(list.cx) * static_cast<size_t>(list.cy);
  for (int n = 0; n < count; ++n) {
    IMAGELIST_::Image image;
    image.pixels.assign(area, 0);
    image.mask.assign(area, 0);
    for (int y = 0; y < list.cy; ++y) {
      for (int x = 0; x < list.cx; ++x) {
        const int sx = n * list.cx + x;
        const size_t d = static_cast<size_t>(y) * static_cast<size_t>(list.cx) + static_cast<size_t>(x);
        // Pixels outside the source, and mask bytes without a mask bitmap, keep their zero fill.
        if (sx < width && y < height) image.pixels[d] = pixels[static_cast<size_t>(y) * width + sx];
        // Only pure white in the mask bitmap marks a pixel transparent.
        if (haveMask && sx < maskWidth && y < maskHeight)
          image.mask[d] = maskPixels[static_cast<size_t>(y) * maskWidth + sx] == 0x00FFFFFF;
      }
    }
    out.push_back(std::move(image));
  }
  return true;
}

// A 32-bit top-down DIB section holding pixels.
HBITMAP MakeColorBitmap(const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp != nullptr && bits != nullptr)
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  return bmp;
}

// A monochrome bitmap, white where the mask is set.
HBITMAP MakeMaskBitmap(const std::vector<uint8_t>& mask, int width, int height) {
  // Rows are padded to a multiple of 16 bits for CreateBitmap; e.g. width 20 gives (20+15)/16*2 =
  // 4 bytes per row.
  const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(height), 0);
  // Bits run most significant first: x = 9 sets 0x40 in byte 1 of its row.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (mask[static_cast<size_t>(y) * width + x])
        bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return CreateBitmap(width, height, 1, 1, bits.data());
}

// Mixes each of the three colour bytes by fgPercent; e.g. a channel of 200 blended 25% toward 0
// gives (200*75 + 0*25)/100 = 150.
uint32_t Blend(uint32_t p, uint32_t fg, int fgPercent) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = (p >> shift) & 0xFF;
    const uint32_t b = (fg >> shift) & 0xFF;
    out |= ((a * (100 - fgPercent) + b * fgPercent) / 100) << shift;
  }
  return out;
}

}  // namespace

// The handle is the address of the new IMAGELIST_, which the registry map owns until
// ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<IMAGELIST_>();
  list->cx = cx;
  list->cy = cy;
  list->masked = (flags & ILC_MASK) != 0;
  // Reserves at most 1024 slots, whatever cInitial asks.
  if (cInitial > 0) list->images.reserve(static_cast<size_t>(std::min(cInitial, 1024)));
  (void)cGrow;
  std::lock_guard<std::mutex> guard(listLock);
  HIMAGELIST himl = list.get();
  Lists()[himl] = std::move(list);
  return himl;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::mutex> guard(listLock);
  if (Find(himl) == nullptr) return FALSE;
  // Erasing the map entry destroys the list, so every later Find on this handle fails.
  Lists().erase(himl);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr || cx == nullptr || cy == nullptr) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr || cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return FALSE;
  list->cx = cx;
  list->cy = cy;
  // The stored images are sized for the old cx*cy, so they cannot be kept.
  list->images.clear();
  return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr) return -1;
  std::vector<IMAGELIST_::Image> images;
  // CutImages builds every piece before the list changes, so a failed read leaves the list as it
  // was.
  if (!CutImages(*list, hbmImage, hbmMask, images)) return -1;
  const int first = static_cast<int>(list->images.size());
  for (auto& image : images) list->images.push_back(std::move(image));
  return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr) return -1;
  std::vector<IMAGELIST_::Image> images;
  // With no mask bitmap, every mask starts clear and only the key colour below sets bits.
  if (!CutImages(*list, hbmImage, nullptr, images)) return -1;
  // In an unmasked list the key colour stays an ordinary opaque pixel.
  if (list->masked) {
    // The key is compared in stored order, so crMask 0x000000FF matches pixels of 0x00FF0000.
    const uint32_t key = ToPixel(ResolveColor(crMask));
    for (auto& image : images) {
      for (size_t k = 0; k < image.pixels.size(); ++k) {
        if (image.pixels[k] != key) continue;
        image.mask[k] = 1;
        image.pixels[k] = 0;
      }
    }
  }
  const int first = static_cast<int>(list->images.size());
  for (auto& image : images) list->images.push_back(std::move(image));
  return first;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  std::vector<IMAGELIST_::Image> images;
  if (!CutImages(*list, hbmImage, hbmMask, images)) return FALSE;
  // Only the first piece is kept when the bitmap holds several; a successful CutImages always
  // yields at least one.
  list->images[static_cast<size_t>(i)] = std::move(images.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  if (list == nullptr) return FALSE;
  // -1 clears the list; any other negative index fails.
  if (i == -1) {
    list->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + i);
  return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST himlDst, int iDst, HIMAGELIST himlSrc, int iSrc, UINT uFlags) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himlDst);
  const int count = list ? static_cast<int>(list->images.size()) : 0;
  // Both handles must name the same list, and both indexes must be in range.
  if (list == nullptr || himlSrc != himlDst || iDst < 0 || iDst >= count || iSrc < 0 ||
      iSrc >= count)
    return FALSE;
  // Without ILCF_SWAP the source image stays and a copy of it overwrites the destination.
  if (uFlags & ILCF_SWAP)
    std::swap(list->images[static_cast<size_t>(iDst)], list->images[static_cast<size_t>(iSrc)]);
  else
    list->images[static_cast<size_t>(iDst)] = list->images[static_cast<size_t>(iSrc)];
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  // A bad handle returns CLR_NONE and changes nothing.
  if (list == nullptr) return CLR_NONE;
  const COLORREF old = list->bkColor;
  list->bkColor = clrBk;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  std::lock_guard<std::mutex> guard(listLock);
  IMAGELIST_* list = Find(himl);
  return list ? list->bkColor : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  // dx and dy of 0 draw the whole image; CLR_DEFAULT selects the list's background and the
  // highlight blend colour.
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                      COLORREF rgbBk, COLORREF rgbFg, UINT fStyle) {
  IMAGELIST_::Image image;
  int cx = 0;
  int cy = 0;
  bool masked = false;
  {
    std::lock_guard<std::mutex> guard(listLock);
    IMAGELIST_* list = Find(himl);
    if (list == nullptr || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
    // The image is copied under the lock, so the GDI work below runs without holding listLock and
    // may change the copy freely.
    image = list->images[static_cast<size_t>(i)];
    cx = list->cx;
    cy = list->cy;
    masked = list->masked;
    // CLR_DEFAULT is resolved to the list's colour while the list is still reachable.
    if (rgbBk == CLR_DEFAULT) rgbBk = list->bkColor;
  }
  // dx and dy only shrink the drawn area from the top-left: dx 10 on a 16-wide image draws columns
  // 0..9, while dx 40 still draws 16.
  const int width = dx > 0 ? std::min(dx, cx) : cx;
  const int height = dy > 0 ? std::min(dy, cy) : cy;
  if (hdcDst == nullptr) return FALSE;

  HDC mem = CreateCompatibleDC(hdcDst);
  if (mem == nullptr) return FALSE;
  BOOL ok = FALSE;
  if (fStyle & ILD_MASK) {
    std::vector<uint8_t> mask = image.mask;
    // An unmasked list draws an all-clear mask.
    if (!masked) mask.assign(mask.size(), 0);
    HBITMAP maskBmp = MakeMaskBitmap(mask, cx, cy);
    HGDIOBJ old = SelectObject(mem, maskBmp);
    ok = BitBlt(hdcDst, x, y, width, height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(maskBmp);
    DeleteDC(mem);
    return ok;
  }

  // ILD_IMAGE draws the pixels as stored, ignoring the mask.
  const bool useMask = masked && !(fStyle & ILD_IMAGE);
  const bool transparent = useMask && ((fStyle & ILD_TRANSPARENT) || rgbBk == CLR_NONE);
  // Opaque drawing of a masked list paints the transparent pixels in the background colour.
  if (useMask && !transparent) {
    const uint32_t bk = ToPixel(ResolveColor(rgbBk));
    for (size_t k = 0; k < image.pixels.size(); ++k)
      if (image.mask[k]) image.pixels[k] = bk;
  }
  if (fStyle & (ILD_BLEND25 | ILD_BLEND50)) {
    const uint32_t fg =
        ToPixel(rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT)
                                                          : ResolveColor(rgbFg));
    // ILD_BLEND50 wins when both blend bits are set.
    const int percent = (fStyle & ILD_BLEND50) ? 50 : 25;
    for (auto& p : image.pixels) p = Blend(p, fg, percent);
  }
  // The temporary bitmaps are built at the full cx by cy; only width by height of them is copied.
  HBITMAP colorBmp = MakeColorBitmap(image.pixels, cx, cy);
  HGDIOBJ oldColor = SelectObject(mem, colorBmp);
  if (transparent) {
    HBITMAP maskBmp = MakeMaskBitmap(image.mask, cx, cy);
    HDC maskDC = CreateCompatibleDC(hdcDst);
    HGDIOBJ oldMask = SelectObject(maskDC, maskBmp);
    // The mask bitmap sits in its own DC beside the colour DC.
    ok = TransparentStretchBlt(hdcDst, x, y, width, height, mem, 0, 0, width, height, maskDC, 0, 0);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
    DeleteObject(maskBmp);
  } else {
    ok = BitBlt(hdcDst, x, y, width, height, mem, 0, 0, SRCCOPY);
  }
  SelectObject(mem, oldColor);
  DeleteObject(colorBmp);
  DeleteDC(mem);
  return ok;
}

}  // namespace plat
