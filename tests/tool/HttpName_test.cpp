// Names of files on web servers: their parts, and their passwords, which nobody is to see.
#include "FtpName.h"
#include "HttpName.h"
#include "Names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vxcio::tool;
using testing::HasSubstr;
using testing::Not;

namespace {

HttpName Parsed(const std::string& text) {
    std::string reason;
    const std::optional<HttpName> name = ParseHttpName(text, reason);
    EXPECT_TRUE(name) << text << ": " << reason;
    return name.value_or(HttpName{});
}

std::string Refused(const std::string& text) {
    std::string reason;
    EXPECT_FALSE(ParseHttpName(text, reason)) << text;
    return reason;
}

std::string Wiped(std::string text) {
    WipePassword(text.data());
    return text;
}

} // namespace

TEST(HttpNameTest, AllPartsAreTaken) {
    const HttpName name = Parsed("HTTP://op:Ka%3Appe@server:8080/clips/take%201.mxf?a=1/2#part");
    EXPECT_EQ(name.host, "server");
    EXPECT_EQ(name.port, 8080);
    EXPECT_EQ(name.ownName, "take 1.mxf");
    EXPECT_EQ(name.password, "Ka%3Appe");
    EXPECT_EQ(name.decoded, "Ka:ppe");
    EXPECT_EQ(name.shown, "HTTP://op@server:8080/clips/take%201.mxf?a=1/2#part");
    EXPECT_EQ(name.place, "server:8080/clips/take%201.mxf?a=1/2#part");
    EXPECT_EQ(name.url, "HTTP://op:Ka%3Appe@server:8080/clips/take%201.mxf?a=1/2#part");
}

TEST(HttpNameTest, WhatIsLeftOutIsTheUsual) {
    EXPECT_EQ(Parsed("http://server").port, 80);
    EXPECT_EQ(Parsed("https://server/x").port, 443);
    EXPECT_EQ(Parsed("https://server:/x").port, 443);
    EXPECT_EQ(Parsed("http://server").ownName, "");
    EXPECT_EQ(Parsed("http://server/clips/").ownName, "");
    EXPECT_EQ(Parsed("http://server?x=/y").ownName, "");
    EXPECT_EQ(Parsed("http://op@server/x").password, "");
    EXPECT_EQ(Parsed("http://op@server/x").shown, "http://op@server/x");
    EXPECT_EQ(Parsed("http://op:@server/x").shown, "http://op:@server/x");
}

TEST(HttpNameTest, AddressesInBracketsHaveTheirOwnColons) {
    const HttpName name = Parsed("http://[::1]:8080/x");
    EXPECT_EQ(name.host, "::1");
    EXPECT_EQ(name.port, 8080);
    EXPECT_EQ(Parsed("http://[fe80::2]/x").port, 80);
    EXPECT_EQ(WithoutPasswords("http://[fe80::2]/x"), "http://[fe80::2]/x");
}

TEST(HttpNameTest, ANameForAFileHereIsNeverAPath) {
    EXPECT_EQ(Parsed("http://s/a%2Fb").ownName, "a%2Fb");
    EXPECT_EQ(Parsed("http://s/a%00b").ownName, "a%00b");
    EXPECT_EQ(Parsed("http://s/50%").ownName, "50%");
}

TEST(HttpNameTest, WhatMakesNoSenseIsRefusedWithoutItsPassword) {
    EXPECT_THAT(Refused("http://"), HasSubstr("no host"));
    EXPECT_THAT(Refused("http:///x"), HasSubstr("no host"));
    EXPECT_THAT(Refused("http://u:p@/x"), HasSubstr("no host"));
    EXPECT_THAT(Refused("http://h o/x"), HasSubstr("part of no host's name"));
    for (const char* const text :
         {"http://h:0/", "http://h:65536/", "http://h:8a/", "http://u:secret/x@h/"}) {
        EXPECT_THAT(Refused(text), HasSubstr("port"));
        EXPECT_THAT(Refused(text), Not(HasSubstr("secret")));
    }
    EXPECT_THAT(Refused("http://h/a\r\nb"), HasSubstr("line end"));
    EXPECT_THAT(Refused(std::string("http://h/a\0b", 12)), HasSubstr("zero byte"));
    EXPECT_FALSE(IsHttpName("httpd.conf"));
    EXPECT_FALSE(IsHttpName("http:/x"));
    EXPECT_TRUE(IsTakenForUrl("HTTPd.conf"));
    EXPECT_FALSE(IsTakenForUrl("./httpd.conf"));
}

TEST(HttpNameTest, MessagesLoseThePasswordWhereverItStands) {
    for (const char* const text :
         {"http://u:secret@h/x", "not expected: https://u:secret@h/x and more", "HTTP://u:secret@h",
          "a*http://u:secret@h/x", "http://a:secret@h/x ftp://b:secret@h/y",
          "ftp://b:secret@h/y http://a:secret@h/x", "'http://u:secret'", "http://u:sec/ret:secret@h/x",
          "http://u:a@secret@h/x"}) {
        EXPECT_THAT(WithoutPasswords(text), Not(HasSubstr("secret"))) << text;
        EXPECT_EQ(WithoutPasswords(WithoutPasswords(text)), WithoutPasswords(text)) << text;
    }
    for (const char* const text : {"http://h:8080/take@2.mxf", "http://h/a:b@c", "http://u@h:80/x?mail=a@b:c",
                                   "https://h", "http://h:80"}) {
        EXPECT_EQ(WithoutPasswords(text), text);
    }
    EXPECT_EQ(Wiped("http://u:secret@h/x"), "http://u:******@h/x");
    EXPECT_EQ(Wiped("http://h:8080/take@2.mxf"), "http://h:8080/take@2.mxf");
}

TEST(HttpNameTest, NamesOfTheCommandLineKnowThem) {
    std::string reason;
    const std::optional<Entry> entry = ParseEntry("http://u:secret@h/a*b", reason);
    ASSERT_TRUE(entry && entry->url);
    EXPECT_EQ(entry->url->ownName, "a*b"); // a star parts files alone
    EXPECT_EQ(entry->first, "http://u@h/a*b");
    EXPECT_EQ(entry->second, "");
    EXPECT_FALSE(ParseEntry("clip*http://u:secret@h/clip", reason));
    EXPECT_THAT(reason, HasSubstr("only files have a second copy"));
    EXPECT_THAT(reason, Not(HasSubstr("secret")));
    const Input input = PlainInput("http://u:secret@h:x/");
    EXPECT_THAT(input.entries.front().wrong, HasSubstr("port"));
    EXPECT_THAT(input.entries.front().wrong, Not(HasSubstr("secret")));
}
