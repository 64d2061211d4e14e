#pragma once
// Text database files of the simulated language kit.
//
// A UTF-8 text file (a byte order mark at its start is skipped), one entry a
// line:
//
//     LANGUAGE KEY = TEXT
//
//     # German
//     1 @Koppelwerk.Status.4 = Keine Verbindung zum Variablenserver
//     # English
//     2 @Koppelwerk.Status.4 = No connection to the variable server
//
// - LANGUAGE is the language number in decimal digits (1 German, 2 English),
//   0 to 2147483647.
// - KEY is the text key: one or more characters other than blank, tab and "=".
// - TEXT is everything after the "=" to the end of the line, blanks and tabs
//   at both ends removed; it may be empty. A backslash starts an escape:
//   "\n" line feed, "\r" carriage return, "\t" tab, "\s" a blank (to keep one
//   at either end), "\\" a backslash; any other escape is an error.
// - Blanks and tabs may stand around each part; LANGUAGE and KEY need at
//   least one between them.
// - Blank lines and lines whose first character other than blank or tab is
//   "#" are ignored; a "#" inside TEXT belongs to the text.
// - Lines end with LF or CR LF.
// - A later entry for the same language and key replaces an earlier one.
//
// A file is at most kTextFileLimit bytes (1 MiB); a larger one, a folder, a
// device or a pipe is refused as a whole.
//
// A malformed line rejects the whole file: nothing of it is loaded, and the
// error gives the line's number (from 1) and the reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/text_database.h"

namespace kw {

inline constexpr std::uint64_t kTextFileLimit = 1024 * 1024;

struct TextFileError {
  // 0: the file as a whole, and the reason names no file: "is a folder".
  std::size_t line = 0;
  std::string reason;
  // "line 3: no \"=\" after the key"
  std::string message() const;
};

// Adds the entries of a file's content to into, or nothing on an error.
std::optional<TextFileError> parseTextDatabase(std::string_view content, TextDatabase& into);
std::optional<TextFileError> loadTextDatabaseFile(const std::string& path, TextDatabase& into);

}  // namespace kw
