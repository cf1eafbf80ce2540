#include <ZtFoundation/platform/URL.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <ZtFoundation/platform/Number.h>
#include <ZtFoundation/platform/String.h>

namespace ZtFoundation {
namespace {

using Text = std::optional<std::string>;

Text text(const Ref<NSString>& string) { return string ? Text(string->utf8()) : std::nullopt; }

struct PathCase {
  const char* path;
  const char* url;
};

TEST(URL, FileURLsOfPaths) {
  const PathCase cases[] = {
      {"/", "file:///"},
      {"/tmp", "file:///tmp"},
      {"/tmp/a b.txt", "file:///tmp/a%20b.txt"},
      {"/a?b#c%d;e", "file:///a%3Fb%23c%25d%3Be"},
      {"/\xC3\xBC", "file:///%C3%BC"},
      {"/-._~!$&'()*+,=:@", "file:///-._~!$&'()*+,=:@"},
      {"/[x]\\|^`{}\"<>", "file:///%5Bx%5D%5C%7C%5E%60%7B%7D%22%3C%3E"},
      {"//double", "file:////double"},
      {"relative/x", "file:relative/x"},
      {"a:b", "file:a:b"},
  };
  for (const auto& [path, expected] : cases) {
    const Ref<NSURL> url = NSURL::fileURLWithPath(path);
    ASSERT_TRUE(url) << path;
    EXPECT_EQ(text(url->absoluteString()), expected);
    EXPECT_EQ(text(url->path()), path);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(text(url->query()), std::nullopt);
    EXPECT_EQ(text(url->fragment()), std::nullopt);
    EXPECT_TRUE(isEqual(NSURL::URLWithString(url->absoluteString()), url));
  }
}

TEST(URL, ASlashAtTheEndIsNoPartOfThePath) {
  EXPECT_EQ(text(NSURL::fileURLWithPath("/tmp/")->absoluteString()), "file:///tmp/");
  EXPECT_EQ(text(NSURL::fileURLWithPath("/tmp/")->path()), "/tmp");
  EXPECT_EQ(text(NSURL::URLWithString("http://h/a/b/?q")->path()), "/a/b");
  EXPECT_EQ(text(NSURL::URLWithString("http://h/")->path()), "/");
}

TEST(URL, NamesThatAreNotUTF8Survive) {
  const std::string name = "/caf\xE9/\xFF\x80";
  const Ref<NSURL> url = NSURL::fileURLWithPath(NSString::stringWithFileSystemRepresentation(name));
  EXPECT_EQ(text(url->absoluteString()), "file:///caf%E9/%FF%80");
  EXPECT_EQ(url->path()->fileSystemRepresentation(), name);
  EXPECT_EQ(NSURL::URLWithString("file:///%e9")->path()->fileSystemRepresentation(), "/\xE9");
}

TEST(URL, EmbeddedZerosStay) {
  const Ref<NSURL> url = NSURL::fileURLWithPath(Ref<NSString>(std::u16string_view(u"/a\0b", 4)));
  EXPECT_EQ(text(url->absoluteString()), "file:///a%00b");
  EXPECT_EQ(url->path()->length(), 4U);
}

TEST(URL, NoPathIsNoFile) {
  EXPECT_FALSE(NSURL::fileURLWithPath(nullptr));
  EXPECT_FALSE(NSURL::fileURLWithPath(""));
}

struct PartsCase {
  const char* url;
  Text scheme, host, path, query, fragment;
  int port;  // -1 for none
};

TEST(URL, SplitsIntoParts) {
  const PartsCase cases[] = {
      {"http://example.org:8080/x/y?q=1/2?3#top", "http", "example.org", "/x/y", "q=1/2?3", "top", 8080},
      {"http://user:word@h.example/", "http", "h.example", "/", {}, {}, -1},
      {"http://h", "http", "h", "", {}, {}, -1},
      {"http://h?", "http", "h", "", "", {}, -1},
      {"http://h#", "http", "h", "", {}, "", -1},
      {"http://h:/x", "http", "h", "/x", {}, {}, -1},
      {"http://h:99999/", "http", "h", "/", {}, {}, -1},
      {"http://[::1]:80/x", "http", "::1", "/x", {}, {}, 80},
      {"http://a%20b/", "http", "a b", "/", {}, {}, -1},
      {"file://localhost/tmp", "file", "localhost", "/tmp", {}, {}, -1},
      {"FILE:///tmp/%41", "FILE", "", "/tmp/A", {}, {}, -1},
      {"mailto:someone@example.org", "mailto", {}, "someone@example.org", {}, {}, -1},
      {"afp-x+y.z:a", "afp-x+y.z", {}, "a", {}, {}, -1},
      {"h2c:a", "h2c", {}, "a", {}, {}, -1},
      {"relative/path?x", {}, {}, "relative/path", "x", {}, -1},
      {"/rooted", {}, {}, "/rooted", {}, {}, -1},
      {"//host/x", {}, "host", "/x", {}, {}, -1},
      {"a/b:c", {}, {}, "a/b:c", {}, {}, -1},
      {"?q", {}, {}, "", "q", {}, -1},
      {"#f", {}, {}, "", {}, "f", -1},
      {"", {}, {}, "", {}, {}, -1},
      {"x:a%2Fb", "x", {}, "a/b", {}, {}, -1},
      {"http://h/p?a%20b#c%20d", "http", "h", "/p", "a%20b", "c%20d", -1},
  };
  for (const PartsCase& test : cases) {
    const Ref<NSURL> url = NSURL::URLWithString(test.url);
    ASSERT_TRUE(url) << test.url;
    EXPECT_EQ(text(url->absoluteString()), test.url);
    EXPECT_EQ(text(url->scheme()), test.scheme) << test.url;
    EXPECT_EQ(text(url->host()), test.host) << test.url;
    EXPECT_EQ(text(url->path()), test.path) << test.url;
    EXPECT_EQ(text(url->query()), test.query) << test.url;
    EXPECT_EQ(text(url->fragment()), test.fragment) << test.url;
    EXPECT_EQ(url->port() ? url->port()->intValue() : -1, test.port) << test.url;
  }
}

TEST(URL, WhatIsNoURLIsNone) {
  for (const char* wrong : {"http://a b/",
                            "http://h/ x",
                            "\xC3\xBC",
                            "http://h/\xE2\x82\xAC",
                            "x:%",
                            "x:%4",
                            "x:%4g",
                            "x:a#b#c",
                            "http://h:8a/",
                            "http://[::1/",
                            "http://[]/",
                            "http://[::1]x/",
                            "http://h/[x]",
                            "1x:y",
                            ":x",
                            "x:<>",
                            "x:\"",
                            "x:a\\b",
                            "x:a|b",
                            "x:a^b",
                            "x:`",
                            "x:{}",
                            "x:\n",
                            "x:\x7F",
                            "http://h?a[",
                            "http://u@v@h/",
                            "http://h/%zz",
                            "x:%4@",
                            "x:%g4",
                            "a_b:c",
                            "http://[::|]/",
                            "http://[::%31]/",
                            "http://u|v@h/",
                            "\xE6\x85\xA1"}) {
    EXPECT_FALSE(NSURL::URLWithString(wrong)) << wrong;
  }
  EXPECT_FALSE(NSURL::URLWithString(nullptr));
}

TEST(URL, LastComponents) {
  EXPECT_EQ(text(NSURL::fileURLWithPath("/a/b/")->lastPathComponent()), "b");
  EXPECT_EQ(text(NSURL::fileURLWithPath("/")->lastPathComponent()), "/");
  EXPECT_EQ(text(NSURL::URLWithString("http://h/a/b.txt?q=/z")->lastPathComponent()), "b.txt");
}

TEST(URL, OnlyTheFileSchemeIsAFile) {
  EXPECT_TRUE(NSURL::URLWithString("FiLe:///x")->isFileURL());
  EXPECT_FALSE(NSURL::URLWithString("files:///x")->isFileURL());
  for (const char* other : {"tile:///x", "fale:///x", "fire:///x", "film:///x"}) {
    EXPECT_FALSE(NSURL::URLWithString(other)->isFileURL()) << other;
  }
  EXPECT_FALSE(NSURL::URLWithString("http://file/x")->isFileURL());
  EXPECT_FALSE(NSURL::URLWithString("file/x")->isFileURL());
}

TEST(URL, EqualsByText) {
  const Ref<NSURL> url = NSURL::fileURLWithPath("/a");
  EXPECT_TRUE(isEqual(url, NSURL::URLWithString("file:///a")));
  EXPECT_EQ(url->hash(), NSURL::URLWithString("file:///a")->hash());
  EXPECT_FALSE(isEqual(url, NSURL::fileURLWithPath("/b")));
  EXPECT_FALSE(url->isEqual(Ref<NSObject>("file:///a")));
  EXPECT_FALSE(url->isEqual(nullptr));
  EXPECT_EQ(text(url->description()), "file:///a");
}

TEST(URL, TextThatChangesLaterIsCopied) {
  Ref<NSMutableString> source = NSMutableString::stringWithString("http://h/a");
  const Ref<NSURL> url = NSURL::URLWithString(source);
  source->appendString("b");
  EXPECT_EQ(text(url->absoluteString()), "http://h/a");
}

TEST(URL, TextThatHeldOtherCharactersEarlierIsFine) {
  Ref<NSMutableString> source = NSMutableString::stringWithString(u"http://h/a\u3042");
  EXPECT_FALSE(NSURL::URLWithString(source));
  source->deleteCharactersInRange({10, 1});
  ASSERT_TRUE(source->units().isWide());
  const Ref<NSURL> url = NSURL::URLWithString(source);
  ASSERT_TRUE(url);
  EXPECT_EQ(text(url->path()), "/a");
}

}  // namespace
}  // namespace ZtFoundation
