// vxcio with names of files on web servers that answer as they should, and on some that do not.
#include "support/Gate.h"
#include "support/OddHttpServer.h"
#include "support/TempFolder.h"
#include "tool/PlugRun.h"
#include "tool/ToolProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <memory>

using namespace vxcio::test;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr const char* kUser = "norvex:Ka%3Appe-77";
constexpr const char* kPassword = "Ka:ppe-77";
constexpr const char* kAuthority = "Basic bm9ydmV4OkthOnBwZS03Nw=="; // of both

// Says nothing from this request on.
auto SilentFrom(int number) {
    return [number](const OddRequest& request, OddReply& reply) {
        if (request.number >= number) {
            reply.Hang();
        }
        return request.number >= number;
    };
}

class ToolHttpTest : public testing::Test {
protected:
    Outcome Run(const std::vector<std::string>& words) const {
        return RunTool(words, {.folder = m_Folder.Path().string()});
    }
    static std::string Text(std::size_t bytes) {
        const std::vector<uint8> pattern = Pattern(bytes, 9);
        return {pattern.begin(), pattern.end()};
    }
    std::string Digest(const std::string& content) const {
        return RunProgram({"md5sum", m_Folder.Write("digested", content)}).out.substr(0, 32);
    }
    bool Has(const std::string& file) const { return std::filesystem::exists(m_Folder.Name(file)); }

    TempFolder m_Folder;
};

} // namespace

TEST_F(ToolHttpTest, FilesAreReadTheirSizesToldAndTheirDigestsMade) {
    const std::string clip = Text(3'000'001);
    const OddHttpServer server(
        ServeFiles({{"/clip.mxf", {clip}}, {"/empty", {""}}, {"/a%20b", {"good morning"}}}));
    EXPECT_TRUE(Run({"cat", server.Address("/clip.mxf")}).out == clip);
    const Outcome empty = Run({"cat", server.Address("/empty")});
    EXPECT_EQ(empty.exitCode, 0) << empty.error;
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(Run({"cat", server.Address("/a%20b")}).out, "good morning");
    EXPECT_EQ(Run({"cat", "--offset", "2999999", server.Address("/clip.mxf")}).out, clip.substr(2999999));
    EXPECT_EQ(Run({"cat", "--offset", "5", "--length", "2", server.Address("/a%20b")}).out, "mo");
    const nlohmann::json info =
        nlohmann::json::parse(Run({"info", "--json", server.Address("/clip.mxf")}).out);
    EXPECT_EQ(info[0]["size"], 3'000'001);
    EXPECT_EQ(info[0]["source"], "CRemoteSource");
    EXPECT_EQ(info[0]["server"]["host"], "127.0.0.1");
    EXPECT_EQ(info[0]["server"]["port"], server.Port());
    EXPECT_FALSE(info[0].contains("driveType")); // of a disk there is nothing to tell
    const Outcome md5 = Run({"md5", server.Address("/clip.mxf"), server.Address("/empty")});
    EXPECT_EQ(md5.exitCode, 0) << md5.error;
    EXPECT_EQ(md5.out, Digest(clip) + "  " + server.Address("/clip.mxf") + "\n" + Digest("") + "  " +
                           server.Address("/empty") + "\n");
}

TEST_F(ToolHttpTest, ACopyHasTheDecodedNameAndIsWhole) {
    const std::string clip = Text(2'500'000);
    const OddHttpServer server(
        ServeFiles({{"/clips/take%201.mxf?token=a/b", {.bytes = clip, .givesRanges = false}}}));
    const Outcome outcome = Run({"copy", "--verify", server.Address("/clips/take%201.mxf?token=a/b"), "."});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
    EXPECT_EQ(outcome.out, Digest(clip) + "  ./take 1.mxf\n");
    EXPECT_TRUE(m_Folder.Read("take 1.mxf") == clip);
    const Outcome nameless = Run({"copy", server.Address("/"), "."});
    EXPECT_EQ(nameless.exitCode, 1);
    EXPECT_THAT(nameless.error, HasSubstr("names no file"));
}

TEST_F(ToolHttpTest, AListOfDigestsMayNameThem) {
    const OddHttpServer server(ServeFiles({{"/one", {"1"}}, {"/two", {"2"}}}));
    m_Folder.Write("list", Digest("1") + "  " + server.Address("/one") + "\n" + Digest("1") + "  " +
                               server.Address("/two") + "\n" + Digest("1") + "  " + server.Address("/none") +
                               "\n");
    const Outcome outcome = Run({"md5", "-c", "list"});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.out, server.Address("/one") + ": OK\n" + server.Address("/two") + ": FAILED\n" +
                               server.Address("/none") + ": FAILED open or read\n");
}

TEST_F(ToolHttpTest, AFailureIsToldInTheWordsOfTheModule) {
    const std::map<std::string, std::string> heads = {{"/busy", "503 Busy"},
                                                      {"/circle", "302 Found\r\nLocation: /circle"},
                                                      {"/other", "302 Found\r\nLocation: ftp://127.0.0.1/x"}};
    const OddHttpServer server(
        ServeFiles({{"/unsized", {.bytes = "x", .givesRanges = false, .tellsSize = false}}},
                   [&](const OddRequest& request, OddReply& reply) {
                       const auto head = heads.find(request.Target());
                       return head != heads.end() &&
                              reply.Send("HTTP/1.1 " + head->second + "\r\nContent-Length: 0\r\n\r\n");
                   }));
    struct Case {
        const char* path;
        const char* words;
    };
    for (const Case& one : {Case{"/none", "there is no such file (404)"},
                            {"/unsized", "does not tell the size"},
                            {"/busy", "the server answers 503"},
                            {"/circle", "redirects in a circle"},
                            {"/other", "redirects to another kind of address than http and https"}}) {
        const Outcome outcome = Run({"cat", server.Address(one.path)});
        EXPECT_EQ(outcome.exitCode, 1) << one.path;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error,
                    StartsWith("vxcio: cat: cannot open '" + server.Address(one.path) + "': "));
        EXPECT_THAT(outcome.error, HasSubstr(one.words));
        EXPECT_THAT(outcome.error, HasSubstr("(status 0x80000100)"));
        // The name stands in front of the words, and not once more within them.
        EXPECT_EQ(outcome.error.find(one.path), outcome.error.rfind(one.path)) << outcome.error;
    }
    const auto info = nlohmann::json::parse(Run({"info", "--json", server.Address("/none")}).out);
    EXPECT_THAT(info[0]["error"].get<std::string>(), HasSubstr("there is no such file (404)"));
    EXPECT_EQ(info[0]["source"], "CRemoteSource");
}

TEST_F(ToolHttpTest, AFileThatEndsBeforeItsSizeIsNoWholeOne) {
    const std::string clip = Text(3'000'000);
    for (const bool hasRanges : {true, false}) {
        const OddHttpServer server(
            ServeFiles({{"/clip.mxf", {.bytes = clip, .givesRanges = hasRanges, .most = 1'500'000}}}));
        const Outcome cat = Run({"cat", server.Address("/clip.mxf")});
        EXPECT_EQ(cat.exitCode, 1);
        EXPECT_TRUE(clip.starts_with(cat.out));
        EXPECT_THAT(cat.error, HasSubstr("of 3,000,000 bytes could be read: "));
        EXPECT_THAT(cat.error, Not(HasSubstr("the file ended early"))); // the module knows better
        EXPECT_EQ(cat.error.find("/clip.mxf"), cat.error.rfind("/clip.mxf")) << cat.error;
        const Outcome md5 = Run({"md5", server.Address("/clip.mxf")});
        EXPECT_EQ(md5.exitCode, 1);
        EXPECT_EQ(md5.out, "");
        const Outcome copy = Run({"copy", "--discard", "--json", server.Address("/clip.mxf"), "copy.mxf"});
        EXPECT_EQ(copy.exitCode, 1);
        EXPECT_THAT(copy.out, HasSubstr("\"event\":\"failed\""));
        EXPECT_THAT(copy.out, Not(HasSubstr("\"event\":\"copied\"")));
        EXPECT_FALSE(Has("copy.mxf"));
    }
}

TEST_F(ToolHttpTest, PasswordsReachTheServerAndNobodyElse) {
    const std::string clip = Text(200'000);
    const OddHttpServer server(
        ServeFiles({{"/clip.mxf", {clip}}}, [](const OddRequest& request, OddReply& reply) {
            return request.Header("authorization") != kAuthority &&
                   reply.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"odd\"\r\n"
                              "Content-Length: 0\r\n\r\n");
        }));
    m_Folder.Write("list", Digest(clip) + "  " + server.Address("/clip.mxf", kUser) + "\n");
    const std::string name = server.Address("/clip.mxf", kUser);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"info", name},
                                               {"info", "--json", name},
                                               {"md5", name},
                                               {"md5", "--json", name},
                                               {"md5", "-c", "list"},
                                               {"copy", "--json", name, "copied"},
                                               {"md5", "-v", name},
                                               {"md5", "--log", "log", name}}) {
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exitCode, 0) << testing::PrintToString(words) << outcome.error;
        for (const std::string& said : {outcome.out, outcome.error}) {
            EXPECT_THAT(said, Not(HasSubstr(kPassword))) << testing::PrintToString(words);
            EXPECT_THAT(said, Not(HasSubstr("Ka%3Appe"))) << testing::PrintToString(words);
        }
    }
    EXPECT_THAT(m_Folder.Read("log"), HasSubstr("CRemoteSource::OpenFile("));
    EXPECT_THAT(m_Folder.Read("log"), Not(HasSubstr("Ka%3Appe")));
    EXPECT_THAT(Run({"md5", name}).out, HasSubstr("  " + server.Address("/clip.mxf", "norvex") + "\n"));
    const Outcome wrong = Run({"cat", "-v", server.Address("/clip.mxf", "norvex:wr0ng-77")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.error, HasSubstr("refuses this name and password (401)"));
    EXPECT_THAT(wrong.error, Not(HasSubstr("wr0ng-77")));
    EXPECT_THAT(Run({"cat", server.Address("/clip.mxf")}).error,
                HasSubstr("asks for a name and password (401)"));
}

TEST_F(ToolHttpTest, AServerThatStandsStillCostsTheSetTimeAndNoMore) {
    for (const int silentFrom : {0, 1}) {
        const OddHttpServer server(ServeFiles({{"/clip.mxf", {Text(5'000'000)}}}, SilentFrom(silentFrom)));
        const char* const limit = silentFrom == 0 ? "1000" : "4000"; // answers that come have their time
        const Outcome outcome = Run({"md5", "--time-out", limit, server.Address("/clip.mxf")});
        EXPECT_EQ(outcome.exitCode, 1) << silentFrom;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error, HasSubstr("does not answer in time"));
        EXPECT_GT(server.Requests().size(), static_cast<std::size_t>(silentFrom));
    }
}

TEST_F(ToolHttpTest, CtrlCEndsAWaitForAServer) {
    for (const int silentFrom : {0, 1}) {
        const OddHttpServer server(ServeFiles({{"/clip.mxf", {Text(5'000'000)}}}, SilentFrom(silentFrom)));
        ToolProcess process({ToolName(), "copy", "--discard", server.Address("/clip.mxf"), "copy.mxf"},
                            {.folder = m_Folder.Path().string()});
        ASSERT_TRUE(server.WaitForRequests(static_cast<std::size_t>(silentFrom) + 1));
        process.Signal(SIGINT);
        EXPECT_EQ(process.Finish().exitCode, 130) << silentFrom;
        EXPECT_FALSE(Has("copy.mxf"));
    }
}

TEST_F(ToolHttpTest, ABodyThatIsHeldBackIsWaitedFor) {
    const std::string clip = Text(200'000);
    auto made = std::make_unique<Gate>();
    const OddHttpServer server(
        ServeFiles({}, [held = made->Share(), &clip](const OddRequest&, OddReply& reply) {
            reply.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(clip.size()) + "\r\n\r\n");
            Gate::Pass(*held);
            return reply.Send(clip);
        }));
    const std::unique_ptr<Gate> gate = std::move(made); // open before the server ends
    ToolProcess process({ToolName(), "cat", server.Address("/clip.mxf")}, {});
    ASSERT_TRUE(gate->WaitUntilReached());
    gate->Open();
    const Outcome outcome = process.Finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
    EXPECT_TRUE(outcome.out == clip);
}

TEST_F(ToolHttpTest, WithoutTheModuleTheMessageSaysWhatIsMissing) {
    const OtherPlace place("");
    place.Remove("QLRRemoteFileU.so");
    const OddHttpServer server(ServeFiles({{"/clip.mxf", {"x"}}}));
    for (const char* const verb : {"cat", "md5", "info"}) {
        const Outcome outcome = place.Run({ToolName(), verb, server.Address("/clip.mxf")});
        EXPECT_EQ(outcome.exitCode, 1) << verb;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error,
                    HasSubstr("the companion module that reads URLs is missing: Can't laod dll["));
        EXPECT_THAT(outcome.error, HasSubstr("QLRRemoteFileU"));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ToolHttpTest, WhereAUrlMakesNoSenseItIsWrongUsage) {
    m_Folder.Write("from", "x");
    const std::string name = "http://u:s3cret-s3cret@127.0.0.1:9/x";
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"copy", "from", name},
                                               {"ls", name},
                                               {"exists", name},
                                               {"rm", name},
                                               {"mv", "from", name},
                                               {"mkdir", name},
                                               {"rmdir", name},
                                               {"get", name},
                                               {"put", name, "ftp://127.0.0.1:9/x"},
                                               {"put", "from", name},
                                               {"md5", "-c", name},
                                               {"xdcam", "info", name},
                                               {"plug", "call", name, "16", "16"},
                                               {"cat", "http://h:99999/x"}}) {
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exitCode, 2) << testing::PrintToString(words) << outcome.error;
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.error, Not(HasSubstr("s3cret")));
    }
    EXPECT_THAT(Run({"copy", "from", name}).error, HasSubstr("nothing is written to a URL"));
    EXPECT_EQ(m_Folder.Read("from"), "x");
}

TEST_F(ToolHttpTest, ItIsNoCopyOfAPair) {
    m_Folder.Write("from", "x");
    const Outcome pair = Run({"cat", "from*http://u:s3cret-s3cret@127.0.0.1:9/x"});
    EXPECT_EQ(pair.exitCode, 1);
    EXPECT_THAT(pair.error, HasSubstr("only files have a second copy"));
    EXPECT_THAT(pair.error, Not(HasSubstr("s3cret")));
}
