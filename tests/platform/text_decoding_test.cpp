#include "platform/text_decoding.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vendrel;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
        hex += ' ';
    }
    return hex;
}

struct Utf8Case {
    std::string bytes;
    std::u16string text;
};

} // namespace

TEST(TextDecoding, StrictUtf8DecodesEveryWellFormedForm) {
    const std::string ascii = "Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)";
    const Utf8Case cases[] = {
        {"", u""},
        {ascii, u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {Bytes({0xC2, 0x80}), u"\u0080"},
        {Bytes({0xC2, 0xA0}), u"\u00A0"},
        {Bytes({0xDF, 0xBF}), u"\u07FF"},
        {Bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {Bytes({0xE3, 0x81, 0x82}), u"\u3042"},
        {Bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
        {Bytes({0xEE, 0x80, 0x80}), u"\uE000"},
        {Bytes({0xEF, 0xBB, 0xBF}), u"\uFEFF"},
        {Bytes({0xEF, 0xBF, 0xBF}), u"\uFFFF"},
        {Bytes({0xF0, 0x90, 0x80, 0x80}), u"\U00010000"},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        // Multi-byte characters on and across the eight-byte boundaries of the ASCII scan.
        {"abcdefg" + Bytes({0xE6, 0x97, 0xA5}) + "hijklmnopq", u"abcdefg\u65E5hijklmnopq"},
        {"abcdefgh" + Bytes({0xF0, 0x9F, 0x98, 0x80}) + "12345678" + Bytes({0xC3, 0xA9}),
         u"abcdefgh\U0001F60012345678\u00E9"},
        // ASCII runs of whole 32-byte steps, ending the text or followed by more.
        {std::string(64, 'x'), std::u16string(64, u'x')},
        {std::string(32, 'x') + Bytes({0xC3, 0xA9}) + std::string(40, 'y'),
         std::u16string(32, u'x') + u"\u00E9" + std::u16string(40, u'y')},
    };
    for (const Utf8Case &c : cases) {
        const auto text = DecodeUtf8Strict(c.bytes);
        EXPECT_TRUE(IsStrictUtf8(c.bytes)) << Hex(c.bytes);
        ASSERT_TRUE(text.has_value()) << Hex(c.bytes);
        EXPECT_EQ(*text, c.text) << Hex(c.bytes);
    }
}

TEST(TextDecoding, StrictUtf8FailsWholeTextOnAnyInvalidSequence) {
    const std::string invalid[] = {
        Bytes({0x80}), // stray continuation byte
        Bytes({0xBF}),
        Bytes({0xC0, 0x80}),       // overlong U+0000
        Bytes({0xC1, 0xBF}),       // overlong U+007F
        Bytes({0xC2}),             // cut off
        Bytes({0xC2, 0x41}),       // continuation missing
        Bytes({0xE0, 0x80, 0x80}), // overlong
        Bytes({0xE0, 0x9F, 0xBF}), // overlong U+07FF
        Bytes({0xE3, 0x81}),       // cut off
        Bytes({0xE3, 0x81, 0x41}),
        Bytes({0xED, 0xA0, 0x80}),       // surrogate U+D800
        Bytes({0xED, 0xBF, 0xBF}),       // surrogate U+DFFF
        Bytes({0xF0, 0x80, 0x80, 0x80}), // overlong
        Bytes({0xF0, 0x8F, 0xBF, 0xBF}), // overlong U+FFFF
        Bytes({0xF0, 0x90, 0x80}),       // cut off
        Bytes({0xF4, 0x90, 0x80, 0x80}), // U+110000
        Bytes({0xF5, 0x80, 0x80, 0x80}),
        Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), // five-byte form
        Bytes({0xFE}),
        Bytes({0xFF}),
        // One bad byte anywhere fails the lot, whatever surrounds it.
        "abcdefgh" + Bytes({0x80}),
        "abcdefghijklmnop" + Bytes({0xE6, 0x97, 0xA5}) + "abcdefgh" + Bytes({0x93, 0xFA}) +
            "abcdefgh",
        std::string(1000, 'x') + Bytes({0xC3}),
    };
    for (const std::string &bytes : invalid) {
        EXPECT_FALSE(DecodeUtf8Strict(bytes).has_value()) << Hex(bytes);
        EXPECT_FALSE(IsStrictUtf8(bytes)) << Hex(bytes);
    }
}

// Qt's UTF-8 decoder also rejects overlong forms, surrogates and code points above
// U+10FFFF, replacing them with U+FFFD: on random byte strings made of the interesting
// bytes, the strict decoder must succeed exactly when Qt replaces nothing, with the same text.
TEST(TextDecoding, StrictUtf8AgreesWithQtOnRandomBytes) {
    const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                  0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(20240601);
    std::uniform_int_distribution<size_t> pick(0, sizeof pool - 1);
    std::uniform_int_distribution<int> length(1, 12);
    int decoded = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string bytes;
        for (int i = length(random); i > 0; --i)
            bytes += static_cast<char>(pool[pick(random)]);
        const QString qt = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const auto text = DecodeUtf8Strict(bytes);
        ASSERT_EQ(text.has_value(), !qt.contains(QChar::ReplacementCharacter)) << Hex(bytes);
        if (text) {
            ASSERT_EQ(*text, qt.toStdU16String()) << Hex(bytes);
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 1000); // the comparison covered valid texts too
}

TEST(TextDecoding, Utf16TakesUnitsAsTheyAreInEitherOrder) {
    const std::string bytes = Bytes({'L', 0, 0xE5, 0x65, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 0x7A});
    EXPECT_EQ(DecodeUtf16(bytes, ByteOrder::LittleEndian), u"L\u65E5\U0001F600\xDC00");
    const std::string big = Bytes({0, 'L', 0x65, 0xE5, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00, 0x41});
    EXPECT_EQ(DecodeUtf16(big, ByteOrder::BigEndian), std::u16string(u"L\u65E5\U0001F600\0", 5));
    EXPECT_EQ(DecodeUtf16(Bytes({0x41}), ByteOrder::LittleEndian), u"");
    EXPECT_EQ(DecodeUtf16("", ByteOrder::BigEndian), u"");
}

TEST(TextDecoding, Cp932DecodesJapaneseAndKeepsAscii) {
    const Utf8Case cases[] = {
        {"", u""},
        {"Filter: (name = '" + Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}) + "')\r\n",
         u"Filter: (name = '\u65E5\u672C\u8A9E')\r\n"},
        {Bytes({0x82, 0xA0, 0x83, 0x41}), u"\u3042\u30A2"}, // hiragana, katakana
        {Bytes({0xB1, 0xDF, 0xA1}), u"\uFF71\uFF9F\uFF61"}, // half-width katakana
        {Bytes({0x87, 0x40, 0xFA, 0x40}), u"\u2460\u2170"}, // NEC and IBM extensions
        {Bytes({0x81, 0x5F, 0x81, 0x60}), u"\uFF3C\uFF5E"},
        {"C:\\tmp ~", u"C:\\tmp ~"}, // 5C and 7E stay ASCII, as on Windows
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Utf8Case &c : cases) {
        const auto text = DecodeCp932(c.bytes);
        ASSERT_TRUE(text.has_value()) << Hex(c.bytes);
        EXPECT_EQ(*text, c.text) << Hex(c.bytes);
    }
}

TEST(TextDecoding, Cp932SubstitutesKatakanaMiddleDotForEachUnmappableByte) {
    EXPECT_EQ(kCp932Substitute, u'\u30FB');
    const Utf8Case cases[] = {
        {Bytes({0x80}), u"\u30FB"},
        {"a" + Bytes({0xA0}) + "b" + Bytes({0xFD, 0xFE, 0xFF}) + "c",
         u"a\u30FBb\u30FB\u30FB\u30FBc"},
        // A lead byte cut off by the end of the text.
        {"Limit" + Bytes({0x93}), u"Limit\u30FB"},
        // A lead byte without a valid second byte: the byte after it is read afresh.
        {Bytes({0x93}) + " x", u"\u30FB x"},
        {Bytes({0x93, 0x0D, 0x0A}), u"\u30FB\r\n"},
    };
    for (const Utf8Case &c : cases) {
        const auto text = DecodeCp932(c.bytes);
        ASSERT_TRUE(text.has_value()) << Hex(c.bytes);
        EXPECT_EQ(*text, c.text) << Hex(c.bytes);
    }
}

TEST(TextDecoding, Cp932OfLargeTextKeepsEveryCharacter) {
    // Enough text that iconv works through it in several calls and substitutes on the way.
    std::string bytes;
    std::u16string expected;
    for (int i = 0; i < 100000; ++i) {
        bytes += "Seq Scan " + Bytes({0x93, 0xFA, 0x80}) + "\r\n";
        expected += u"Seq Scan \u65E5\u30FB\r\n";
    }
    const auto text = DecodeCp932(bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(*text == expected);
}
