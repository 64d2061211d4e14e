#include "host/keys.h"

#include "outside/text.h"

namespace kw::keys {

namespace {

// A sequence longer than this is no key: its bytes are dropped, so a stray
// ESC cannot swallow the input that follows for good.
constexpr std::size_t kLongestSequence = 32;

enum class Cut { Done, NeedMore };

// The length of the escape sequence at the start of s (s[0] is ESC), or NeedMore.
Cut sequenceLength(std::string_view s, std::size_t& length) {
  if (s.size() < 2) return Cut::NeedMore;
  char second = s[1];
  if (second == '[') {
    // CSI: parameter and intermediate bytes, then one final byte from @ to ~.
    for (std::size_t i = 2; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7E) {
        length = i + 1;
        return Cut::Done;
      }
      if (c < 0x20 || c > 0x3F) {
        // Not a CSI byte: the sequence ends before it.
        length = i;
        return Cut::Done;
      }
    }
    return Cut::NeedMore;
  }
  if (second == 'O') {
    // SS3: F1 to F4 and the keypad, one final byte.
    if (s.size() < 3) return Cut::NeedMore;
    length = 3;
    return Cut::Done;
  }
  // ESC and one character: Alt with that key.
  length = 2;
  return Cut::Done;
}

}  // namespace

bool isHome(std::string_view s) { return s == "\x1b[H" || s == "\x1b[1~" || s == "\x1bOH" || s == "\x1b[7~"; }
bool isEnd(std::string_view s) { return s == "\x1b[F" || s == "\x1b[4~" || s == "\x1bOF" || s == "\x1b[8~"; }

std::vector<Key> Decoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<Key> keys;
  std::size_t at = 0;
  while (at < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(at);
    unsigned char c = static_cast<unsigned char>(rest[0]);
    if (c == 0x1b) {
      std::size_t length = 0;
      if (sequenceLength(rest, length) == Cut::NeedMore) {
        if (rest.size() > kLongestSequence) {
          at = pending_.size();
          break;
        }
        break;
      }
      keys.push_back(Key{Kind::Sequence, std::string(rest.substr(0, length)), 0});
      at += length;
    } else if (c < 0x20 || c == 0x7F) {
      keys.push_back(Key{Kind::Control, {}, c});
      ++at;
    } else {
      Utf8Char ch = decodeUtf8(rest);
      if (ch.truncated) break;
      // A broken sequence is one replacement character, so that the line
      // being typed stays UTF-8 and the byte after it is a key of its own.
      std::string text;
      if (ch.wellFormed) text = rest.substr(0, ch.length);
      else appendUtf8(ch.code, text);
      keys.push_back(Key{Kind::Char, std::move(text), 0});
      at += ch.length;
    }
  }
  pending_.erase(0, at);
  return keys;
}

std::vector<Key> Decoder::flush() {
  std::vector<Key> keys;
  if (pending_ == "\x1b")
    keys.push_back(Key{Kind::Escape, {}, 0x1b});
  else if (!pending_.empty() && pending_[0] == 0x1b)
    keys.push_back(Key{Kind::Sequence, pending_, 0});
  // An unfinished character is dropped: it can no longer be completed.
  pending_.clear();
  return keys;
}

}  // namespace kw::keys
