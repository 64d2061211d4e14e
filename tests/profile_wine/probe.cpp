// Asks the platform's own private-profile functions the questions of a
// query file and writes the answers, one line per query. Built for Windows;
// run under Wine by the comparison test.
//
// Query lines, fields separated by one blank, texts as hex bytes ("-" is the
// empty text):
//   I <file> <section> <key> <default>       GetPrivateProfileIntA
//   S <file> <section> <key> <default> <size> GetPrivateProfileStringA
//   W <file> <section> <key> <value>          WritePrivateProfileStringA
// Answer lines: "I <unsigned result>", "S <length> <hex of the copied text>",
// "W <result>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string unhex(const char* field) {
  std::string out;
  if (std::strcmp(field, "-") == 0) return out;
  for (const char* p = field; p[0] && p[1]; p += 2) {
    char pair[3] = {p[0], p[1], 0};
    out.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
  }
  return out;
}

std::string hex(const char* bytes, unsigned long length) {
  static const char digits[] = "0123456789abcdef";
  if (length == 0) return "-";
  std::string out;
  for (unsigned long i = 0; i < length; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    if (end > pos) out.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: probe <query file> <answer file>\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  FILE* out = std::fopen(argv[2], "wb");
  if (!in || !out) {
    std::fprintf(stderr, "probe: cannot open the query or answer file\n");
    return 2;
  }
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, in)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    auto w = words(line);
    if (w.empty()) continue;
    if (w[0] == "I" && w.size() == 5) {
      UINT r = GetPrivateProfileIntA(unhex(w[2].c_str()).c_str(), unhex(w[3].c_str()).c_str(),
                                     std::atoi(w[4].c_str()), unhex(w[1].c_str()).c_str());
      std::fprintf(out, "I %u\n", r);
    } else if (w[0] == "S" && w.size() == 6) {
      DWORD size = std::strtoul(w[5].c_str(), nullptr, 10);
      std::vector<char> text(size + 16, '\x7f');
      DWORD n = GetPrivateProfileStringA(unhex(w[2].c_str()).c_str(), unhex(w[3].c_str()).c_str(),
                                         unhex(w[4].c_str()).c_str(), text.data(), size,
                                         unhex(w[1].c_str()).c_str());
      std::fprintf(out, "S %lu %s\n", static_cast<unsigned long>(n), hex(text.data(), n).c_str());
    } else if (w[0] == "W" && w.size() == 5) {
      BOOL r = WritePrivateProfileStringA(unhex(w[2].c_str()).c_str(), unhex(w[3].c_str()).c_str(),
                                          unhex(w[4].c_str()).c_str(), unhex(w[1].c_str()).c_str());
      std::fprintf(out, "W %d\n", r ? 1 : 0);
    } else {
      std::fprintf(out, "? bad query\n");
    }
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}
