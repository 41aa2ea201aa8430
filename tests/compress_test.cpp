// Record compression: the byte contract of the coder, the inverse expansion,
// malformed input to the expander, and the indexed search against the plain
// scan of the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "database/database.h"
#include "tests/test_util.h"

namespace {

std::string Operate(const std::string& input, uint32_t (CompressionBuffer::*operation)()) {
    CompressionBuffer buffer(static_cast<uint32_t>(input.size()));
    if (!input.empty()) std::memcpy(buffer.buffer, input.data(), input.size());
    buffer.length = static_cast<uint32_t>(input.size());
    uint32_t returned = (buffer.*operation)();
    EXPECT_EQ(returned, buffer.length);
    return std::string(reinterpret_cast<const char*>(buffer.buffer), buffer.length);
}

std::string CompressedChecked(const std::string& input) { return Operate(input, &CompressionBuffer::Compress); }
std::string Expanded(const std::string& input) { return Operate(input, &CompressionBuffer::Decompress); }

std::string PlainScan(const std::string& input) {
    std::vector<unsigned char> out =
        CompressPlainScan(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    return std::string(out.begin(), out.end());
}

// Checks the indexed coder against the reference scan and the expansion
// against the input; returns false (with a failure) on the first mismatch.
bool Agrees(const std::string& input, const std::string& what) {
    std::string indexed = CompressedChecked(input);
    std::string plain = PlainScan(input);
    if (indexed != plain) {
        ADD_FAILURE() << what << " (" << input.size() << " bytes): indexed and plain scan differ\n"
                      << "plain   " << Hex(plain) << "\nindexed " << Hex(indexed);
        return false;
    }
    if (Expanded(indexed) != input) {
        ADD_FAILURE() << what << " (" << input.size() << " bytes): expansion differs from the input";
        return false;
    }
    return true;
}

// Text shaped like a rendered stream: lines of words with items between.
std::string RenderedLikeStream(std::mt19937& random, size_t size) {
    static const char* words[] = {"the", "news", "Pilot", "handheld", "of", "and", "page",
                                  "Index", "link", "World", "to", "a", "Sports", "weather",
                                  "(c)", "1998", "HTML", "is", "@home", "Zurich"};
    std::string stream = Bytes({5, 6, 0});
    while (stream.size() < size) {
        switch (random() % 6) {
            case 0: stream += Bytes({5, 6, int(random() % 40)}); break;
            case 1: stream += Bytes({3, int(random() % 3)}); break;
            case 2: stream += std::string("\x01") + "" + '\0' + "sub/page" + std::to_string(random() % 30) + ".htm" + '\0'; break;
            default: {
                stream += '\x07';
                for (int n = 1 + random() % 8; n > 0; n--) {
                    stream += words[random() % (sizeof words / sizeof *words)];
                    if (n > 1) stream += ' ';
                }
                stream += '\0';
            }
        }
    }
    stream.resize(size - 1);
    return stream + '\x02';
}

}  // namespace

TEST(Compress, ByteExamples) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"abcabc", "abcabc"},
        {"abcabcx", Bytes({0x61, 0x62, 0x63, 0x80, 0x18, 0x78})},
        {"a b", Bytes({0x61, 0xE2})},
        {"a 1", Bytes({0x61, 0x20, 0x31})},
        {"x  y", Bytes({0x78, 0x20, 0x20, 0x79})},
        {"end ", Bytes({0x65, 0x6E, 0x64, 0x20})},
        {Bytes({0x80, 0x81, 0x82}), Bytes({0x03, 0x80, 0x81, 0x82})},
        {Bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}),
         Bytes({0x08, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x01, 0x88})},
        {Bytes({0x20, 0x80}), Bytes({0x20, 0x01, 0x80})},
        {"abcd abcd!", Bytes({0x61, 0x62, 0x63, 0x64, 0x20, 0x80, 0x29, 0x21})},
        {std::string(23, 'a') + "!", Bytes({0x61, 0x80, 0x0F, 0x80, 0x5F, 0x61, 0x61, 0x21})},
        // Bytes that need no count stand for themselves, 0x00 included; the
        // count bytes 01..08 themselves need one.
        {Bytes({0x00, 0x09, 0x7F}), Bytes({0x00, 0x09, 0x7F})},
        {Bytes({0x01, 0x08}), Bytes({0x02, 0x01, 0x08})},
        // A pending space before a byte that needs a count: space, then the run.
        {Bytes({0x41, 0x20, 0x01, 0x02}), Bytes({0x41, 0x20, 0x02, 0x01, 0x02})},
        // A copy code between two runs keeps them apart.
        {Bytes({0x90, 'a', 'b', 'c', 'a', 'b', 'c', 0x91, '.'}),
         Bytes({0x01, 0x90, 'a', 'b', 'c', 0x80, 0x18, 0x01, 0x91, '.'})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(c.expected), Hex(CompressedChecked(c.input))) << "input " << Hex(c.input);
        EXPECT_EQ(Hex(c.expected), Hex(PlainScan(c.input))) << "input " << Hex(c.input);
        EXPECT_EQ(c.input, Expanded(c.expected)) << "input " << Hex(c.input);
    }
}

TEST(Compress, CopiesReachBackAtMost2047Bytes) {
    auto tail = [](const std::string& coded) { return Hex(coded.substr(coded.size() - 4)); };
    // Every byte of the repeat lies 2,048 bytes back, out of reach: all of
    // it is coded byte by byte.
    std::string far = "QRSTUVWXYZ" + std::string(2038, '.') + "QRSTUVWXYZ!";
    std::string farCoded = CompressedChecked(far);
    EXPECT_EQ("QRSTUVWXYZ!", farCoded.substr(farCoded.size() - 11));
    // 2,047 bytes back is inside: distance 2047, length 10 = 0xBFFF.
    std::string near = "QRSTUVWXYZ" + std::string(2037, '.') + "QRSTUVWXYZ!";
    EXPECT_EQ(Hex(Bytes({0xBF, 0xFF, 0x21})), tail(CompressedChecked(near)).substr(3));
    EXPECT_TRUE(Agrees(far, "far"));
    EXPECT_TRUE(Agrees(near, "near"));
}

TEST(Compress, IndexedSearchMatchesPlainScan) {
    std::mt19937 random(20240601);
    size_t compared = 0;
    // Adversarial shapes first.
    std::vector<std::string> inputs;
    inputs.push_back(std::string(15000, 'a'));
    inputs.push_back(std::string(15000, ' '));
    inputs.push_back(std::string(15000, '\0'));
    inputs.push_back(std::string(15000, '\x80'));
    for (int period = 1; period <= 12; period++) {
        std::string unit;
        for (int i = 0; i < period; i++) unit += static_cast<char>('a' + (i * 7) % 26);
        std::string text;
        while (text.size() < 5000) text += unit;
        inputs.push_back(text);
        inputs.push_back(text + "!" + text.substr(0, 1234) + "?");
    }
    std::string all;
    for (int round = 0; round < 12; round++)
        for (int b = 0; b < 256; b++) all += static_cast<char>(round % 2 ? 255 - b : b);
    inputs.push_back(all);
    std::string spaces;
    for (int round = 0; round < 40; round++)
        for (int c = 0x40; c <= 0x7F; c++) spaces += std::string(" ") + static_cast<char>(c);
    inputs.push_back(spaces);
    std::string spaceRuns;
    for (int i = 0; i < 3000; i++) spaceRuns += std::string(random() % 4, ' ') + static_cast<char>(0x40 + random() % 64);
    inputs.push_back(spaceRuns);
    // Many hash collisions: one byte pattern shifted through all values.
    std::string shifted;
    for (int i = 0; i < 5000; i++) shifted += static_cast<char>((i * 31) % 7 + (i / 97) * 3);
    inputs.push_back(shifted);
    for (const std::string& input : inputs) {
        compared++;
        if (!Agrees(input, "adversarial")) return;
    }

    // Random inputs over alphabets from two symbols to all 256 bytes.
    for (int i = 0; i < 3000; i++) {
        int alphabet = std::vector<int>{2, 3, 4, 8, 27, 64, 256}[random() % 7];
        size_t size = i % 50 == 0 ? 2000 + random() % 13001 : random() % 400;
        std::string input;
        for (size_t k = 0; k < size; k++) {
            int symbol = random() % alphabet;
            input += static_cast<char>(alphabet == 27 ? (symbol == 26 ? ' ' : 'a' + symbol) : symbol);
        }
        compared++;
        if (!Agrees(input, "random #" + std::to_string(i))) return;
    }
    for (int i = 0; i < 200; i++) {
        size_t size = i % 10 == 0 ? 15000 : 20 + random() % 3000;
        compared++;
        if (!Agrees(RenderedLikeStream(random, size), "stream #" + std::to_string(i))) return;
    }
    std::printf("indexed and plain scan agreed on %zu inputs\n", compared);
}

TEST(Compress, FullSizeBodiesRoundTrip) {
    std::mt19937 random(7);
    std::string body = RenderedLikeStream(random, 15000);
    std::string coded = CompressedChecked(body);
    EXPECT_LT(coded.size(), body.size());
    EXPECT_EQ(body, Expanded(coded));
    // Larger than any body the converter compresses: still exact.
    std::string large = RenderedLikeStream(random, 40000);
    EXPECT_EQ(large, Expanded(CompressedChecked(large)));
    // Incompressible bytes that all need counts: output at most 9/8 of input
    // plus one.
    std::string noisy;
    for (int i = 0; i < 15000; i++) noisy += static_cast<char>(0x80 + random() % 128);
    std::string codedNoisy = CompressedChecked(noisy);
    EXPECT_LE(codedNoisy.size(), noisy.size() * 9 / 8 + 1);
    EXPECT_EQ(noisy, Expanded(codedNoisy));
}

TEST(Compress, Throughput) {
    std::mt19937 random(3);
    std::string body = RenderedLikeStream(random, 15000);
    auto rate = [&body](bool indexed, int rounds) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; i++) {
            if (indexed)
                CompressedChecked(body);
            else
                PlainScan(body);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return body.size() * rounds / seconds / 1e6;
    };
    double plain = rate(false, 3);
    double indexed = rate(true, 30);
    std::printf("15,000-byte stream: plain scan %.1f MB/s, indexed %.1f MB/s (%.0fx)\n", plain, indexed,
                indexed / plain);
    EXPECT_GT(indexed, plain);
}

TEST(Decompress, StopsAtFirstMalformedCode) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {Bytes({0x01}), ""},                                  // count with nothing after it
        {Bytes({0x61, 0x03, 0x62}), "a"},                     // count cut off by the end
        {Bytes({0x80}), ""},                                  // copy cut off
        {Bytes({0x61, 0x62, 0x80}), "ab"},                    // copy cut off after output
        {Bytes({0x61, 0x80, 0x18, 0x62}), "a"},               // distance 3, only 1 byte out
        {Bytes({0x61, 0x62, 0x63, 0x80, 0x00, 0x64}), "abc"}, // distance 0
        {Bytes({0x61, 0x80, 0x0F, 0xE2}), std::string(11, 'a') + " b"},  // overlapping copy
        {Bytes({0x00, 0x09, 0x0A}), Bytes({0x00, 0x09, 0x0A})},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(c.expected), Hex(Expanded(c.input))) << Hex(c.input);
}

TEST(Decompress, OutputGrowsPastFifteenThousand) {
    std::string coded = "a";
    for (int i = 0; i < 3000; i++) coded += Bytes({0x80, 0x0F});  // distance 1, length 10
    EXPECT_EQ(std::string(30001, 'a'), Expanded(coded));
}

TEST(ExpandNewlines, LineFeedsGetCarriageReturns) {
    EXPECT_EQ("", Operate("", &CompressionBuffer::ExpandNewlines));
    EXPECT_EQ("a\r\nb\r\r\n\r\n", Operate("a\nb\r\n\n", &CompressionBuffer::ExpandNewlines));
}
