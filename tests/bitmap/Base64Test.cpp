// The base64 codec: RFC 4648 vectors, the line-break flag and the decoder's skipping.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/Base64.h"

namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// The lengths 0 to 6 cover each remainder of a division by three, and so texts with two, one and
// no padding characters.
const Vector rfc4648[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesTheRfc4648Vectors) {
    for (const auto& v : rfc4648) EXPECT_EQ(base64::encode(v.bytes), v.text) << v.bytes;
}

TEST(Base64, DecodesTheRfc4648Vectors) {
    for (const auto& v : rfc4648) EXPECT_EQ(base64::decode(v.text), v.bytes) << v.text;
}

// The lengths cover every remainder by three, and the full 256 bytes include zero and the values
// above 127, which a char may hold as negative.
TEST(Base64, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (std::size_t length : {0u, 1u, 2u, 3u, 100u, 255u, 256u}) {
        const std::string part = bytes.substr(0, length);
        EXPECT_EQ(base64::decode(base64::encode(part)), part) << length;
    }
    // These bytes produce "/" and "+", the last two characters of the alphabet.
    EXPECT_EQ(base64::encode(std::string("\xff\xfe\xfd", 3)), "//79");
    EXPECT_EQ(base64::encode(std::string("\xfb\xff", 2)), "+/8=");
}

// The forms with an output argument add to what the string already holds, so a caller who wants
// only the result must pass an empty one.
TEST(Base64, BothDirectionsAppend) {
    std::string text = "prefix:";
    base64::encode(std::string_view("foo"), text, false);
    EXPECT_EQ(text, "prefix:Zm9v");
    std::string bytes = "ab";
    base64::decode("Zm9v", bytes);
    EXPECT_EQ(bytes, "abfoo");
}

TEST(Base64, LineBreaksFollowEvery76Characters) {
    const std::string bytes(120, 'x');
    const std::string plain = base64::encode(bytes, false);
    // 120 bytes are 40 groups of three, so 160 characters: two lines of 76 and a rest of 8. The
    // rest is not a full line and gets no break after it.
    ASSERT_EQ(plain.size(), 160u);
    EXPECT_EQ(plain.find('\n'), std::string::npos);
    const std::string broken = base64::encode(bytes, true);
    EXPECT_EQ(broken, plain.substr(0, 76) + "\r\n" + plain.substr(76, 76) + "\r\n" + plain.substr(152));
    EXPECT_EQ(base64::decode(broken), bytes);
    // 57 bytes fill exactly one line, which is ended too.
    EXPECT_EQ(base64::encode(std::string(57, 'y'), true), base64::encode(std::string(57, 'y')) + "\r\n");
    // A short tail after a full line carries its padding.
    const std::string tail = base64::encode(std::string(58, 'y'), true);
    // 57 bytes fill the first line, and the one byte left over becomes two characters and two
    // padding signs.
    EXPECT_EQ(tail.substr(76), "\r\neQ==");
}

// Skipped characters must not disturb the grouping: the four characters of a group may have
// blanks, line breaks or other signs between them.
TEST(Base64, DecodingSkipsCharactersOutsideTheAlphabet) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {" Z m 9 v Y m F y ", "foobar"},
        {"Zm9v\tYm*Fy!", "foobar"},
        {"-_Zm9v", "foo"},  // the URL-safe characters are not in the alphabet
    };
    for (const auto& c : cases) EXPECT_EQ(base64::decode(c.text), c.bytes) << c.text;
}

// Whatever follows the padding is ignored, even a valid group, so joined encodings give only the
// first part.
TEST(Base64, DecodingStopsAtTheFirstPaddingCharacter) {
    EXPECT_EQ(base64::decode("Zg==Zm9v"), "f");
    EXPECT_EQ(base64::decode("Zm8=Zm9v"), "fo");
    EXPECT_EQ(base64::decode("=Zm9v"), "");
}

// Each character carries 6 bits and only whole bytes are written: 18 bits give two, 12 give one,
// and 6 give none. Missing padding is not an error.
TEST(Base64, TrailingPartialGroups) {
    EXPECT_EQ(base64::decode("Zm9vYmE"), "fooba");  // three values: two bytes
    EXPECT_EQ(base64::decode("Zm9vYg"), "foob");    // two values: one byte
    EXPECT_EQ(base64::decode("Zm9vY"), "foo");      // one value: nothing
    EXPECT_EQ(base64::decode("Y"), "");
}

}  // namespace
