/*
 * Checks the Z85 encoder and the invoke keys made with it. Every four bytes become five
 * characters, so a key of 20 characters carries 16 bytes from the random source. That source can
 * be replaced by a callback, which makes both its failure and the exact encoding testable.
 */
#include "bridge/invoke_key.h"
#include "bridge/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

TEST(Z85, EncodesTheKnownVector)
{
    const std::array<std::uint8_t, 8> bytes { 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B };
    EXPECT_EQ(bridge::z85Encode(bytes), "HelloWorld");
}

TEST(Z85, RefusesLengthsThatAreNotMultiplesOfFour)
{
    const std::array<std::uint8_t, 3> bytes { 1, 2, 3 };
    EXPECT_FALSE(bridge::z85Encode(bytes));
}

TEST(Z85, ExtremesUseFirstAndLastDigits)
{
    EXPECT_EQ(bridge::z85Encode(std::array<std::uint8_t, 4> { 0, 0, 0, 0 }), "00000");
    EXPECT_EQ(bridge::z85Encode(std::array<std::uint8_t, 4> { 0xFF, 0xFF, 0xFF, 0xFF }), "%nSc0");
}

TEST(InvokeKey, TwentyCharactersOfTheAlphabetAndNewEachTime)
{
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        auto key = bridge::makeInvokeKey();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->size(), 20u);
        for (char c : *key)
            EXPECT_NE(bridge::kZ85Alphabet.find(c), std::string_view::npos) << c;
        // The set drops duplicates, so a single repeated key would leave fewer than 50 entries.
        keys.insert(*key);
    }
    EXPECT_EQ(keys.size(), 50u);
}

TEST(InvokeKey, FailsWhenTheRandomSourceFails)
{
    // A source that reports failure must yield no key, rather than one made from bytes it never
    // filled.
    EXPECT_FALSE(bridge::makeInvokeKey([](std::span<std::uint8_t>) { return false; }));
}

TEST(InvokeKey, EncodesExactlyTheSourceBytes)
{
    auto key = bridge::makeInvokeKey([](std::span<std::uint8_t> out) {
        const std::uint8_t vector[] = { 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B };
        // The 8-byte vector repeats to fill the 16 bytes asked for, hence "HelloWorld" twice.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = vector[i % 8];
        return true;
    });
    EXPECT_EQ(key, "HelloWorldHelloWorld");
}

} // namespace
