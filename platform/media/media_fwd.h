// Forward declarations of the media library's handles, for headers that
// name them only by pointer.
#pragma once

namespace plat {

struct TAviFileHandle;
struct TAviStreamHandle;
struct TAviGetFrameHandle;
using PAVIFILE = TAviFileHandle*;
using PAVISTREAM = TAviStreamHandle*;
using PGETFRAME = TAviGetFrameHandle*;

struct TDrawDibHandle;
using HDRAWDIB = TDrawDibHandle*;

struct TInternetHandle;
using HINTERNET = TInternetHandle*;

}  // namespace plat
