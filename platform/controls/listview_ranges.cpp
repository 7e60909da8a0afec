// The selection of a virtual list as runs of item indexes, and the runs in
// which two selections differ.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/controls/internal/listview_window.h"

namespace plat::controls::listview {

int64_t TRanges::Count() const {
  int64_t n = 0;
  for (const TRun& r : FRuns) n += int64_t(r.second) - r.first + 1;
  return n;
}

int TRanges::Next(int after) const {
  for (const TRun& r : FRuns)
    if (r.second > after) return std::max(r.first, after + 1);
  return -1;
}

int TRanges::Previous(int before) const {
  for (auto it = FRuns.rbegin(); it != FRuns.rend(); ++it)
    if (it->first < before) return std::min(it->second, before - 1);
  return -1;
}

void TRanges::Set(int lo, int hi, bool on) {
  if (lo > hi) return;
  std::vector<TRun> out;
  out.reserve(FRuns.size() + 2);
  if (on) {
    bool placed = false;
    for (const TRun& r : FRuns) {
      if (int64_t(r.second) + 1 < lo) {
        out.push_back(r);
      } else if (int64_t(r.first) > int64_t(hi) + 1) {
        if (!placed) out.emplace_back(lo, hi);
        placed = true;
        out.push_back(r);
      } else {
        lo = std::min(lo, r.first);
        hi = std::max(hi, r.second);
      }
    }
    if (!placed) out.emplace_back(lo, hi);
  } else {
    for (const TRun& r : FRuns) {
      if (r.second < lo || r.first > hi) {
        out.push_back(r);
        continue;
      }
      if (r.first < lo) out.emplace_back(r.first, lo - 1);
      if (r.second > hi) out.emplace_back(hi + 1, r.second);
    }
  }
  FRuns.swap(out);
}

void TRanges::Clip(int count) {
  if (count <= 0) {
    FRuns.clear();
    return;
  }
  Set(count, INT_MAX, false);
}

void TRanges::Insert(int at) {
  std::vector<TRun> out;
  out.reserve(FRuns.size() + 1);
  for (const TRun& r : FRuns) {
    if (r.second < at) {
      out.push_back(r);
    } else if (r.first >= at) {
      out.emplace_back(r.first + 1, r.second + 1);
    } else {
      out.emplace_back(r.first, at - 1);
      out.emplace_back(at + 1, r.second + 1);
    }
  }
  FRuns.swap(out);
}

void TRanges::Remove(int at) {
  std::vector<TRun> out;
  out.reserve(FRuns.size());
  for (const TRun& r : FRuns) {
    TRun n = r;
    if (n.first > at) --n.first;
    if (n.second >= at) --n.second;
    if (n.first > n.second) continue;
    if (!out.empty() && int64_t(out.back().second) + 1 >= n.first)
      out.back().second = std::max(out.back().second, n.second);
    else
      out.push_back(n);
  }
  FRuns.swap(out);
}

std::vector<TChangedRun> ChangedRuns(const TRanges& before, const TRanges& after) {
  std::vector<int64_t> points;
  for (const TRanges* set : {&before, &after})
    for (const TRanges::TRun& r : set->Runs()) {
      points.push_back(r.first);
      points.push_back(int64_t(r.second) + 1);
    }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<TChangedRun> out;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const int from = int(points[k]);
    const int to = int(points[k + 1] - 1);
    const bool was = before.Contains(from);
    const bool now = after.Contains(from);
    if (was == now) continue;
    if (!out.empty() && out.back().Added == now && int64_t(out.back().To) + 1 == from)
      out.back().To = to;
    else
      out.push_back({from, to, now});
  }
  return out;
}

}  // namespace plat::controls::listview
