// The floor of the parser benchmark: reads every file of a folder and parses
// it with expat, namespaces on, and does nothing else. The parser service
// cannot convert a folder faster than this.
//
// Usage: expat_floor FOLDER

#include <dirent.h>
#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct DirClose {
  void operator()(DIR* dir) const { closedir(dir); }
};

// One parser for all files, reset in between: the cheapest way expat offers.
bool parseFile(XML_Parser parser, const std::string& path) {
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file || XML_ParserReset(parser, nullptr) == XML_FALSE) return false;
  constexpr int kChunk = 1 << 16;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, kChunk);
    if (buffer == nullptr) return false;
    const std::size_t count = std::fread(buffer, 1, kChunk, file.get());
    const bool final = count == 0;
    if (XML_ParseBuffer(parser, static_cast<int>(count), final ? 1 : 0) != XML_STATUS_OK) {
      return false;
    }
    if (final) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
  if (!dir) {
    std::perror(folder.c_str());
    return 2;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(
      XML_ParserCreateNS(nullptr, '\x01'));
  int failures = 0;
  for (const std::string& name : names) {
    if (!parseFile(parser.get(), folder + "/" + name)) ++failures;
  }
  std::printf("%zu files parsed, %d failed\n", names.size(), failures);
  return failures == 0 ? 0 : 1;
}
