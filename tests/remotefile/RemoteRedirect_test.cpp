// Redirects, and who is told the name and the password.
#include "remotefile/RemoteFixture.h"

using namespace vxcio::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

constexpr const char* kBasic = "Basic aMO8Z286YSBiOmM="; // "h\u00FCgo" with "a b:c"

class RemoteRedirectTest : public RemoteFixture {
protected:
    static void Redirect(OddReply& reply, const std::string& where) {
        reply.Send("HTTP/1.1 302 There\r\nContent-Length: 0\r\nLocation: " + where + "\r\n\r\n");
    }
    static void AskForUser(OddReply& reply, const std::string& way) {
        reply.Send("HTTP/1.1 401 Who\r\nContent-Length: 0\r\nWWW-Authenticate: " + way + "\r\n\r\n");
    }
    std::wstring UserUrl() const {
        return L"http://h\u00FCgo:a%20b%3Ac@127.0.0.1:" + std::to_wstring(server->Port()) + L"/clip.mxf";
    }
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const OddRequest& request : server->Requests()) {
            targets.push_back(request.Target());
        }
        return targets;
    }
};

} // namespace

TEST_F(RemoteRedirectTest, RangesGoWhereARedirectHasLed) {
    Serve([](const OddRequest& request, OddReply& reply) {
        if (request.Target() != "/clip.mxf") {
            return false;
        }
        Redirect(reply, "../there/b.mxf?k=1");
        return true;
    });
    ASSERT_TRUE(Open());
    EXPECT_TRUE(IsPart(1'000'000, 10));
    EXPECT_TRUE(IsPart(2'000'000, 10));
    EXPECT_THAT(Targets(),
                ElementsAre("/clip.mxf", "/there/b.mxf?k=1", "/there/b.mxf?k=1", "/there/b.mxf?k=1"));
    EXPECT_EQ(server->Connections(), 1);
}

TEST_F(RemoteRedirectTest, AnAddressThatHasBecomeOldIsAskedForOnceMore) {
    int there = 1;
    Serve([&](const OddRequest& request, OddReply& reply) {
        if (request.Target() == "/clip.mxf") {
            Redirect(reply, "/there" + std::to_string(there));
            return true;
        }
        return request.Target() != "/there" + std::to_string(there) &&
               reply.Send("HTTP/1.1 403 Old\r\nContent-Length: 0\r\n\r\n");
    });
    ASSERT_TRUE(Open());
    there = 2;
    EXPECT_TRUE(IsPart(1'000'000, 10));
    EXPECT_TRUE(IsPart(2'000'000, 10));
    EXPECT_THAT(Targets(), ElementsAre("/clip.mxf", "/there1", "/there1", "/clip.mxf", "/there2", "/there2"));
    EXPECT_THAT(log.Texts(INFOTYPE_ERROR), IsEmpty());
}

TEST_F(RemoteRedirectTest, AnAddressThatIsForbiddenFromTheStartIsAskedForNoMore) {
    bool isGone = false;
    Serve([&](const OddRequest& request, OddReply& reply) {
        if (request.Target() == "/clip.mxf") {
            Redirect(reply, "/there");
            return true;
        }
        return isGone && reply.Send("HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n");
    });
    ASSERT_TRUE(Open());
    isGone = true;
    EXPECT_EQ(ReadAt(1'000'000, 10), "");
    EXPECT_THAT(Error(), HasSubstr(L"(404)"));
    EXPECT_THAT(Targets(), ElementsAre("/clip.mxf", "/there", "/there", "/clip.mxf", "/there"));
}

TEST_F(RemoteRedirectTest, ACircleIsToldAsOne) {
    Serve([](const OddRequest& request, OddReply& reply) {
        Redirect(reply, request.Target() == "/a" ? "/b" : "/a");
        return true;
    });
    EXPECT_FALSE(Open());
    EXPECT_THAT(Error(), HasSubstr(L"in a circle"));
    EXPECT_EQ(server->Requests().size(), 11u);
}

TEST_F(RemoteRedirectTest, NothingButHttpIsFollowed) {
    for (const char* where : {"ftp://127.0.0.1/a", "file:///etc/hostname", "gopher://127.0.0.1:9/a"}) {
        log.Clear();
        Serve([where](const OddRequest&, OddReply& reply) {
            Redirect(reply, where);
            return true;
        });
        EXPECT_FALSE(Open());
        EXPECT_THAT(Error(), HasSubstr(L"another kind of address"));
    }
}

TEST_F(RemoteRedirectTest, ThePasswordIsSentWhereItIsAskedFor) {
    Serve([](const OddRequest& request, OddReply& reply) {
        if (request.Header("authorization") == kBasic) {
            return false;
        }
        AskForUser(reply, "Basic realm=\"clips\"");
        return true;
    });
    ASSERT_TRUE(Open(UserUrl()));
    EXPECT_TRUE(IsPart(1'000'000, 10));
    EXPECT_TRUE(IsPart(2'000'000, 10));
    // Asked once.
    ASSERT_EQ(server->Requests().size(), 4u);
    EXPECT_EQ(server->Requests().front().Header("authorization"), "");
    EXPECT_EQ(server->Connections(), 1);
}

TEST_F(RemoteRedirectTest, ThePasswordIsNotSentInClearToWhoWantsADigest) {
    Serve([](const OddRequest& request, OddReply& reply) {
        EXPECT_THAT(request.Header("authorization"), Not(StartsWith("Basic")));
        if (request.Header("authorization").starts_with("Digest ")) {
            return false;
        }
        AskForUser(reply, "Digest realm=\"clips\", nonce=\"abc\", qop=\"auth\", algorithm=SHA-256");
        return true;
    });
    ASSERT_TRUE(Open(UserUrl()));
    EXPECT_TRUE(IsPart(1'000'000, 10));
    EXPECT_THAT(server->Requests().back().Header("authorization"), HasSubstr("uri=\"/clip.mxf\""));
    EXPECT_EQ(server->Requests().size(), 3u);
}

TEST_F(RemoteRedirectTest, AWrongPasswordIsToldAndNotShown) {
    Serve([](const OddRequest&, OddReply& reply) {
        AskForUser(reply, "Basic realm=\"clips\"");
        return true;
    });
    EXPECT_FALSE(Open(UserUrl()));
    EXPECT_THAT(Error(), HasSubstr(L"refuses this name and password (401)"));
    EXPECT_THAT(Error(), HasSubstr(L"http://h\u00FCgo:***@127.0.0.1:"));
    EXPECT_FALSE(log.Contains(L"a%20b"));
    EXPECT_FALSE(log.Contains(L"a b:c"));
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST_F(RemoteRedirectTest, AnAddressThatIsNoneShowsNoPasswordEither) {
    EXPECT_FALSE(Open(L"http://hugo:s/ecret@127.0.0.1/clip.mxf"));
    EXPECT_FALSE(log.Contains(L"ecret"));
}

TEST_F(RemoteRedirectTest, AnotherServerIsNotToldThePassword) {
    OddHttpServer other([this](const OddRequest& request, OddReply& reply) {
        if (request.number < 3) {
            content.Answer(request, reply);
        } else {
            AskForUser(reply, "Basic realm=\"other\"");
        }
    });
    Serve([&](const OddRequest& request, OddReply& reply) {
        if (request.Header("authorization").empty()) {
            AskForUser(reply, "Basic realm=\"clips\"");
        } else {
            Redirect(reply, "http://127.0.0.1:" + std::to_string(other.Port()) + "/b.mxf");
        }
        return true;
    });
    ASSERT_TRUE(Open(UserUrl()));
    EXPECT_TRUE(IsPart(1'000'000, 10));
    EXPECT_TRUE(IsPart(2'000'000, 10));
    EXPECT_EQ(ReadAt(1'500'000, 10), "");
    for (const OddRequest& request : other.Requests()) {
        EXPECT_EQ(request.Header("authorization"), "");
    }
    remote.reset(); // before its servers
}
