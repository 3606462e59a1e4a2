// The XML reader on expat. Expat reads only the bytes it is given: it loads no
// external DTD and no external entity unless a handler fetches them, and no
// handler here does. Its built-in protection against entity amplification
// ("billion laughs") stays at its default limits.

#include <expat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/charset.h"
#include "platform/files.h"
#include "xml/xml_reader.h"

static_assert(sizeof(XML_Char) == 1, "the reader expects expat built for UTF-8");

namespace accbridge::xml {

namespace {

// Separates namespace name and local name in the names expat reports. A
// control character cannot occur in a namespace name (not even as a character
// reference), so the split is never ambiguous.
constexpr char kSeparator = '\x01';
constexpr int kChunkSize = 1 << 16;

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::pair<std::string_view, std::string_view> splitName(const XML_Char* name) {
  const std::string_view whole(name);
  const auto separator = whole.find(kSeparator);
  if (separator == std::string_view::npos) return {std::string_view(), whole};
  return {whole.substr(0, separator), whole.substr(separator + 1)};
}

// A single-byte encoding that expat does not know itself (windows-1250,
// ISO-8859-2 and the like) is read through the platform's character sets,
// one byte at a time. Multi-byte encodings other than expat's own are not
// supported and make the document unreadable.
int XMLCALL onUnknownEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
  try {
    for (int byte = 0; byte < 256; ++byte) {
      const char single = static_cast<char>(byte);
      const auto decoded = platform::decodeCharset(std::string_view(&single, 1), name);
      if (!decoded || decoded->empty()) {
        info->map[byte] = -1;
        continue;
      }
      // One UTF-8 sequence of one code point, decoded by hand.
      const auto* bytes = reinterpret_cast<const unsigned char*>(decoded->data());
      const std::size_t length = decoded->size();
      int codePoint = -1;
      if (length == 1 && bytes[0] < 0x80) {
        codePoint = bytes[0];
      } else if (length == 2 && (bytes[0] & 0xE0) == 0xC0) {
        codePoint = ((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
      } else if (length == 3 && (bytes[0] & 0xF0) == 0xE0) {
        codePoint = ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
      }
      info->map[byte] = codePoint;
    }
    // Expat insists that the ASCII characters of XML markup are themselves.
    for (int byte = 0; byte < 0x80; ++byte) {
      if (info->map[byte] != byte) return XML_STATUS_ERROR;
    }
  } catch (const std::exception&) {
    return XML_STATUS_ERROR;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

class ExpatReader {
 public:
  ExpatReader() : parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    if (!parser_) throw std::bad_alloc();
    XML_Parser parser = parser_.get();
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &ExpatReader::onStart, &ExpatReader::onEnd);
    XML_SetCharacterDataHandler(parser, &ExpatReader::onCharacters);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, &ExpatReader::onExternalEntity);
    XML_SetSkippedEntityHandler(parser, &ExpatReader::onSkippedEntity);
    XML_SetUnknownEncodingHandler(parser, &onUnknownEncoding, nullptr);
  }

  // Feeds one piece (the last one with final set). Throws on the first error.
  void feed(const char* bytes, int length, bool final) {
    void* buffer = XML_GetBuffer(parser_.get(), length > 0 ? length : 1);
    if (buffer == nullptr) throw std::bad_alloc();
    if (length > 0) std::memcpy(buffer, bytes, static_cast<std::size_t>(length));
    parseBuffer(length, final);
  }

  // Reads straight into expat's own buffer, saving a copy per chunk.
  void feedFrom(std::FILE* file, const std::string& pathText) {
    for (;;) {
      void* buffer = XML_GetBuffer(parser_.get(), kChunkSize);
      if (buffer == nullptr) throw std::bad_alloc();
      errno = 0;
      const std::size_t count = std::fread(buffer, 1, kChunkSize, file);
      if (count < static_cast<std::size_t>(kChunkSize) && std::ferror(file) != 0) {
        const int error = errno != 0 ? errno : EIO;
        throw ReadError("cannot read '" + pathText + "': " + std::strerror(error));
      }
      const bool final = count == 0;
      parseBuffer(static_cast<int>(count), final);
      if (final) return;
    }
  }

  Document finish() { return builder_.finish(); }

 private:
  void parseBuffer(int length, bool final) {
    if (XML_ParseBuffer(parser_.get(), length, final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) {
      return;
    }
    if (failure_) std::rethrow_exception(failure_);
    const XML_Error code = XML_GetErrorCode(parser_.get());
    std::string message = refusal_.empty() ? XML_ErrorString(code) : refusal_;
    message += " (line " + std::to_string(XML_GetErrorLineNumber(parser_.get())) + ", column " +
               std::to_string(XML_GetErrorColumnNumber(parser_.get()) + 1) + ")";
    throw NotWellFormed(message);
  }

  // Expat is C: nothing may be thrown through it. A failure in a handler stops
  // the parser and is rethrown once XML_ParseBuffer has returned.
  template <typename Action>
  void guarded(Action action) {
    if (failure_) return;
    try {
      action();
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_.get(), XML_FALSE);
    }
  }

  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatReader*>(data);
    self->guarded([&] {
      const auto [namespaceName, localName] = splitName(name);
      self->builder_.startElement(namespaceName, localName);
      for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
        const auto [attributeNamespace, attributeName] = splitName(pair[0]);
        self->builder_.addAttribute(attributeNamespace, attributeName, pair[1]);
      }
    });
  }

  static void XMLCALL onEnd(void* data, const XML_Char* /*name*/) {
    auto* self = static_cast<ExpatReader*>(data);
    self->guarded([&] { self->builder_.endElement(); });
  }

  static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<ExpatReader*>(data);
    self->guarded(
        [&] { self->builder_.characters(std::string_view(text, static_cast<std::size_t>(length))); });
  }

  // Returning an error makes expat fail the document with its own message.
  static int XMLCALL onExternalEntity(XML_Parser /*parser*/, const XML_Char* /*context*/,
                                      const XML_Char* /*base*/, const XML_Char* /*systemId*/,
                                      const XML_Char* /*publicId*/) {
    return XML_STATUS_ERROR;
  }

  // An entity whose declaration expat has not read (it would stand in an
  // external DTD): its text cannot be known, so the document is refused.
  static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int parameterEntity) {
    auto* self = static_cast<ExpatReader*>(data);
    if (parameterEntity != 0) return;  // never expanded, changes no text
    if (self->refusal_.empty()) {
      self->refusal_ = std::string("reference to entity '") + name +
                       "', which is not declared in the document";
    }
    XML_StopParser(self->parser_.get(), XML_FALSE);
  }

  ParserHandle parser_;
  DocumentBuilder builder_;
  std::exception_ptr failure_;
  std::string refusal_;
};

}  // namespace

Document readFile(const std::filesystem::path& path) {
  const std::string pathText = platform::pathToUtf8(path);
  errno = 0;
  const std::unique_ptr<std::FILE, FileClose> file(platform::openForReading(path));
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    const std::string message = "cannot open '" + pathText + "': " + std::strerror(error);
    if (error == ENOENT || error == ENOTDIR) throw FileNotFound(message);
    throw ReadError(message);
  }
  ExpatReader reader;
  reader.feedFrom(file.get(), pathText);
  return reader.finish();
}

Document parseText(std::string_view bytes) {
  ExpatReader reader;
  while (bytes.size() > static_cast<std::size_t>(kChunkSize)) {
    reader.feed(bytes.data(), kChunkSize, false);
    bytes.remove_prefix(kChunkSize);
  }
  reader.feed(bytes.data(), static_cast<int>(bytes.size()), true);
  return reader.finish();
}

}  // namespace accbridge::xml
