#include "tools/common/rime.h"

#include "tools/common/source.h"

namespace tools {

namespace {

// A weight: digits with an optional fraction, or a percentage ("12%").
bool parse_weight(std::string_view s, double& w) {
  if (s.empty()) return false;
  if (s.back() == '%') s.remove_suffix(1);
  double v = 0;
  double scale = 0;
  bool digits = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        v = v * 10 + (c - '0');
      } else {
        v += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      return false;
    }
  }
  w = v;
  return digits;
}

}  // namespace

std::vector<RimeEntry> read_rime_dict(const std::string& path) {
  SourceFile src = read_source(path);
  LineReader lines(src);
  std::vector<RimeEntry> out;
  std::string_view line;
  bool body = false;
  while (lines.next(line)) {
    if (!body) {
      if (line == "...") body = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::string_view cols[4];
    std::size_t n = split(line, '\t', cols, 4);
    if (n < 2 || cols[0].empty() || cols[1].empty()) lines.fail("expected \"text<TAB>code[<TAB>weight]\"");
    RimeEntry e{std::string(cols[0]), std::string(cols[1]), 0};
    if (n >= 3 && !cols[2].empty() && !parse_weight(cols[2], e.weight)) {
      lines.fail("bad weight \"" + std::string(cols[2]) + "\"");
    }
    out.push_back(std::move(e));
  }
  if (!body) fail_at(path, lines.line_number(), "no \"...\" line ends the header");
  return out;
}

}  // namespace tools
