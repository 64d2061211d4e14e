#pragma once
// The language kit's texts: per language number, the text of each key.
#include <cstdint>
#include <map>
#include <vector>

#include "outside/text.h"

namespace kw {

class TextDatabase {
 public:
  // Replaces an earlier text of the same language and key.
  void set(std::int32_t language, const String& key, const String& text);
  // Null when the language has no text for the key.
  const String* find(std::int32_t language, const String& key) const;
  // The languages that hold at least one text, ascending.
  std::vector<std::int32_t> languages() const;
  std::size_t size() const;
  // Adds every text of other, replacing texts of the same language and key.
  void merge(const TextDatabase& other);

 private:
  std::map<std::int32_t, std::map<String, String>> texts_;
};

}  // namespace kw
