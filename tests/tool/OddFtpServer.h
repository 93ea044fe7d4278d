// OddFtpServer.h - an FTP server of a test's own that keeps its files in memory, and does odd things.
#pragma once

#include "support/Gate.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vxcio::test {

// Listens from construction to destruction; each connection has a thread. Every file lies in its one folder.
// Names are taken as the last part of a path. Gates of a test's outlive it, and are open in its end.
class OddFtpServer {
public:
    static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    struct Ways {
        std::map<std::string, std::string> files = {};
        // What it says to a command (its first word, or the whole line) in place of doing it; an empty text:
        // nothing at all, from then on.
        std::map<std::string, std::string> replies = {};
        // In the same way, to a command that it does.
        std::map<std::string, std::string> answers = {};
        std::string listing = {};     // not empty: every listing, in place of the true one
        bool tellsSizes = true;       // by SIZE; in brackets never
        std::size_t sendsMost = kAll; // of a file, and says 426 then
        std::size_t keepsMost = kAll; // of an upload, and says 226
        std::size_t listsMost = kAll; // of a listing, and then resets the connection
        std::size_t takesMost = kAll; // of an upload, or a little more, and then resets the connection
        bool replaces = true;         // a file by renaming
        // What it sends for a command without a file ("SITE DF", the whole line).
        std::map<std::string, std::string> reports = {};
        bool resetsFiles = false; // in place of an orderly end, where it does not send all of one
        // Not empty: what it says behind what it has sent; "-": nothing at all, from then on.
        std::string lastWord = {};
        // It stands there when the first byte of an upload has come, and when so many of a file are out.
        Gate* beforeUpload = nullptr;
        Gate* withinFile = nullptr;
        std::size_t gateAt = 0;
        // Not empty: the content of every file from the download behind so many on.
        std::string laterContent = {};
        int downloadsBefore = 0;
        std::string listedTime = "Nov 22  2020"; // of every file
        bool appends = true;                     // else APPE replaces a file
        std::string address = "127.0.0.1";
    };

    explicit OddFtpServer(Ways ways);
    ~OddFtpServer();
    OddFtpServer(const OddFtpServer&) = delete;
    OddFtpServer& operator=(const OddFtpServer&) = delete;

    // "ftp://norvex:Ka%3Appe-77@ADDRESS:PORT/file".
    std::string Url(const std::string& file) const;
    // As it may be shown.
    std::string Shown(const std::string& file) const;
    static constexpr const char* kPassword = "Ka:ppe-77";

    std::map<std::string, std::string> Files() const;
    void Change(const std::string& file, const std::string& content);
    // For the sessions that begin from then on.
    void Change(const std::function<void(Ways&)>& change);
    // All lines that came in.
    std::vector<std::string> Commands() const;
    // Waits until this line has come in; false where that takes too long.
    bool WaitFor(const std::string& command) const;

    struct State;

private:
    std::shared_ptr<State> m_pState;
};

} // namespace vxcio::test
