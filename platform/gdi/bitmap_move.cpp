#include "platform/gdi/bitmap_move.h"

#include "platform/gdi/internal/objects.h"

namespace plat {

using namespace gdi;

BOOL MoveBitmapContents(HBITMAP target, HBITMAP source) {
  auto t = Find<TBitmapObj>(target);
  auto s = Find<TBitmapObj>(source);
  if (!t || !s || t == s || t->Stock || s->Stock) return kFail;
  // Holding both as selected keeps any device context from taking them
  // while their contents move.
  const int guard = 0;
  if (!t->TrySelect(&guard)) return kFail;
  if (!s->TrySelect(&guard)) {
    t->Deselect(&guard);
    return kFail;
  }
  t->SetContents(s->Contents());
  s->Deselect(&guard);
  t->Deselect(&guard);
  DeleteObject(source);
  return kOk;
}

}  // namespace plat
