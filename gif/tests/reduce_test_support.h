// Helpers of the colour reduction tests.
#pragma once

#include <iterator>
#include <vector>

namespace giftest {

// The rows of an index table as vectors, for comparing whole pictures.
template <int H, int W>
std::vector<std::vector<int>> Rows(const int (&Table)[H][W]) {
  std::vector<std::vector<int>> Out;
  for (const auto& Row : Table) Out.emplace_back(std::begin(Row), std::end(Row));
  return Out;
}

}  // namespace giftest
