#pragma once
// Small text helpers for the HTML writer's tests: building expected pages and
// reading the cells back out of a written page.
#include <string>
#include <vector>

namespace kztest::html {

// Every line followed by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Number of (non-overlapping) occurrences of what in text.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// Text of HTML markup as a reader shows it, in the page's single-byte code
// page: tags dropped, "<br>" a line feed, the writer's entities resolved
// ("&nbsp" with or without ";" gives an empty text).
inline std::string Unmark(const std::string& markup) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""},     {"&amp;", "&"},      {"&#39;", "'"},     {"&lt;", "<"},
      {"&gt;", ">"},        {"&trade;", "\x99"}, {"&copy;", "\xA9"}, {"&deg;", "\xB0"},
      {"&plusmn;", "\xB1"}, {"&para;", "\xB6"},  {"&nbsp;", ""},     {"&nbsp", ""}};
  std::string out;
  for (std::size_t i = 0; i < markup.size();) {
    if (markup.compare(i, 4, "<br>") == 0) {
      out += '\n';
      i += 4;
    } else if (markup[i] == '<') {
      const auto end = markup.find('>', i);
      i = end == std::string::npos ? markup.size() : end + 1;
    } else if (markup[i] == '&') {
      bool found = false;
      for (const auto& [entity, text] : entities) {
        const std::string e = entity;
        if (markup.compare(i, e.size(), e) == 0) {
          out += text;
          i += e.size();
          found = true;
          break;
        }
      }
      if (!found) out += markup[i++];
    } else {
      out += markup[i++];
    }
  }
  return out;
}

// Position of the next "<td" or "<th " / "<th>" from Pos, or npos.
inline std::size_t NextCell(const std::string& page, std::size_t pos) {
  const auto td = page.find("<td", pos);
  auto th = page.find("<th", pos);
  while (th != std::string::npos && page.compare(th, 6, "<thead") == 0) th = page.find("<th", th + 1);
  return std::min(td, th);
}

// The rows of the page's main table: per <tr>, the markup inside each <td>
// or <th> (a caption) of that row (nested detail rows are not separated out).
inline std::vector<std::vector<std::string>> TableCells(const std::string& page) {
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = 0;
  while ((pos = page.find("<tr", pos)) != std::string::npos) {
    const auto end = page.find("</tr>", pos);
    if (end == std::string::npos) break;
    std::vector<std::string> cells;
    std::size_t c = pos;
    while ((c = NextCell(page, c)) != std::string::npos && c < end) {
      const auto open = page.find('>', c);
      const auto close = page.find(page.compare(c, 3, "<th") == 0 ? "</th>" : "</td>", open);
      cells.push_back(page.substr(open + 1, close - open - 1));
      c = close;
    }
    rows.push_back(std::move(cells));
    pos = end;
  }
  return rows;
}

}  // namespace kztest::html
