/*
 * Damages valid input with random edits and checks that a batch of damaged inputs gave both
 * outcomes. One generator, seeded in the constructor, makes every choice, so each result depends
 * on all the draws before it: adding or reordering a draw changes the later inputs of the same
 * seed.
 */
#include "folian/filters/testing/InputMutator.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "folian/filters/testing/ToolFixtures.h"

namespace Zorvane::Folian::COS::Filter::Testing {

InputMutator::InputMutator(unsigned fallbackSeed) : random_(MutationSeed(fallbackSeed)) {}

std::string InputMutator::Mutate(std::string data, int maxEdits)
{
    const bool wasEmpty = data.empty();
    const int edits = 1 + static_cast<int>(random_() % static_cast<unsigned>(maxEdits < 1 ? 1 : maxEdits));
    for (int e = 0; e < edits; ++e) {
        // Empty data draws no position and keeps 0, which insert, erase and resize accept.
        const std::size_t at = data.empty() ? 0 : random_() % data.size();
        switch (random_() % 8) {
        case 0:
        case 1:
            if (!data.empty())
                data[at] = static_cast<char>(data[at] ^ (1 << (random_() % 8)));
            break;
        case 2:
            if (!data.empty())
                data[at] = static_cast<char>(random_());
            break;
        case 3:
            data.insert(at, 1 + random_() % 4, static_cast<char>(random_()));
            break;
        case 4:
            // The drawn length may pass the end: erase, like substr below, stops there.
            data.erase(at, 1 + random_() % 16);
            break;
        case 5:
            if (!data.empty())
                data.insert(at, data.substr(at, 1 + random_() % 64));
            break;
        case 6:
            // Special values where lengths and counts live.
            if (!data.empty()) {
                static const unsigned char kSpecial[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
                data[at] = static_cast<char>(kSpecial[random_() % sizeof kSpecial]);
            }
            break;
        default:
            // A cut loses everything from the position on, so only one in three draws makes it,
            // about 1 edit in 24.
            if (random_() % 3 == 0)
                data.resize(at);
            break;
        }
    }
    // An erasure or a cut at position 0 can empty the data.
    if (data.empty() && !wasEmpty)
        data.push_back(static_cast<char>(random_()));
    return data;
}

void ExpectDecodedAndRefused(const char* what, const MutationOutcomes& outcomes)
{
    std::printf("%s: %d decoded, %d refused\n", what, outcomes.Decoded, outcomes.Refused);
    EXPECT_GT(outcomes.Decoded, 0) << what << ": no mutated input got through";
    EXPECT_GT(outcomes.Refused, 0) << what << ": no mutated input was refused";
}

} // namespace Zorvane::Folian::COS::Filter::Testing
