#pragma once
// The bytes a terminal sends for keys, cut into whole keys: a printable
// character, a control character, or an escape sequence (function, arrow
// and navigation keys) that is read whole so that its digits never count
// as typed digits.
#include <string>
#include <string_view>
#include <vector>

namespace kw::keys {

enum class Kind {
  Char,       // text: one character (UTF-8 bytes)
  Control,    // code: a control character (Enter 13, Backspace 127 or 8, Ctrl-C 3, Ctrl-Z 26, Tab 9, ...)
  Escape,     // Esc alone
  Sequence,   // text: the whole sequence, ESC included
};

struct Key {
  Kind kind = Kind::Char;
  std::string text;
  int code = 0;
  bool operator==(const Key&) const = default;
};

// The sequences the console binds; all others are ignored by it.
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";
// Home and End come in three forms, depending on the terminal.
bool isHome(std::string_view sequence);
bool isEnd(std::string_view sequence);

class Decoder {
 public:
  // Cuts the bytes into keys; an unfinished sequence or character waits for the next bytes.
  std::vector<Key> feed(std::string_view bytes);
  // No more bytes came for a while: what waits is given out (a lone ESC is Esc).
  std::vector<Key> flush();
  bool waiting() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace kw::keys
