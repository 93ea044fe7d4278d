// OddHttpServer.h - an HTTP server of a test's own that answers as the test likes, also as no server should.
//
//   OddHttpServer server([&](const OddRequest& request, OddReply& reply) {
//       if (request.number == 1) {
//           reply.Send("HTTP/1.1 206 Partial");
//           reply.Hang();
//       } else {
//           file.Answer(request, reply);
//       }
//   });
//   ... http://127.0.0.1:<server.Port()>/ ...
//   EXPECT_THAT(server.Ranges(), ElementsAre("0-65535", "100000-165535"));
#pragma once

#include "frame/Types.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxcio::test {

struct OddRequest {
    int number = 0;                             // of all requests to this server, from 0
    int connection = 0;                         // from 0
    std::string line;                           // "GET /clip.mxf HTTP/1.1"
    std::map<std::string, std::string> headers; // names in small letters

    std::string Target() const; // "/clip.mxf"
    // Empty where there is none.
    std::string Header(const std::string& name) const;
    // The first and the last byte that are asked for; the last is missing in "5-".
    std::optional<std::pair<uint64, std::optional<uint64>>> Range() const;
};

// What answers one request. Used on the thread of its connection, within the script alone.
class OddReply {
public:
    virtual ~OddReply() = default;

    // False when the client has gone.
    virtual bool Send(std::string_view bytes) = 0;
    // Nothing more is sent until the client goes, or the server ends.
    virtual void Hang() = 0;
    // The connection ends with this answer: by an end of data, or by a reset.
    virtual void Close() = 0;
    virtual void Reset() = 0;
    // Goes on when the time has passed; false when the client has gone before.
    virtual bool Pause(int milliseconds) = 0;
};

// A file as a server should show it: parts of it by 206, 416 behind its end, no body for what has none.
struct OddFile {
    std::string bytes = {};
    std::string tag = {};  // ETag, with its quotes
    std::string date = {}; // Last-Modified
    bool givesRanges = true;
    bool tellsSize = true; // else the end of the connection is that of the whole file
    // So many bytes are all there is: of what lies behind them nothing is sent, and the connection ends.
    std::size_t most = std::numeric_limits<std::size_t>::max();

    void Answer(const OddRequest& request, OddReply& reply) const;
    // The head of the right answer, with this status, as the start of an odd one.
    std::string Head(int status, uint64 length, const std::string& more = {}) const;
};

// Runs from its construction to its destruction, on the loopback interface. The script may be called on
// several threads at once, one for each connection. Any thread may call the functions.
class OddHttpServer {
public:
    using Script = std::function<void(const OddRequest&, OddReply&)>;

    // Throws std::runtime_error where there is no socket.
    explicit OddHttpServer(Script script);
    ~OddHttpServer();
    OddHttpServer(const OddHttpServer&) = delete;
    OddHttpServer& operator=(const OddHttpServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:41234/clip.mxf"
    std::wstring Url(const std::wstring& path = L"/clip.mxf") const;
    // "http://user:password@127.0.0.1:41234/clip.mxf"; `user` with its password as it is, or empty.
    std::string Address(const std::string& path, const std::string& user = {}) const;

    int Connections() const;
    std::vector<OddRequest> Requests() const;
    // Of each request what stands behind "bytes="; empty where it asks for no range.
    std::vector<std::string> Ranges() const;
    // Waits until so many requests have come. False when they did not (Bounded.h).
    [[nodiscard]] bool WaitForRequests(std::size_t count) const;
    // Waits until the client has closed so many connections.
    [[nodiscard]] bool WaitForClosed(int count) const;

private:
    class State;
    std::unique_ptr<State> m_state;
};

// Serves files by their targets, "/clip.mxf", and 404 for all others. What `odd` answers itself, of which it
// says true, goes before them.
OddHttpServer::Script ServeFiles(std::map<std::string, OddFile> files,
                                 std::function<bool(const OddRequest&, OddReply&)> odd = nullptr);

} // namespace vxcio::test
