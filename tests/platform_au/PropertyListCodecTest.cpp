// The byte form of saved-state dictionaries: round trips, and refusal of
// anything malformed without touching the destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/au/PropertyListCodec.h"

using namespace au;

namespace {

// Holds each kind of value the codec knows, with the awkward ones among them: an empty text, zero
// bytes within data, a dictionary in a dictionary, and a key and text that contain a zero.
PropertyDictionary sample() {
    PropertyDictionary inner;
    inner.set("empty", PropertyValue(""));
    inner.set("zeros", PropertyValue(std::vector<std::uint8_t>{0, 0, 255, 0}));
    PropertyDictionary d;
    d.set("Bitmap64L", PropertyValue("iVBORw0KGgo="));
    d.set("version", PropertyValue(0.0));
    // Far beyond the range of a float, so it survives only if numbers are kept as doubles.
    d.set("negative", PropertyValue(-1.5e300));
    d.set("data", PropertyValue(std::vector<std::uint8_t>{1, 2, 3}));
    d.set("nested", PropertyValue(inner));
    // The lengths 13 and 14 are needed because a string built from the bare literal would end at
    // the zero, leaving "key" and "text".
    d.set(std::string("key\0with zero", 13), PropertyValue(std::string("text\0with zero", 14)));
    return d;
}

// Preset content for the destination, which shows whether a refused parse has written to it.
PropertyDictionary marker() {
    PropertyDictionary d;
    d.set("untouched", PropertyValue(1.0));
    return d;
}

TEST(PropertyListCodec, RoundTripsEveryValueType) {
    const PropertyDictionary d = sample();
    const std::vector<std::uint8_t> bytes = PropertyListCodec::Serialise(d);
    PropertyDictionary back;
    ASSERT_TRUE(PropertyListCodec::Parse(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.find("nested")->dictionary().find("zeros")->data().size(), 4u);
}

TEST(PropertyListCodec, RoundTripsAnEmptyDictionary) {
    const std::vector<std::uint8_t> bytes = PropertyListCodec::Serialise(PropertyDictionary{});
    // Starts out filled, so a successful parse has to replace the old entries and not merge into
    // them.
    PropertyDictionary back = marker();
    ASSERT_TRUE(PropertyListCodec::Parse(bytes.data(), bytes.size(), back));
    EXPECT_TRUE(back.empty());
}

TEST(PropertyListCodec, RefusesEveryTruncation) {
    const std::vector<std::uint8_t> bytes = PropertyListCodec::Serialise(sample());
    // Covers every proper prefix, from no bytes up to one byte short.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        PropertyDictionary out = marker();
        ASSERT_FALSE(PropertyListCodec::Parse(bytes.data(), n, out)) << "prefix of " << n << " bytes";
        ASSERT_EQ(out, marker());
    }
}

// Four magic bytes and the version byte, which come before the top-level dictionary.
std::vector<std::uint8_t> header() { return {'T', 'S', 'V', 'P', 0x01}; }

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> nested(int depth) {
    // depth dictionaries, each the only value of the one above under key "k".
    std::vector<std::uint8_t> v = {'D', 0, 0, 0, 0};
    // Wraps from the inside out. Each round puts 10 bytes in front: the tag, an entry count of 1
    // and a key length of 1, both four bytes with the lowest first, and the key. nested(3) is 5 +
    // 2 x 10 = 25 bytes.
    for (int i = 1; i < depth; ++i) v = std::vector<std::uint8_t>{'D', 1, 0, 0, 0, 1, 0, 0, 0, 'k'} + v;
    return v;
}

TEST(PropertyListCodec, RefusesMalformedInput) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The huge counts and lengths claim far more than the few bytes that follow, so they have to
    // be checked against the input that is left.
    const Case cases[] = {
        {"nothing", {}},
        {"wrong magic", std::vector<std::uint8_t>{'T', 'S', 'V', 'X', 0x01, 'D', 0, 0, 0, 0}},
        {"wrong version", std::vector<std::uint8_t>{'T', 'S', 'V', 'P', 0x02, 'D', 0, 0, 0, 0}},
        {"top level is a text", header() + std::vector<std::uint8_t>{'T', 0, 0, 0, 0}},
        {"trailing byte", header() + std::vector<std::uint8_t>{'D', 0, 0, 0, 0, 0}},
        {"unknown tag", header() + std::vector<std::uint8_t>{'D', 1, 0, 0, 0, 1, 0, 0, 0, 'k', 'X'}},
        {"duplicate key",
         header() + std::vector<std::uint8_t>{'D', 2, 0, 0, 0, 1, 0, 0, 0, 'k', 'T', 0, 0, 0, 0, 1, 0, 0, 0, 'k',
                                              'T', 0, 0, 0, 0}},
        {"huge entry count", header() + std::vector<std::uint8_t>{'D', 0xFF, 0xFF, 0xFF, 0xFF}},
        {"text longer than the input",
         header() + std::vector<std::uint8_t>{'D', 1, 0, 0, 0, 1, 0, 0, 0, 'k', 'T', 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"key longer than the input", header() + std::vector<std::uint8_t>{'D', 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'k'}},
        {"nested too deep", header() + nested(PropertyListCodec::kMaxDepth + 1)},
    };
    for (const Case& c : cases) {
        PropertyDictionary out = marker();
        EXPECT_FALSE(PropertyListCodec::Parse(c.bytes.data(), c.bytes.size(), out)) << c.what;
        EXPECT_EQ(out, marker()) << c.what;
    }
    PropertyDictionary out;
    // The top-level dictionary counts as depth 1, so exactly kMaxDepth of them pass and one more
    // is refused above.
    const std::vector<std::uint8_t> deepest = header() + nested(PropertyListCodec::kMaxDepth);
    EXPECT_TRUE(PropertyListCodec::Parse(deepest.data(), deepest.size(), out)) << "the deepest allowed nesting";
    EXPECT_FALSE(PropertyListCodec::Parse(nullptr, 10, out));
}

}  // namespace
