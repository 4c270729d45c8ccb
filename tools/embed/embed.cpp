// Turns a binary file, or some byte ranges of it, into a C++ source that defines them as a byte
// array.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: tarn_embed INPUT SYMBOL OUTPUT.cpp [FIRST LENGTH]...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarn_embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
  // The ranges, in order, one after another; none given is the whole file.
  std::vector<unsigned char> bytes = argc == 4 ? file : std::vector<unsigned char>{};
  for (int a = 4; a + 1 < argc; a += 2) {
    const std::size_t first = std::stoul(argv[a]), length = std::stoul(argv[a + 1]);
    if (first > file.size() || length > file.size() - first) {
      std::fprintf(stderr, "tarn_embed: %s holds no bytes %zu to %zu\n", argv[1], first,
                   first + length);
      return 1;
    }
    bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(first),
                 file.begin() + static_cast<std::ptrdiff_t>(first + length));
  }
  std::string text = "#include <cstddef>\nextern const unsigned char " + std::string(argv[2]) +
                     "[];\nextern const std::size_t " + argv[2] +
                     "Size;\nalignas(16) const unsigned char " + argv[2] + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += (i % 24 == 0) ? "\n" : "";
    text += std::to_string(bytes[i]) + ",";
  }
  text += bytes.empty() ? "0};\n" : "\n};\n";
  text += "const std::size_t " + std::string(argv[2]) + "Size = " + std::to_string(bytes.size()) +
          ";\n";
  std::ofstream out(argv[3], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "tarn_embed: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
