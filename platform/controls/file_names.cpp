// The text handling of the file dialogs.
#include "platform/controls/internal/file_names.h"

#include <cstring>

namespace plat::controls {

std::vector<TFilterPair> ParseFilterList(const char* filter, size_t maxBytes) {
  std::vector<TFilterPair> pairs;
  if (!filter) return pairs;
  size_t pos = 0;
  // The next zero-terminated part; false at the list's end (an empty part)
  // or at the byte limit.
  auto next = [&](std::string& out) {
    if (pos >= maxBytes) return false;
    const void* end = std::memchr(filter + pos, '\0', maxBytes - pos);
    size_t len = end ? size_t(static_cast<const char*>(end) - (filter + pos)) : maxBytes - pos;
    if (len == 0) return false;
    out.assign(filter + pos, len);
    pos += len + 1;
    return true;
  };
  TFilterPair pair;
  while (next(pair.Description)) {
    if (!next(pair.Patterns)) break;
    pairs.push_back(pair);
  }
  return pairs;
}

namespace {

// One pattern against the whole name. The single back-tracking point of
// the last "*" keeps the cost at most the product of the lengths.
bool MatchOne(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool MatchesPatterns(std::string_view name, std::string_view patterns) {
  bool any = false;
  while (true) {
    size_t semi = patterns.find(';');
    std::string_view one = Trim(patterns.substr(0, semi));
    if (!one.empty()) {
      any = true;
      // "*.*" names every file, with or without an extension.
      if (one == "*.*" || MatchOne(name, one)) return true;
    }
    if (semi == std::string_view::npos) break;
    patterns.remove_prefix(semi + 1);
  }
  return !any;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> SplitTypedNames(std::string_view text, bool allowSeveral) {
  std::vector<std::string> names;
  std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return names;
  if (!allowSeveral || trimmed.front() != '"') {
    // One name; quotes around it are not part of it.
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
      trimmed = trimmed.substr(1, trimmed.size() - 2);
    if (!trimmed.empty()) names.emplace_back(trimmed);
    return names;
  }
  size_t i = 0;
  while (i < trimmed.size()) {
    if (trimmed[i] != '"') {
      // Text between quoted names: a bare name.
      size_t end = trimmed.find('"', i);
      std::string_view bare =
          Trim(trimmed.substr(i, end == std::string_view::npos ? end : end - i));
      if (!bare.empty()) names.emplace_back(bare);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    size_t close = trimmed.find('"', i + 1);
    std::string_view quoted =
        trimmed.substr(i + 1, close == std::string_view::npos ? close : close - i - 1);
    if (!quoted.empty()) names.emplace_back(quoted);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
  return names;
}

std::string ExtensionOf(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(last.substr(dot + 1));
}

}  // namespace plat::controls
