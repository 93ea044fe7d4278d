// FtpName.h - names of the form ftp://user:password@host:port/path (RFC 1738), and keeping their passwords
// out of sight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vxcio::tool {

// All parts are decoded: bytes, as they go to the server.
struct FtpName {
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;
    std::uint16_t port = 21;
    std::string path; // counts from the folder in which a session begins, unless it starts with '/'

    // For people and lists: without the password, and a name again for ParseFtpName.
    std::string Shown() const;
    // The last part of the path; empty where that ends in '/', or has none.
    std::string OwnName() const;
    // The folder in which it lies; empty for that in which a session begins.
    std::string FolderPath() const;
    // Another path of the same server.
    FtpName At(std::string otherPath) const;
    // That of an entry of this folder.
    FtpName Inside(const std::string& entry) const;

    bool IsSameServer(const FtpName& other) const;
};

// "ftp:" in any case, and the kinds that are not spoken here: ftps, ftpes and sftp.
bool IsFtpName(std::string_view text);

// Nothing with a reason, which never shows the text's password, where the text makes no sense: no host, a
// port that is none, a '%' without two digits behind it, a line end or a zero byte in any part, a kind of
// transfer (";type=") other than "i", or a protocol that is not spoken.
std::optional<FtpName> ParseFtpName(std::string_view text, std::string& reason);

// The text with what may be the password of an FTP name or an http name in it replaced by "...".
std::string WithoutPasswords(std::string_view text);

// Overwrites such a password where it stands; it keeps its length.
void WipePassword(char* text);

} // namespace vxcio::tool
