/*
 * Builds a PNG in memory and writes it to disk. encodePng puts a filter byte before each row,
 * wraps the rows in a zlib stream of stored blocks and places that in a single IDAT chunk, with
 * crc32 closing every chunk. The file therefore comes out slightly larger than the raw pixels.
 */
#pragma once
// A PNG file from 24-bit pixels, with stored (uncompressed) deflate blocks:
// enough for a screenshot, no library needed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kwtest {

inline std::uint32_t crc32(const unsigned char* data, std::size_t length, std::uint32_t crc = 0) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  // Inverting at both ends lets a previous result be passed as crc to continue over further data.
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// rgb: width * height * 3 bytes, rows top to bottom, red first.
inline std::vector<unsigned char> encodePng(int width, int height, const std::vector<unsigned char>& rgb) {
  auto be32 = [](std::vector<unsigned char>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  };
  auto chunk = [&](std::vector<unsigned char>& file, const char* type, const std::vector<unsigned char>& data) {
    // The length counts the data alone, while the CRC also covers the four type letters.
    be32(file, static_cast<std::uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    be32(file, crc32(body.data(), body.size()));
  };

  // Each row: filter byte 0, then the pixels.
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    // rgb must hold at least width * height * 3 bytes; its size is not checked here.
    raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3,
               rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 3);
  }
  // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<unsigned char> z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    // A stored block's length field has 16 bits. 70000 bytes become a block of 65535 with flag 0
    // and one of 4465 with flag 1, the final one.
    std::size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n & 0xFF));
    z.push_back(static_cast<unsigned char>(n >> 8));
    // The length is repeated as its complement, low byte first, unlike the big-endian numbers
    // elsewhere in the file.
    z.push_back(static_cast<unsigned char>(~n & 0xFF));
    z.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half.
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", z);
  chunk(file, "IEND", {});
  return file;
}

inline bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> file = encodePng(width, height, rgb);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace kwtest
