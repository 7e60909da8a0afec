// The selection of a list as runs of item indexes, and the runs in which
// two selections differ.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/controls/internal/listview_window.h"

namespace plat::controls::listview {

// Returns the smallest member above `after`, or -1; runs are kept sorted, disjoint and inclusive.
// With runs [3,5] and [9,12], Next(3) is 4 and Next(5) is 9.
int TRanges::Next(int after) const {
  // The first run that ends past `after`.
  auto it = std::upper_bound(FRuns.begin(), FRuns.end(), after,
                             [](int v, const TRun& r) { return v < r.second; });
  return it == FRuns.end() ? -1 : std::max(it->first, after + 1);
}

// Returns the largest member below `before`, or -1. With [3,5] and [9,12], Previous(10) is 9 and
// Previous(8) is 5.
int TRanges::Previous(int before) const {
  // The last run that starts before `before`.
  auto it = std::lower_bound(FRuns.begin(), FRuns.end(), before,
                             [](const TRun& r, int v) { return r.first < v; });
  return it == FRuns.begin() ? -1 : std::min(std::prev(it)->second, before - 1);
}

// Lists the members from lo to hi inclusive, in order. The counter is 64-bit so that a run ending
// at INT_MAX still stops.
std::vector<int> TRanges::Members(int lo, int hi) const {
  std::vector<int> out;
  auto it = std::upper_bound(FRuns.begin(), FRuns.end(), lo,
                             [](int v, const TRun& r) { return v <= r.second; });
  for (; it != FRuns.end() && it->first <= hi; ++it)
    for (int64_t i = std::max(it->first, lo); i <= std::min(it->second, hi); ++i)
      out.push_back(int(i));
  return out;
}

// Adds or removes lo..hi; a range with lo > hi does nothing.
void TRanges::Set(int lo, int hi, bool on) {
  if (lo > hi) return;
  if (on && (FRuns.empty() || lo > FRuns.back().first)) {
    // At or past the last run: it grows, or a new one follows it.
    if (FRuns.empty() || int64_t(lo) > int64_t(FRuns.back().second) + 1) {
      FRuns.emplace_back(lo, hi);
      FCount += int64_t(hi) - lo + 1;
    } else if (hi > FRuns.back().second) {
      FCount += int64_t(hi) - FRuns.back().second;
      FRuns.back().second = hi;
    }
    return;
  }
  std::vector<TRun> out;
  out.reserve(FRuns.size() + 2);
  // When adding, runs that overlap or touch lo..hi are merged into it. With [1,2],[5,6],[10,11],
  // Set(3,4) gives [1,6],[10,11].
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
    // Removing cuts each overlapping run into what lies left and right of lo..hi: [3,9] less 5..6
    // gives [3,4],[7,9].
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
  // The count is recounted after a rebuild.
  FCount = 0;
  for (const TRun& r : FRuns) FCount += int64_t(r.second) - r.first + 1;
}

// Drops every member at or past count.
void TRanges::Clip(int count) {
  if (count <= 0) {
    Clear();
    return;
  }
  Set(count, INT_MAX, false);
}

// Shifts members at or past `at` up by one, and the count stays. A run across `at` splits, leaving
// the new index unselected: [2,5] with Insert(4) gives [2,3],[5,6].
void TRanges::Insert(int at) {
  if (FRuns.empty() || FRuns.back().second < at) return;  // nothing after it moves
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

// Drops `at` and shifts later members down, joining runs that now touch: [2,3],[5,6] less 4 gives
// [2,5].
void TRanges::Remove(int at) {
  if (FRuns.empty() || FRuns.back().second < at) return;  // nothing after it moves
  if (Contains(at)) --FCount;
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

// Finds the runs that were added or removed. The run bounds of both sets cut the indexes into
// pieces, each tested at its first index and joined to the one before when it changed the same
// way. Before [2,5] and after [4,8] give points 2,4,6,9: [2,3] removed, [6,8] added.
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
