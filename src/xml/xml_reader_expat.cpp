// The XML reader on expat. Expat reads only the bytes it is given: it loads no
// external DTD and no external entity unless a handler fetches them, and no
// handler here does. Its built-in protection against entity amplification
// ("billion laughs") stays at its default limits.

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/system/charset.h"
#include "text/ascii.h"
#include "text/utf8.h"
#include "xml/name_cache.h"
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

unsigned long randomSalt() {
  std::random_device source;
  return (static_cast<unsigned long>(source()) << 31) ^ source();
}

// A single-byte encoding that expat does not know itself (windows-1250,
// ISO-8859-2 and the like) is read through the platform's character sets,
// one byte at a time. Multi-byte encodings other than expat's own are not
// supported and make the document unreadable.
int XMLCALL onUnknownEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
  try {
    // Encoding names are case-insensitive; the character sets know them in
    // lower case.
    const std::string charset = text::lowerAscii(name);
    for (int byte = 0; byte < 256; ++byte) {
      const char single = static_cast<char>(byte);
      const auto decoded = platform::decodeCharset(std::string_view(&single, 1), charset);
      if (!decoded || decoded->empty()) {
        info->map[byte] = -1;
        continue;
      }
      // A single byte must stand for a single character of the BMP.
      const auto sequence = text::decodeUtf8At(*decoded, 0);
      const bool oneCharacter = sequence && sequence->length == decoded->size();
      const int codePoint = oneCharacter && sequence->codePoint <= 0xFFFF
                                ? static_cast<int>(sequence->codePoint)
                                : -1;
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

}  // namespace

// One expat parser, reset between documents, and the builder of the current
// document.
class Reader::Session {
 public:
  Session() : parser_(XML_ParserCreateNS(nullptr, kSeparator)), names_(builder_, kSeparator) {
    if (!parser_) throw std::bad_alloc();
  }

  // Makes the parser and the builder ready for the next document. Expat's
  // reset keeps its buffers but forgets every handler and setting.
  void begin() {
    XML_Parser parser = parser_.get();
    if (used_ && XML_ParserReset(parser, nullptr) == XML_FALSE) throw std::bad_alloc();
    used_ = true;
    builder_.reset();
    // The cache outlives documents as the builder's names do.
    names_.keepInStepWithBuilder();
    failure_ = nullptr;
    refusal_.clear();
    // One salt per document, derived from one random value per reader: as
    // unpredictable to a document as expat's own, without asking the system
    // for randomness at every reset.
    XML_SetHashSalt(parser, salt_ + ++documents_ * 0x9E3779B97F4A7C15ULL);
    XML_SetUserData(parser, this);
    // Names come with the prefix the document wrote them with, which the
    // checks show in the places they report.
    XML_SetReturnNSTriplet(parser, XML_TRUE);
    XML_SetElementHandler(parser, &Session::onStart, &Session::onEnd);
    XML_SetCharacterDataHandler(parser, &Session::onCharacters);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, &Session::onExternalEntity);
    XML_SetSkippedEntityHandler(parser, &Session::onSkippedEntity);
    XML_SetUnknownEncodingHandler(parser, &onUnknownEncoding, nullptr);
  }

  void readFile(const std::filesystem::path& path) {
    const std::string pathText = platform::pathToUtf8(path);
    platform::FileStream file;
    try {
      file = platform::openFile(path, platform::FileAccess::read);
    } catch (const platform::FileOpenError& error) {
      if (error.cause() == platform::FileOpenError::Cause::missing)
        throw FileNotFound(error.what());
      throw ReadError(error.what());
    }
    // Unbuffered: every read goes straight into expat's buffer, and stdio
    // neither asks the file's size nor reads ahead.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    begin();
    // Read straight into expat's own buffer, saving a copy per chunk.
    for (;;) {
      void* buffer = XML_GetBuffer(parser_.get(), kChunkSize);
      if (buffer == nullptr) throw std::bad_alloc();
      errno = 0;
      const std::size_t count = std::fread(buffer, 1, kChunkSize, file.get());
      if (count < static_cast<std::size_t>(kChunkSize) && std::ferror(file.get()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        throw ReadError("cannot read '" + pathText + "': " + std::strerror(error));
      }
      // A short read at the end of the file is the last one.
      const bool final = count == 0 || std::feof(file.get()) != 0;
      parseBuffer(static_cast<int>(count), final);
      if (final) return;
    }
  }

  void parseText(std::string_view bytes) {
    begin();
    for (;;) {
      const std::size_t length = std::min<std::size_t>(bytes.size(), kChunkSize);
      void* buffer = XML_GetBuffer(parser_.get(), kChunkSize);
      if (buffer == nullptr) throw std::bad_alloc();
      std::memcpy(buffer, bytes.data(), length);
      bytes.remove_prefix(length);
      parseBuffer(static_cast<int>(length), length == 0);
      if (length == 0) return;
    }
  }

  const Document& document() const { return builder_.document(); }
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
    auto* self = static_cast<Session*>(data);
    self->guarded([&] {
      const QualifiedName element = self->names_.resolve(name);
      self->builder_.startElement(element.namespaceId, element.localNameId, element.prefixId);
      for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
        const QualifiedName attribute = self->names_.resolve(pair[0]);
        self->builder_.addAttribute(attribute.namespaceId, attribute.localNameId, pair[1]);
      }
    });
  }

  static void XMLCALL onEnd(void* data, const XML_Char* /*name*/) {
    auto* self = static_cast<Session*>(data);
    self->guarded([&] { self->builder_.endElement(); });
  }

  static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<Session*>(data);
    self->guarded([&] {
      self->builder_.characters(std::string_view(text, static_cast<std::size_t>(length)));
    });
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
    auto* self = static_cast<Session*>(data);
    if (parameterEntity != 0) return;  // never expanded, changes no text
    if (self->refusal_.empty()) {
      self->refusal_ =
          std::string("reference to entity '") + name + "', which is not declared in the document";
    }
    XML_StopParser(self->parser_.get(), XML_FALSE);
  }

  ParserHandle parser_;
  DocumentBuilder builder_;
  NameCache names_;
  bool used_ = false;
  unsigned long salt_ = randomSalt();
  unsigned long documents_ = 0;
  std::exception_ptr failure_;
  std::string refusal_;
};

Reader::Reader() : session_(std::make_unique<Session>()) {}
Reader::~Reader() = default;

const Document& Reader::readFile(const std::filesystem::path& path) {
  session_->readFile(path);
  return session_->document();
}

const Document& Reader::parseText(std::string_view bytes) {
  session_->parseText(bytes);
  return session_->document();
}

Document readFile(const std::filesystem::path& path) {
  Reader::Session session;
  session.readFile(path);
  return session.finish();
}

Document parseText(std::string_view bytes) {
  Reader::Session session;
  session.parseText(bytes);
  return session.finish();
}

}  // namespace accbridge::xml
