// vxcio with lists that hold files and URLs, of servers that answer as they should and of some that do not.
#include "support/OddHttpServer.h"
#include "support/TempFolder.h"
#include "tool/PlugRun.h"
#include "tool/ToolProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>

using namespace vxcio::test;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr std::size_t kSize = 2'500'003;
constexpr const char* kUser = "norvex:Ka%3Appe-77";
constexpr const char* kAuthority = "Basic bm9ydmV4OkthOnBwZS03Nw=="; // of it

std::string Bytes(std::size_t from, std::size_t count) {
    const std::vector<uint8> pattern = Pattern(from + count, 7);
    return {pattern.begin() + static_cast<std::ptrdiff_t>(from), pattern.end()};
}

std::ptrdiff_t CountOf(const OddHttpServer& server, const std::string& target) {
    const std::vector<OddRequest> requests = server.Requests();
    return std::count_if(requests.begin(), requests.end(),
                         [&](const OddRequest& request) { return request.Target() == target; });
}

// Lets in who knows the password.
bool AskForPassword(const OddRequest& request, OddReply& reply) {
    return request.Header("authorization") != kAuthority &&
           reply.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"odd\"\r\n"
                      "Content-Length: 0\r\n\r\n");
}

class ToolHttpListTest : public testing::Test {
protected:
    // The clip in pieces: files 1 and 4, and what the server has as /2, /3 and /5.
    void SetUp() override {
        m_Folder.Write("1", Bytes(0, 1'000'000));
        m_Folder.Write("4", Bytes(1'700'003, 5));
    }
    static std::map<std::string, OddFile> Served() {
        return {{"/2", {Bytes(1'000'000, 700'003)}},
                {"/3", {""}},
                {"/5", {.bytes = Bytes(1'700'008, kSize - 1'700'008), .givesRanges = false}}};
    }
    static std::vector<std::string> Names(const OddHttpServer& server, const std::string& user = {}) {
        return {"1", server.Address("/2", user), server.Address("/3", user), "4", server.Address("/5", user)};
    }
    void WriteList(const std::vector<std::string>& names) const {
        std::string text;
        for (const std::string& name : names) {
            text += name + "\n";
        }
        m_Folder.Write("list", text);
    }
    Outcome Run(std::vector<std::string> words, const std::vector<std::string>& more = {}) const {
        words.insert(words.end(), more.begin(), more.end());
        return RunTool(words, {.folder = m_Folder.Path().string()});
    }
    std::string Digest(const std::string& content) const {
        return RunProgram({"md5sum", m_Folder.Write("digested", content)}).out.substr(0, 32);
    }

    TempFolder m_Folder;
};

} // namespace

TEST_F(ToolHttpListTest, FilesAndUrlsAreOneStream) {
    const OddHttpServer server(ServeFiles(Served()));
    WriteList(Names(server));
    const std::string whole = Bytes(0, kSize);
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{},
                                               {"--unbuffered"},
                                               {"--pre-read", "64K"},
                                               {"--block", "13K"},
                                               {"--block", "3M", "--unbuffered", "--pre-read", "1M"}}) {
        const Outcome listed = Run({"cat", "@list"}, options);
        EXPECT_EQ(listed.exitCode, 0) << listed.error;
        EXPECT_EQ(listed.error, "");
        EXPECT_TRUE(listed.out == whole) << testing::PrintToString(options);
    }
    const Outcome md5 = Run({"md5", "--pre-read", "1M", "@list"});
    EXPECT_EQ(md5.out, Digest(whole) + "  @list\n") << md5.error;
    std::vector<std::string> joined = {"cat", "--join"};
    EXPECT_TRUE(Run(joined, Names(server)).out == whole);
    const Outcome alone = Run(joined, {server.Address("/2")});
    EXPECT_TRUE(alone.out == Bytes(1'000'000, 700'003)) << alone.error;
}

TEST_F(ToolHttpListTest, PartsBeginAndEndAnywhere) {
    const OddHttpServer server(ServeFiles(Served()));
    WriteList(Names(server));
    for (const auto& [from, count] : {std::pair<std::size_t, std::size_t>{999'990, 20},
                                      {1'000'000, 1},
                                      {1'700'000, 10},
                                      {1'700'008, 3},
                                      {1'200'000, 700'000},
                                      {kSize - 2, 2}}) {
        const Outcome outcome =
            Run({"cat", "--offset", std::to_string(from), "--length", std::to_string(count), "@list"});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
        EXPECT_TRUE(outcome.out == Bytes(from, count)) << from;
    }
}

TEST_F(ToolHttpListTest, TheyAreCopiedAsOneFile) {
    const OddHttpServer server(ServeFiles(Served()));
    std::vector<std::string> words = Names(server);
    words.emplace_back("whole");
    const Outcome outcome = Run({"copy", "--verify", "--join"}, words);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
    EXPECT_EQ(outcome.out, Digest(Bytes(0, kSize)) + "  whole\n");
    EXPECT_TRUE(m_Folder.Read("whole") == Bytes(0, kSize));
}

TEST_F(ToolHttpListTest, InfoTellsOfEachEntry) {
    const OddHttpServer server(ServeFiles(Served()));
    WriteList(Names(server, kUser));
    const nlohmann::json info = nlohmann::json::parse(Run({"info", "--json", "@list"}).out);
    EXPECT_EQ(info[0]["source"], "CDataSourceArray");
    EXPECT_EQ(info[0]["size"], kSize);
    ASSERT_EQ(info[0]["files"].size(), 5u);
    EXPECT_EQ(info[0]["files"][0]["size"], 1'000'000);
    EXPECT_TRUE(info[0]["files"][0].contains("driveType"));
    EXPECT_EQ(info[0]["files"][1]["name"], server.Address("/2", "norvex"));
    EXPECT_EQ(info[0]["files"][1]["size"], 700'003);
    EXPECT_EQ(info[0]["files"][1]["server"]["port"], server.Port());
    EXPECT_FALSE(info[0]["files"][1].contains("driveType"));
    EXPECT_EQ(info[0]["files"][2]["size"], 0);
    const std::string text = Run({"info", "--pre-read", "1M", "@list"}).out;
    EXPECT_THAT(text,
                HasSubstr("file 2  " + server.Address("/2", "norvex") +
                          "\n    size         700,003 bytes (683.6 KiB)\n    server       127.0.0.1, port " +
                          std::to_string(server.Port()) + "\n"));
    EXPECT_THAT(text, HasSubstr("read-ahead   off: URLs know none"));
}

TEST_F(ToolHttpListTest, WhichUrlCannotBeOpenedIsTold) {
    const OddHttpServer server(ServeFiles(Served()));
    WriteList({"1", server.Address("/2"), server.Address("/none"), server.Address("/5")});
    for (const char* const verb : {"cat", "md5", "info"}) {
        const auto before = server.Requests().size();
        const Outcome outcome = Run({verb, "@list"});
        EXPECT_EQ(outcome.exitCode, 1) << verb;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error, HasSubstr("entry 3 of 4, '" + server.Address("/none") +
                                             "': there is no such file (404) (status 0x80000100)\n"));
        EXPECT_EQ(server.Requests().size(), before + 2); // a dead server costs its wait once
    }
    WriteList({server.Address("/2"), "none", server.Address("/5")});
    EXPECT_THAT(Run({"cat", "@list"}).error, HasSubstr("entry 2 of 3, 'none': No such file or directory"));
}

TEST_F(ToolHttpListTest, PasswordsReachTheServerAndNobodyElse) {
    const OddHttpServer server(ServeFiles(Served(), AskForPassword));
    WriteList(Names(server, kUser));
    std::vector<std::string> joined = {"md5", "-v", "--join"};
    const std::vector<std::string> names = Names(server, kUser);
    joined.insert(joined.end(), names.begin(), names.end());
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"md5", "--log", "log", "--log-level", "8", "@list"},
                                               {"md5", "-v", "@list"},
                                               {"info", "@list"},
                                               {"info", "--json", "@list"},
                                               {"copy", "--json", "@list", "copied"},
                                               joined}) {
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exitCode, 0) << testing::PrintToString(words) << outcome.error;
        for (const std::string& said : {outcome.out, outcome.error}) {
            EXPECT_THAT(said, Not(HasSubstr("Ka:ppe-77"))) << testing::PrintToString(words);
            EXPECT_THAT(said, Not(HasSubstr("Ka%3Appe"))) << testing::PrintToString(words);
        }
    }
    EXPECT_THAT(m_Folder.Read("log"), HasSubstr("CRemoteSource::OpenFile("));
    EXPECT_THAT(m_Folder.Read("log"), Not(HasSubstr("Ka%3Appe")));
    EXPECT_THAT(m_Folder.Read("log"), Not(HasSubstr("Ka:ppe")));
    // Of two with one address it is the one whose password is refused, and that is heard without asking
    // again: two requests each, as the first ones go without a password.
    const auto before = server.Requests().size();
    const Outcome wrong = Run(
        {"cat", "-v", "--join", server.Address("/2", kUser), "1", server.Address("/2", "other:wr0ng-77")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(server.Requests().size(), before + 4);
    EXPECT_THAT(wrong.error, HasSubstr("entry 3 of 3, '" + server.Address("/2", "other") + "': "));
    EXPECT_THAT(wrong.error, HasSubstr("refuses this name and password (401)"));
    EXPECT_THAT(wrong.error, Not(HasSubstr("wr0ng-77")));
}

TEST_F(ToolHttpListTest, BytesThatAServerKeepsAreNotMadeUpByTheNextEntry) {
    const std::string whole = Bytes(0, kSize);
    for (const bool hasRanges : {true, false}) {
        std::map<std::string, OddFile> files = Served();
        files["/2"].most = 400'000;
        files["/2"].givesRanges = hasRanges;
        const OddHttpServer server(ServeFiles(files));
        WriteList(Names(server));
        EXPECT_EQ(Run({"cat", server.Address("/2")}).exitCode, 1);
        const auto alone = CountOf(server, "/2");
        for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
                 {}, {"--block", "64K"}, {"--block", "4M"}, {"--offset", "1300000", "--length", "500000"}}) {
            const auto before = CountOf(server, "/2");
            const Outcome cat = Run({"cat", "@list"}, options);
            EXPECT_EQ(cat.exitCode, 1) << testing::PrintToString(options);
            EXPECT_TRUE((options.size() < 4 ? whole : whole.substr(1'300'000)).starts_with(cat.out));
            EXPECT_THAT(cat.error, HasSubstr("bytes could be read: " + server.Address("/2") + ": "));
            EXPECT_THAT(cat.error, Not(HasSubstr("the file ended early")));
            // The module has tried again by itself; nobody tries on top of that.
            EXPECT_LE(CountOf(server, "/2") - before, alone + 2);
        }
        const Outcome md5 = Run({"md5", "@list"});
        EXPECT_EQ(md5.exitCode, 1);
        EXPECT_EQ(md5.out, "");
        const Outcome copy = Run({"copy", "--discard", "@list", "copy.mxf"});
        EXPECT_EQ(copy.exitCode, 1);
        EXPECT_THAT(copy.error, HasSubstr(server.Address("/2") + ": "));
        EXPECT_FALSE(std::filesystem::exists(m_Folder.Name("copy.mxf")));
    }
}

TEST_F(ToolHttpListTest, AFileAmongThemThatShrinksIsNoWholeOne) {
    const OddHttpServer server(ServeFiles(Served(), [this](const OddRequest& request, OddReply&) {
        // By then all have told their sizes.
        if (request.Target() == "/2" && !request.Header("range").starts_with("bytes=0-")) {
            std::filesystem::resize_file(m_Folder.Name("1"), 500'000);
        }
        return false;
    }));
    const Outcome outcome = Run({"cat", "--join", server.Address("/2"), "1", "4"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.error, HasSubstr("of 1,700,008 bytes could be read: "));
    EXPECT_LT(outcome.out.size(), 1'700'008u);
}

TEST_F(ToolHttpListTest, AServerThatStandsStillCostsTheSetTimeAndNoMore) {
    for (const std::string silent : {"/2", "bytes=", "/5"}) {
        std::atomic<int> served{0};
        const OddHttpServer server(ServeFiles(Served(), [&](const OddRequest& request, OddReply& reply) {
            // All of /2; what follows its first answer; all of /5.
            const bool isSilent =
                silent == "bytes=" ? request.Target() == "/2" && ++served > 1 : request.Target() == silent;
            if (isSilent) {
                reply.Hang();
            }
            return isSilent;
        }));
        WriteList(Names(server));
        const Outcome outcome = Run({"md5", "--time-out", "1000", "@list"});
        EXPECT_EQ(outcome.exitCode, 1) << silent;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error, HasSubstr("does not answer in time"));
        EXPECT_THAT(outcome.error, HasSubstr(server.Address(silent == "/5" ? "/5" : "/2")));
    }
}

TEST_F(ToolHttpListTest, CtrlCEndsAWaitForAServer) {
    for (const int silentFrom : {0, 1}) {
        std::atomic<int> served{0};
        const OddHttpServer server(ServeFiles(Served(), [&](const OddRequest& request, OddReply& reply) {
            const bool isSilent = request.Target() == "/2" && served++ >= silentFrom;
            if (isSilent) {
                reply.Hang();
            }
            return isSilent;
        }));
        WriteList({"1", server.Address("/2")});
        ToolProcess process({ToolName(), "copy", "--discard", "--time-out", "600000", "@list", "copy.mxf"},
                            {.folder = m_Folder.Path().string()});
        ASSERT_TRUE(server.WaitForRequests(static_cast<std::size_t>(silentFrom) + 1));
        process.Signal(SIGINT);
        EXPECT_EQ(process.Finish().exitCode, 130) << silentFrom;
        EXPECT_FALSE(std::filesystem::exists(m_Folder.Name("copy.mxf")));
    }
}

TEST_F(ToolHttpListTest, WithoutTheModuleNothingIsReadInPlaceOfAUrl) {
    const OtherPlace place("");
    place.Remove("QLRRemoteFileU.so");
    const OddHttpServer server(ServeFiles(Served()));
    WriteList({m_Folder.Name("1"), server.Address("/2"), m_Folder.Name("4")});
    for (const char* const verb : {"cat", "md5", "info"}) {
        const Outcome outcome = place.Run({ToolName(), verb, "@" + m_Folder.Name("list")});
        EXPECT_EQ(outcome.exitCode, 1) << verb;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error,
                    HasSubstr("the companion module that reads URLs is missing: Can't laod dll["));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ToolHttpListTest, WhatTheListWouldTakeForSomethingElseIsRefused) {
    const OddHttpServer server(ServeFiles({{"/a*b", {"star"}}, {"/x", {"x"}}}));
    const std::string star = server.Address("/a*b", "u:s3cret-s3cret");
    struct Case {
        std::vector<std::string> names;
        std::string words;
    };
    for (const Case& one :
         {Case{{"1", star}, "'" + server.Address("/a*b", "u") + "': a URL that holds a '*' cannot be part"},
          Case{{server.Address("/x", "u:s3*ret"), "1"}, "a URL that holds a '*' cannot be part of a list"},
          Case{{"1*4", server.Address("/x", "u:s3cret")},
               "'" + server.Address("/x", "u") + "': a URL has no second copy"},
          Case{{server.Address("/x"), "1", "1*4"}, "a URL has no second copy"},
          Case{{server.Address("/x"), "ftp://u:s3cret@127.0.0.1:9/x"}, "a list is one of files and URLs"},
          Case{{server.Address("/x"), "httpd.conf"}, "names that begin with 'http' are read as URLs"}}) {
        WriteList(one.names);
        for (const Outcome& outcome : {Run({"cat", "@list"}), Run({"cat", "--join"}, one.names)}) {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_THAT(outcome.error, HasSubstr(one.words));
            EXPECT_THAT(outcome.error, Not(HasSubstr("s3")));
        }
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Run({"cat", server.Address("/a*b")}).out, "star"); // it is one by itself
}
