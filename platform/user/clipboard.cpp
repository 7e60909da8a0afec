// The clipboard over global memory blocks and drawing objects.
#include "platform/user/clipboard.h"
#include "platform/rtl/never_destroyed.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/utf8.h"
#include "platform/rtl/global_memory.h"
#include "platform/user/backend.h"

namespace plat {

namespace {

struct TClipboard {
  std::mutex Lock;
  DWORD OpenThread = 0;  // 0: closed
  HWND OpenWindow = nullptr;
  HWND Owner = nullptr;
  std::map<UINT, HANDLE> Data;  // in the order formats were set
  bool TextChanged = false;
  // The program put its own data here (else Data holds only text read
  // from the desktop, converted for a caller).
  bool Own = false;
};

TClipboard& Clip() {
  static TNeverDestroyed<TClipboard> c;
  return *c;
}

bool IsObjectFormat(UINT f) { return f == CF_BITMAP || f == CF_PALETTE || f == CF_ENHMETAFILE; }

void Release(UINT format, HANDLE h) {
  if (!h) return;
  if (IsObjectFormat(format)) DeleteObject(h);
  else GlobalFree(h);
}

bool OpenByCaller(TClipboard& c) { return c.OpenThread == GetCurrentThreadId(); }

HGLOBAL BlockOf(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  std::memcpy(p, data, size);
  GlobalUnlock(h);
  return h;
}

// The text of a block, up to its first terminating zero and never past its end.
std::string BytesOf(HANDLE h, size_t unit) {
  SIZE_T size = GlobalSize(h);
  const auto* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return std::string();
  size_t n = 0;
  while (n + unit <= size) {
    bool zero = true;
    for (size_t i = 0; i < unit; ++i) zero &= p[n + i] == 0;
    if (zero) break;
    n += unit;
  }
  std::string out(p, n);
  GlobalUnlock(h);
  return out;
}

std::string Utf16ToUtf8(const std::string& units) {
  std::string out;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    uint32_t u = uint8_t(units[i]) | (uint32_t(uint8_t(units[i + 1])) << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < units.size()) {
      uint32_t lo = uint8_t(units[i + 2]) | (uint32_t(uint8_t(units[i + 3])) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    if (u < 0x80) out += char(u);
    else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xF0 | (u >> 18));
      out += char(0x80 | ((u >> 12) & 0x3F));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Code points of UTF-8 text; broken sequences become U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t u = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      uint8_t c = uint8_t(s[i + size_t(k)]);
      ok &= (c & 0xC0) == 0x80;
      u = (u << 6) | (c & 0x3F);
    }
    out.push_back(ok ? u : 0xFFFD);
    i += ok ? size_t(len) : 1;
  }
  return out;
}

std::string Utf8ToUtf16(const std::string& s) {
  std::string out;
  auto unit = [&](uint32_t u) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  };
  for (uint32_t u : CodePoints(s)) {
    if (u >= 0x10000) {
      unit(0xD800 + ((u - 0x10000) >> 10));
      unit(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      unit(u);
    }
  }
  return out;
}

// Windows-1252: characters the page lacks become '?'. The table is never
// destroyed: another thread may copy text while the process exits.
std::string Utf8To1252(const std::string& s) {
  static const TNeverDestroyed<std::map<uint32_t, char>> table([] {
    std::map<uint32_t, char> t;
    for (int b = 0x80; b < 0x100; ++b) {
      std::string one(1, char(b));
      auto cps = CodePoints(CodePageToUtf8(one, 1252));
      if (cps.size() == 1 && cps[0] != 0xFFFD) t[cps[0]] = char(b);
    }
    return t;
  }());
  std::string out;
  for (uint32_t u : CodePoints(s)) {
    if (u < 0x80) out += char(u);
    else if (auto it = table->find(u); it != table->end())
      out += it->second;
    else out += '?';
  }
  return out;
}

HANDLE TextBlock(UINT format, const std::string& utf8) {
  std::string bytes = format == CF_UNICODETEXT ? Utf8ToUtf16(utf8) : Utf8To1252(utf8);
  bytes.append(format == CF_UNICODETEXT ? 2 : 1, '\0');
  return BlockOf(bytes.data(), bytes.size());
}

std::string TextOf(UINT format, HANDLE h) {
  if (format == CF_UNICODETEXT) return Utf16ToUtf8(BytesOf(h, 2));
  return CodePageToUtf8(BytesOf(h, 1), 1252);
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_UNICODETEXT || f == CF_OEMTEXT; }

// The clipboard's text as UTF-8, from its own data or from the desktop.
bool CurrentTextLocked(TClipboard& c, std::string& text) {
  for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), UINT(CF_OEMTEXT)})
    if (auto it = c.Data.find(f); it != c.Data.end()) {
      text = TextOf(f, it->second);
      return true;
    }
  return Backend().GetDesktopClipboardText(text) && !text.empty();
}

// What the clipboard holds is read afresh from the desktop: the program's
// own data stands only while the desktop clipboard still holds it, and
// text read from the desktop is never taken for what is there now. Not
// while a caller has it open, whose handles stay good until it closes.
void ForgetStaleLocked(TClipboard& c, std::map<UINT, HANDLE>& dropped) {
  if (c.OpenThread || c.Data.empty()) return;
  if (c.Own && Backend().OwnsDesktopClipboard()) return;
  dropped.swap(c.Data);
  if (c.Own) c.Owner = nullptr;
  c.Own = false;
}

void ReleaseAll(std::map<UINT, HANDLE>& data) {
  for (auto& [f, h] : data) Release(f, h);
}

}  // namespace

BOOL OpenClipboard(HWND hWndNewOwner) {
  TClipboard& c = Clip();
  std::map<UINT, HANDLE> dropped;
  {
    std::lock_guard lock(c.Lock);
    if (c.OpenThread && c.OpenThread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    ForgetStaleLocked(c, dropped);
    c.OpenThread = GetCurrentThreadId();
    c.OpenWindow = hWndNewOwner;
    c.TextChanged = false;
  }
  ReleaseAll(dropped);
  return TRUE;
}

BOOL CloseClipboard() {
  TClipboard& c = Clip();
  std::string text;
  bool share = false;
  {
    std::lock_guard lock(c.Lock);
    if (!OpenByCaller(c)) return FALSE;
    c.OpenThread = 0;
    c.OpenWindow = nullptr;
    if (c.TextChanged) share = true;
    if (share && !CurrentTextLocked(c, text)) text.clear();
  }
  if (share) Backend().SetDesktopClipboardText(text);
  return TRUE;
}

BOOL EmptyClipboard() {
  TClipboard& c = Clip();
  std::map<UINT, HANDLE> old;
  {
    std::lock_guard lock(c.Lock);
    if (!OpenByCaller(c)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    old.swap(c.Data);
    c.Owner = c.OpenWindow;
    c.Own = true;
    c.TextChanged = true;  // the desktop loses the old text too
  }
  ReleaseAll(old);
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  TClipboard& c = Clip();
  HANDLE old = nullptr;
  {
    std::lock_guard lock(c.Lock);
    if (!OpenByCaller(c) || uFormat == 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (auto it = c.Data.find(uFormat); it != c.Data.end()) old = it->second;
    if (old == hMem) old = nullptr;
    if (!c.Own) {  // text read from the desktop makes way for the program's data
      for (auto& [f, h] : c.Data)
        if (f != uFormat) Release(f, h);
      c.Data.clear();
      c.Own = true;
    }
    c.Data[uFormat] = hMem;
    if (IsText(uFormat)) {
      // One text: the other forms are made from this one on request.
      for (UINT f : {UINT(CF_TEXT), UINT(CF_UNICODETEXT), UINT(CF_OEMTEXT)})
        if (f != uFormat)
          if (auto it = c.Data.find(f); it != c.Data.end()) {
            Release(f, it->second);
            c.Data.erase(it);
          }
      c.TextChanged = true;
    }
  }
  Release(uFormat, old);
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  TClipboard& c = Clip();
  std::lock_guard lock(c.Lock);
  if (!OpenByCaller(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (auto it = c.Data.find(uFormat); it != c.Data.end()) return it->second;
  if (!IsText(uFormat)) return nullptr;
  std::string text;
  if (!CurrentTextLocked(c, text)) return nullptr;
  // The converted form is kept like data set by a program.
  HANDLE h = TextBlock(uFormat == CF_OEMTEXT ? CF_TEXT : uFormat, text);
  c.Data[uFormat] = h;
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  TClipboard& c = Clip();
  std::map<UINT, HANDLE> dropped;
  bool available;
  {
    std::lock_guard lock(c.Lock);
    ForgetStaleLocked(c, dropped);
    std::string text;
    available = c.Data.count(format) || (IsText(format) && CurrentTextLocked(c, text));
  }
  ReleaseAll(dropped);
  return available;
}

int CountClipboardFormats() {
  TClipboard& c = Clip();
  std::map<UINT, HANDLE> dropped;
  int count;
  {
    std::lock_guard lock(c.Lock);
    ForgetStaleLocked(c, dropped);
    count = int(c.Data.size());
  }
  ReleaseAll(dropped);
  return count;
}

UINT EnumClipboardFormats(UINT format) {
  TClipboard& c = Clip();
  std::lock_guard lock(c.Lock);
  auto it = format == 0 ? c.Data.begin() : c.Data.upper_bound(format);
  return it == c.Data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
  TClipboard& c = Clip();
  std::map<UINT, HANDLE> dropped;
  HWND owner;
  {
    std::lock_guard lock(c.Lock);
    ForgetStaleLocked(c, dropped);
    owner = c.Owner;
  }
  ReleaseAll(dropped);
  return owner;
}

}  // namespace plat
