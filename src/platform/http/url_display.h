#pragma once

// URLs as diagnostics and the support trace show them. User-info, query and
// fragment may hold passwords and access tokens, so they are never shown.

#include <string>
#include <vector>

namespace accbridge::platform {

// scheme://host[:port]/path of `url`. Text that does not parse as a URL is
// cut down to what cannot be a secret: the scheme and the part after the
// last "@" up to the first "/", "?", "#" or space.
std::string displayUrl(const std::string& url);

// `text` with every secret of `url` (the raw URL itself, its user-info, user
// name, password, query and fragment) replaced by "***", for texts written by
// a library that may quote what it was given.
std::string withoutSecretsOf(std::string text, const std::string& url);

// `text` with each of `secrets` replaced by "***"; ones shorter than four
// characters are left alone.
std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace accbridge::platform
