#pragma once

#include <cstddef>
#include <random>
#include <string>

// The one input mutator of the seeded mutation tests: random edits of a
// valid input (bits flipped, bytes replaced, inserted, deleted or repeated,
// and cuts), from a fixed seed unless PLOTMERE_MUTATION_SEED names another,
// so a failure can be replayed and a longer hunt run by hand.
namespace Zorvane::Folian::COS::Filter::Testing {

class InputMutator {
public:
    explicit InputMutator(unsigned fallbackSeed);

    // One to maxEdits random edits of `data`; never empty when `data` is not.
    std::string Mutate(std::string data, int maxEdits = 8);

    // The generator behind the edits, for parameters drawn beside them.
    std::mt19937& Random() { return random_; }
    unsigned Next() { return static_cast<unsigned>(random_()); }

private:
    std::mt19937 random_;
};

// What mutated inputs came to. A test expects both kinds: inputs that all
// fail early never reach the decoder's inner paths, and inputs that all
// succeed are not damaged enough to test its checks.
struct MutationOutcomes {
    int Decoded = 0;
    int Refused = 0;
};
// Adds a failure naming `what` when either count is zero; prints the counts.
void ExpectDecodedAndRefused(const char* what, const MutationOutcomes& outcomes);

} // namespace Zorvane::Folian::COS::Filter::Testing
