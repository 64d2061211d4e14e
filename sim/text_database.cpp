/*
 * Keeps the texts in one map per language, so a lookup goes first to the language and then to the
 * key.
 */
#include "sim/text_database.h"

namespace kw {

void TextDatabase::set(std::int32_t language, const String& key, const String& text) {
  texts_[language][key] = text;
}

const String* TextDatabase::find(std::int32_t language, const String& key) const {
  auto lang = texts_.find(language);
  if (lang == texts_.end()) return nullptr;
  auto it = lang->second.find(key);
  // The pointer refers into the map, so a later set of the same key changes the text it shows.
  return it == lang->second.end() ? nullptr : &it->second;
}

std::vector<std::int32_t> TextDatabase::languages() const {
  std::vector<std::int32_t> out;
  for (const auto& [language, texts] : texts_)
    if (!texts.empty()) out.push_back(language);
  return out;
}

// A key that has a text in two languages counts twice.
std::size_t TextDatabase::size() const {
  std::size_t n = 0;
  for (const auto& entry : texts_) n += entry.second.size();
  return n;
}

void TextDatabase::merge(const TextDatabase& other) {
  for (const auto& [language, texts] : other.texts_)
    for (const auto& [key, text] : texts) set(language, key, text);
}

}  // namespace kw
