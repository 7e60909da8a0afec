// Internal to the media layer: libcurl, loaded when HTTP is first used, so
// a program that never loads a picture over HTTP starts without it (and
// without the libraries it brings). Its functions keep their own names here,
// as pointers in namespace plat that the loading fills, so the HTTP code
// calls them as the library documents them; none may be called before
// CurlLibrary().Load() succeeded.
#pragma once

#include <curl/curl.h>

#include "platform/rtl/never_destroyed.h"
#include "platform/user/modules.h"

// The functions the HTTP code calls.
#define PLAT_CURL_FUNCTIONS(X)                                                                  \
  X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt)                \
  X(curl_easy_perform) X(curl_easy_getinfo) X(curl_slist_append) X(curl_slist_free_all)

namespace plat {

PLAT_CURL_FUNCTIONS(PLAT_LIBRARY_POINTER)

inline TSystemLibrary& CurlLibrary() {
  static TNeverDestroyed<TSystemLibrary> library(
      "HTTP loading", "libcurl.so.4",
      TSystemLibrary::TFunctions{PLAT_CURL_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return library;
}

}  // namespace plat
