// Removing what could carry a secret from a value a reader reports: one rule for addresses and image references.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::base {

// The address without user information, query, fragment or ";" parameters: "https://u:p@host/r?t=1#f" ->
// "https://host/r", "docker://host/i:1;token=t" -> "docker://host/i:1", "git@host:o/r.git" -> "host:o/r.git".
// A "?", "#" or ";" inside a template expression ("${VAR:?unset}", "{{ x }}", "$[[ inputs.x ]]") is no
// delimiter. Surrounding ASCII white space is trimmed; other text stays as it is.
std::string StripCredentials(std::string_view address);

// Any value a reader reports (an image, a source, a module or chart address, a build context), as it may be
// shown, whether it has a scheme or not. Surrounding ASCII white space is trimmed, then:
//  - a URL ("scheme://...", a forced getter "git::...") or the scp-like "user@host:path" loses its user
//    information, query, fragment and ";" parameters (StripCredentials);
//  - any other value loses its query, fragment and ";" parameters ("registry.example.com/a:1?token=t",
//    "registry.example.com/h;token=t" -> "registry.example.com/h"), as StripCredentials cuts them;
//  - an image reference keeps a trailing digest "@algorithm:hex" (any length) and its name part is read alone;
//  - a "user[:password]@" prefix before a registry host ("u:p@registry.example.com/app", "bot@host:5000/app")
//    goes: the text before the "@" holds no "/", and the text after it holds a "/" whose first element is a
//    host (it holds a "." or a port, or is "localhost"), or the prefix holds the ":" of a password ("u:p@x");
//  - anything else ("nginx@latest", "app@dev", "./web", "acme/api:2") is kept as written.
std::string WithoutCredentials(std::string_view value);

// A name a provider reports for a code symbol, whose "?", "#" and ";" are its language's own ("M(int?)",
// "Outer#inner"): a URL loses its credentials as StripCredentials removes them; any other name loses only a
// "user[:password]@" prefix as WithoutCredentials removes it ("user:pass@x" -> "x"). Surrounding ASCII white
// space is trimmed.
std::string NameWithoutCredentials(std::string_view name);

}  // namespace tovrik::base
