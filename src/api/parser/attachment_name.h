#pragma once

// The names embedded files are saved under. The name an invoice gives its
// file is a hint from whoever sent it: only its last component is used, made
// into a name that Windows accepts as an ordinary file of the attachments
// folder (no device, no stream, nothing it would trim or refuse), that fits
// the caller's budget and ends in the extension chosen for the content.

#include <cstddef>
#include <string>
#include <string_view>

namespace accbridge::parser {

// The file name an attachment is saved under, from the document's hint and the
// chosen extension; `position` (1, 2, ...) names an attachment without a usable
// name ("prilog-<position>" + extension); the result is at most `maxUnits`
// UTF-16 code units long (the caller gives at most 255 and at least 16).
std::string attachmentFileName(std::string_view filenameHint, std::string_view extension,
                               std::size_t position, std::size_t maxUnits);

// The n-th (n >= 2) distinct variant of a name: "invoice.pdf" -> "invoice-2.pdf",
// shortened in its stem to stay within maxUnits.
std::string distinctFileName(std::string_view name, unsigned n, std::size_t maxUnits);

// The name with "-<mark>" before its extension, shortened in its stem to stay
// within maxUnits (the mark, of ASCII letters and digits, is kept whole; the
// caller keeps it short enough for the extension to fit too).
std::string markedFileName(std::string_view name, std::string_view mark, std::size_t maxUnits);

// Folds the case of letters as Windows folders compare names (ASCII letters,
// and the Latin, Greek, Cyrillic, Armenian and full-width letters that have a
// one-to-one capital):
// the caller keeps the names it has given in this form to avoid two names that
// differ only in case.
std::string nameKey(std::string_view name);

// How many UTF-16 code units the UTF-8 text needs (an invalid byte counts as
// one, as the replacement it would get).
std::size_t utf16Units(std::string_view utf8);

}  // namespace accbridge::parser
