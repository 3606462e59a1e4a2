#pragma once

// Reading XML documents with namespaces into the light element tree.
//
// The reader treats every document as untrusted: it never loads anything from
// outside the document (no external DTD, no external entity, no network), and
// entity expansion is bounded. Internal entities and character references are
// resolved. A document that refers to an entity whose value it does not itself
// declare is refused instead of being read with text silently missing.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "xml/xml_document.h"

namespace accbridge::xml {

// Any failure to read a document. The message describes the cause.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nothing exists at the path (or a folder on the way is missing).
class FileNotFound : public ReadError {
 public:
  using ReadError::ReadError;
};

// The content is not a well-formed XML document (an empty file included), or
// one that the reader refuses to read (external entities, runaway expansion).
class NotWellFormed : public ReadError {
 public:
  using ReadError::ReadError;
};

// Reads documents one after another. The parser and the storage of the
// previous document are reused, so that a run over many files neither
// allocates nor returns memory for each of them. A document read stays valid
// until the next read. The character encoding is the document's own: its
// declaration or byte-order mark, UTF-8 by default.
class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  const Document& readFile(const std::filesystem::path& path);
  const Document& parseText(std::string_view bytes);

 private:
  class Session;
  friend Document readFile(const std::filesystem::path& path);
  friend Document parseText(std::string_view bytes);
  std::unique_ptr<Session> session_;
};

// One document, read by a reader of its own.
Document readFile(const std::filesystem::path& path);
Document parseText(std::string_view bytes);

}  // namespace accbridge::xml
