#include "quelm/Secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace Zorvane::Quelm {
namespace {

bool AllZero(const char* p, std::size_t n)
{
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

TEST(Secret, WipeZeroesTheWholeStorage)
{
    // A short string lives inline, a long one on the heap; both keep their
    // storage after the wipe, so it can be looked at.
    for (const std::size_t length : {5u, 15u, 16u, 100u}) {
        SCOPED_TRACE(length);
        std::string secret(length, 'k');
        secret.reserve(length + 40);
        secret.resize(3); // bytes past the end held the key too
        const char* storage = secret.data();
        const std::size_t capacity = secret.capacity();
        Wipe(secret);
        EXPECT_TRUE(secret.empty());
        EXPECT_EQ(secret.data(), storage);
        EXPECT_TRUE(AllZero(storage, capacity));
    }
}

TEST(Secret, WipedStringWipesWhenItGoes)
{
    // The object's own bytes after its destructor: a short key lived there.
    alignas(WipedString) unsigned char storage[sizeof(WipedString)];
    auto* secret = new (storage) WipedString{"short key"};
    ASSERT_NE(std::search(storage, storage + sizeof storage, secret->Value.begin(), secret->Value.end()),
              storage + sizeof storage);
    secret->~WipedString();
    const std::string key = "short key";
    EXPECT_EQ(std::search(storage, storage + sizeof storage, key.begin(), key.end()), storage + sizeof storage);
}

TEST(Secret, WipeBytes)
{
    unsigned char block[24];
    std::fill(std::begin(block), std::end(block), 0xA5);
    WipeBytes(block + 4, 16);
    EXPECT_EQ(block[3], 0xA5);
    EXPECT_TRUE(AllZero(reinterpret_cast<const char*>(block + 4), 16));
    EXPECT_EQ(block[20], 0xA5);
}

} // namespace
} // namespace Zorvane::Quelm
