// HttpName.h - names of the form http://user:password@host:port/path?query and https://... (RFC 3986), which
// the library's remote source reads, and keeping their passwords out of sight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxcio::tool {

struct HttpName {
    std::string url;   // as it was given: so it goes to the library
    std::string shown; // for people and lists: without the password
    std::string place; // host, port and path as they stand in both
    std::string host;  // of IPv6 without its brackets
    std::uint16_t port = 80;
    std::string ownName; // the last part of the path, decoded; empty where that ends in '/', or there is none
    std::string password; // as it was written, and
    std::string decoded;  // as it goes to the server; both empty without one
};

// "http://" or "https://" in any case.
bool IsHttpName(std::string_view text);

// What the library takes for a URL: all that begins with "http", in any case.
bool IsTakenForUrl(std::string_view text);
// What to do about a name that begins so and is none.
std::string NoUrlWords(std::string_view text);

// Nothing with a reason, which never shows the text's password, where the text makes no sense: no host, a
// port that is none, a line end or a zero byte.
std::optional<HttpName> ParseHttpName(std::string_view text, std::string& reason);

// Where the password of the first http name in `text` from `start` on stands: from, end. Equal where that
// name has none; npos where there is no name. Of one that makes no sense, all that could be a password.
struct HiddenRange {
    std::size_t from = std::string_view::npos;
    std::size_t end = 0;
};
HiddenRange HttpPasswordIn(std::string_view text, std::size_t start);

} // namespace vxcio::tool
