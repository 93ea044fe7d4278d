// Names of the form ftp://user:password@host:port/path.
#include "FtpName.h"
#include "Names.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vxcio::tool;
using testing::HasSubstr;
using testing::Not;

namespace {

FtpName Parsed(const std::string& text) {
    std::string reason;
    const std::optional<FtpName> name = ParseFtpName(text, reason);
    EXPECT_TRUE(name) << text << ": " << reason;
    return name.value_or(FtpName{});
}

std::string Refused(const std::string& text) {
    std::string reason;
    EXPECT_FALSE(ParseFtpName(text, reason)) << text;
    return reason;
}

std::string Wiped(std::string text) {
    WipePassword(text.data());
    return text;
}

} // namespace

TEST(FtpNameTest, APartThatIsMissingIsTold) {
    const FtpName whole = Parsed("ftp://u:p@host.example:2121/a/b");
    EXPECT_EQ(whole.user, "u");
    EXPECT_EQ(whole.password, "p");
    EXPECT_EQ(whole.host, "host.example");
    EXPECT_EQ(whole.port, 2121);
    EXPECT_EQ(whole.path, "a/b");
    const FtpName bare = Parsed("FTP://host");
    EXPECT_FALSE(bare.user);
    EXPECT_FALSE(bare.password);
    EXPECT_EQ(bare.port, 21);
    EXPECT_EQ(bare.path, "");
    EXPECT_FALSE(Parsed("ftp://u@host/").password);
    EXPECT_EQ(Parsed("ftp://u:@host/").password, "");
    EXPECT_EQ(Parsed("ftp://host:/x").port, 21);
}

TEST(FtpNameTest, APathCountsFromTheFirstFolderUnlessItsSlashIsWritten) {
    EXPECT_EQ(Parsed("ftp://h/a/b").path, "a/b");
    EXPECT_EQ(Parsed("ftp://h/%2Fa/b").path, "/a/b");
    EXPECT_EQ(Parsed("ftp://h/%2fa").path, "/a");
    EXPECT_EQ(Parsed("ftp://h//a").path, "/a");
}

TEST(FtpNameTest, PercentSignsStandForBytes) {
    EXPECT_EQ(Parsed("ftp://a%40b:c%3Ad%2Fe@h/x%20y%25%C3%A4%3B").user, "a@b");
    EXPECT_EQ(Parsed("ftp://a%40b:c%3Ad%2Fe@h/x%20y").password, "c:d/e");
    EXPECT_EQ(Parsed("ftp://h/x%20y%25%C3%A4%3b").path, "x y%\xC3\xA4;");
    EXPECT_EQ(Parsed("ftp://h/as it*stands?#").path, "as it*stands?#");
    EXPECT_EQ(Parsed("ftp://u:p@ss@h/x").password, "p@ss");
    for (const char* const text : {"ftp://h/%", "ftp://h/%4", "ftp://h/%4g", "ftp://h/a%"}) {
        EXPECT_THAT(Refused(text), HasSubstr("hexadecimal"));
    }
}

TEST(FtpNameTest, WhatWouldEndACommandIsRefusedInEveryPart) {
    for (const char* const byte : {"%0A", "%0d", "%00", "\n", "\r"}) {
        const std::string text = byte;
        EXPECT_THAT(Refused("ftp://h/a" + text + "DELE b"), HasSubstr("line end"));
        EXPECT_THAT(Refused("ftp://u" + text + "@h/"), HasSubstr("line end"));
        EXPECT_THAT(Refused("ftp://u:p" + text + "@h/"), HasSubstr("line end"));
    }
    EXPECT_THAT(Refused("ftp://h\n/"), HasSubstr("host"));
}

TEST(FtpNameTest, WhatMakesNoSenseIsRefused) {
    EXPECT_THAT(Refused("ftp:///x"), HasSubstr("no host"));
    EXPECT_THAT(Refused("ftp://@h/x"), HasSubstr("no user"));
    EXPECT_THAT(Refused("ftp://:p@h/x"), HasSubstr("no user"));
    for (const char* const port : {"0", "65536", "-1", "21x", "x"}) {
        EXPECT_THAT(Refused("ftp://h:" + std::string(port) + "/"), HasSubstr("port")) << port;
    }
    EXPECT_THAT(Refused("ftp://[::1]/x"), HasSubstr("IPv4"));
    EXPECT_THAT(Refused("sftp://h/x"), HasSubstr("ftp://"));
    EXPECT_THAT(Refused("ftps://h/x"), HasSubstr("ftp://"));
}

TEST(FtpNameTest, ATransferTypeIsTakenOffIfItIsThatOfImages) {
    EXPECT_EQ(Parsed("ftp://h/a;type=i").path, "a");
    EXPECT_EQ(Parsed("ftp://h/a;TYPE=I").path, "a");
    EXPECT_EQ(Parsed("ftp://h/a%3Btype=i").path, "a;type=i");
    EXPECT_THAT(Refused("ftp://h/a;type=a"), HasSubstr(";type=i"));
}

TEST(FtpNameTest, WhatIsShownHasNoPasswordAndIsTheSameNameAgain) {
    for (const char* const text : {"ftp://u:secret@h:99/a%20b%25%0B/c;d", "ftp://a%40b%3Ac%2F@h/%2Fabs/x",
                                   "ftp://h", "ftp://h/x%3Btype=i", "ftp://u:secret@h/\xC3\xA4"}) {
        const FtpName name = Parsed(text);
        const std::string shown = name.Shown();
        EXPECT_THAT(shown, Not(HasSubstr("secret")));
        const FtpName again = Parsed(shown);
        EXPECT_EQ(again.user, name.user);
        EXPECT_EQ(again.host, name.host);
        EXPECT_EQ(again.port, name.port);
        EXPECT_EQ(again.path, name.path);
    }
    EXPECT_EQ(Parsed("ftp://u:secret@h/a b").Shown(), "ftp://u@h/a%20b");
}

TEST(FtpNameTest, PathsArePartedAtTheLastSlash) {
    EXPECT_EQ(Parsed("ftp://h/a/b/c").OwnName(), "c");
    EXPECT_EQ(Parsed("ftp://h/a/b/c").FolderPath(), "a/b");
    EXPECT_EQ(Parsed("ftp://h/c").FolderPath(), "");
    EXPECT_EQ(Parsed("ftp://h/%2Fc").FolderPath(), "/");
    EXPECT_EQ(Parsed("ftp://h/a/").OwnName(), "");
    EXPECT_EQ(Parsed("ftp://h/").Inside("x").path, "x");
    EXPECT_EQ(Parsed("ftp://h/a").Inside("x").path, "a/x");
    EXPECT_EQ(Parsed("ftp://h/a/").Inside("x").path, "a/x");
    EXPECT_EQ(Parsed("ftp://h/%2F").Inside("x").path, "/x");
}

TEST(FtpNameTest, OneServerIsOneHostPortAndUser) {
    const FtpName name = Parsed("ftp://u:p@Host/a");
    EXPECT_TRUE(name.IsSameServer(Parsed("ftp://u:p@hOST:21/b")));
    EXPECT_FALSE(name.IsSameServer(Parsed("ftp://v:p@host/a")));
    EXPECT_FALSE(name.IsSameServer(Parsed("ftp://u:p@host:22/a")));
    EXPECT_FALSE(name.IsSameServer(Parsed("ftp://u:p@host2/a")));
}

TEST(FtpNameTest, MessagesLoseThePasswordWhereverItStands) {
    for (const char* const text :
         {"ftp://u:secret@h/x", "not expected: ftp://u:secret@h/x and more", "--x=FTP://u:secret@h",
          "ftp://u:secret", "'ftp://u:secret'", "sftp://u:secret@h/x", "ftp://u:sec/ret:secret@h/x",
          "a*ftp://u:secret@h/x", "ftp://a:secret@h/x ftp://b:secret@h/y"}) {
        EXPECT_THAT(WithoutPasswords(text), Not(HasSubstr("secret"))) << text;
        EXPECT_EQ(WithoutPasswords(WithoutPasswords(text)), WithoutPasswords(text)) << text;
    }
    for (const char* const text :
         {"", "plain", "ftp://h:2121/x", "ftp://u@h/x", "ftp://h/a", "gopher://a:b@c/", "://"}) {
        EXPECT_EQ(WithoutPasswords(text), text);
    }
}

TEST(FtpNameTest, APasswordIsWipedInItsPlace) {
    EXPECT_EQ(Wiped("ftp://u:secret@h/x"), "ftp://u:******@h/x");
    EXPECT_EQ(Wiped("a*ftp://u:p@h/x"), "a*ftp://u:*@h/x");
    EXPECT_EQ(Wiped("ftp://h:2121/x"), "ftp://h:2121/x");
    EXPECT_EQ(Wiped("plain:name@x"), "plain:name@x");
}

TEST(FtpNameTest, NamesOfTheCommandLineKnowThem) {
    std::string reason;
    const std::optional<Entry> entry = ParseEntry("ftp://u:secret@h/a*b", reason);
    ASSERT_TRUE(entry && entry->ftp);
    EXPECT_EQ(entry->ftp->path, "a*b"); // a star parts files alone
    EXPECT_EQ(entry->first, "ftp://u@h/a*b");
    EXPECT_EQ(entry->written, "ftp://u@h/a*b");
    EXPECT_EQ(entry->second, "");
    EXPECT_FALSE(ParseEntry("ftp://u:secret@h:x/", reason));
    EXPECT_THAT(reason, AllOf(HasSubstr("port"), Not(HasSubstr("secret"))));
    EXPECT_FALSE(ParseEntry("clip*ftp://u:secret@h/a", reason));
    EXPECT_THAT(reason, AllOf(HasSubstr("second copy"), Not(HasSubstr("secret"))));
    const Input plain = PlainInput("ftp://u:secret@h/%zz");
    EXPECT_FALSE(plain.entries.front().ftp);
    EXPECT_THAT(plain.entries.front().wrong, AllOf(HasSubstr("hexadecimal"), Not(HasSubstr("secret"))));
    EXPECT_THAT(plain.written, Not(HasSubstr("secret")));
}

TEST(FtpNameTest, InAListTheyAreNoRelativeNames) {
    const vxcio::test::TempFolder folder;
    std::string reason;
    const auto entries = ReadNameList(folder.Write("list", "ftp://u:secret@h/a\nb\n"), reason);
    ASSERT_TRUE(entries) << reason;
    EXPECT_TRUE(entries->front().ftp);
    EXPECT_EQ(entries->front().first, "ftp://u@h/a");
    EXPECT_EQ(entries->back().first, folder.Name("b"));
}
