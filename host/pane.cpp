/*
 * Collects the newest log and call lines and lays out text sections as a block of rows. LogTail
 * caches the end of the file named by follow() and reads it again in newest() when its size or
 * change time differs, while TraceRing drops its oldest lines beyond a fixed count. paneRows
 * depends on neither: it takes plain lists of lines, oldest first, and keeps no state between
 * calls.
 */
#include "host/pane.h"

#include <algorithm>

#include "system/text_width.h"
#include "system/system.h"

namespace kw::live {

namespace {

// Cuts a line to width columns of UTF-8 text; control characters are shown
// as '?', a broken sequence as U+FFFD.
std::string fitted(const std::string& line, int width) {
  std::string out;
  int columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    Utf8Char ch = decodeUtf8(std::string_view(line).substr(i));
    const bool control = ch.code < 0x20 || ch.code == 0x7F;
    const int w = control ? 1 : text::columns(ch.code);
    // A wide character that would overrun the edge ends the line, so the result may be one column
    // short: at width 5, four letters and a wide character give just the letters.
    if (columns + w > width) break;
    columns += w;
    if (control) out += '?';
    else if (ch.wellFormed) out.append(line, i, ch.length);
    else appendUtf8(ch.code, out);
    i += ch.length;
  }
  return out;
}

// A final newline adds no empty line, but blank lines inside are kept: "a\r\n\nb" gives "a", ""
// and "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

}  // namespace

void LogTail::follow(const std::string& path) {
  if (path != path_) {
    path_ = path;
    // No real file has size -1, so the next newest() is sure to read the new file.
    size_ = -1;
    lines_.clear();
  }
}

std::vector<std::string> LogTail::newest(std::size_t count) {
  const std::int64_t size = path_.empty() ? -1 : os::length(path_);
  const std::int64_t changed = size < 0 ? 0 : os::changeTime(path_);
  if (size < 0) {
    size_ = -1;
    lines_.clear();
  } else if (size != size_ || changed != mtime_) {
    // The size taken before the read is the one remembered, so text appended in between shows as a
    // change on the next call. The change time also catches a rewrite of equal length.
    size_ = size;
    mtime_ = changed;
    lines_.clear();
    // A file of 20000 bytes is read from offset 3616, which leaves the last 16384.
    std::int64_t from = std::max<std::int64_t>(0, size_ - kTailBytes);
    if (auto buf = os::readFrom(path_, from)) {
      // The file may have grown since its length was taken, so the limit is applied again.
      if (buf->size() > static_cast<std::size_t>(kTailBytes)) buf->resize(static_cast<std::size_t>(kTailBytes));
      lines_ = splitLines(*buf);
      // The first line of a cut tail is a part of a line.
      if (from > 0 && !lines_.empty()) lines_.erase(lines_.begin());
    }
  }
  std::size_t skip = lines_.size() > count ? lines_.size() - count : 0;
  return std::vector<std::string>(lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end());
}

void TraceRing::add(const std::string& line) {
  lines_.push_back(line);
  ++added_;
  while (lines_.size() > kLines) lines_.pop_front();
}

std::vector<std::string> TraceRing::newest(std::size_t count) const {
  std::size_t skip = lines_.size() > count ? lines_.size() - count : 0;
  return std::vector<std::string>(lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end());
}

std::vector<std::string> paneRows(const std::vector<PaneSection>& sections, int width, int height, std::size_t back) {
  std::vector<std::string> rows;
  const int count = static_cast<int>(sections.size());
  if (count == 0 || height < 2 * count || width < 8) return rows;
  // Each section has one title row and the rest is shared: height 10 with 3 sections leaves 7
  // rows, given out as 2, 2 and 3.
  int left = height - count;
  for (int s = 0; s < count; ++s) {
    const PaneSection& section = sections[static_cast<std::size_t>(s)];
    // The last sections take the rows that do not share out evenly.
    int room = left / (count - s);
    left -= room;
    auto n = static_cast<std::size_t>(room);
    const auto& lines = section.lines;
    std::size_t shownBack = lines.size() > n ? std::min(back, lines.size() - n) : 0;
    std::size_t end = lines.size() - shownBack;
    std::size_t begin = end > n ? end - n : 0;
    std::string title = lines.empty()   ? section.what + " (" + section.none + ")"
                        : shownBack > 0 ? section.what + ", scrolled back " + std::to_string(shownBack) + " (PgDn: newer)"
                                        : section.what + ", newest last";
    rows.push_back(fitted("-- " + title + " " + std::string(static_cast<std::size_t>(width), '-'), width));
    int shown = 0;
    for (std::size_t i = begin; i < end; ++i, ++shown) rows.push_back(" " + fitted(lines[i], width - 1));
    // Empty rows fill a short section, so the pane has exactly height rows and whatever is drawn
    // below does not move.
    for (; shown < room; ++shown) rows.emplace_back();
  }
  return rows;
}

}  // namespace kw::live
