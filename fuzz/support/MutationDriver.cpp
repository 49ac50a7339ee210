// Runs a fuzz target without libFuzzer, for compilers that lack it: every seed file once, then
// seeded mutations of them (bit flips, byte changes, inserts, cuts, splices) until the time is up.
// The run is reproducible: the same seeds and iteration count give the same inputs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The linked fuzz target, called with every seed and then every mutated input; its return value is
// ignored, so a failure shows only as the target aborting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// Xorshift with shifts 13, 7 and 17: a nonzero state never becomes zero, and the same start gives
// the same sequence.
struct Rng {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Result lies in [0, n), and n of 0 gives 0 rather than a division by zero.
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

// Appends each regular file below the folder as one seed; with the error_code, a folder that
// cannot be opened adds nothing instead of throwing.
void readSeeds(const std::filesystem::path& folder, std::vector<Bytes>& seeds) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

// The byte values that case 1 writes over a random position.
const uint8_t kInteresting[] = {0, 1, 0x7f, 0x80, 0xff, '\r', '\n', ' ', '0', '9', ':', ';', '<', '>', '"', '-', '.'};

// Copies one seed and applies 1 to 6 random steps, for example below(6) = 2 gives 3 steps.
Bytes mutate(const std::vector<Bytes>& seeds, Rng& rng) {
    Bytes input = seeds[rng.below(seeds.size())];
    const size_t steps = 1 + rng.below(6);
    for (size_t step = 0; step < steps; ++step) {
        switch (rng.below(6)) {
            case 0:
                if (!input.empty()) input[rng.below(input.size())] ^= static_cast<uint8_t>(1u << rng.below(8));
                break;
            case 1:
                if (!input.empty()) input[rng.below(input.size())] = kInteresting[rng.below(sizeof kInteresting)];
                break;
            case 2: {
                // at may equal the size, so bytes can be added at the end; one random byte is
                // inserted 1 to 4 times.
                const size_t at = rng.below(input.size() + 1);
                input.insert(input.begin() + static_cast<long>(at), 1 + rng.below(4), static_cast<uint8_t>(rng.next()));
                break;
            }
            case 3:
                if (!input.empty()) {
                    const size_t at = rng.below(input.size());
                    // Cut length runs from 1 to the smaller of 16 and the bytes left from at, so
                    // the erase never passes the end: size 10 and at 7 give 1 to 3.
                    const size_t len = 1 + rng.below(std::min<size_t>(16, input.size() - at));
                    input.erase(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + len));
                }
                break;
            case 4:
                // Truncates to a random length from 0 up to the current size; it never grows the
                // input.
                input.resize(rng.below(input.size() + 1));
                break;
            // Splice: inserts a nonempty random slice of a seed, possibly the same one, at a
            // random position; an empty seed skips the step.
            default: {
                const Bytes& other = seeds[rng.below(seeds.size())];
                if (other.empty()) break;
                const size_t from = rng.below(other.size());
                const size_t len = 1 + rng.below(other.size() - from);
                const size_t at = rng.below(input.size() + 1);
                input.insert(input.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                             other.begin() + static_cast<long>(from + len));
                break;
            }
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        // "--seconds=" is 10 characters, and atof reads the rest; every other argument is treated
        // as a seed folder.
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        else readSeeds(argv[i], seeds);
    }
    // An empty seed keeps the seeds[...] index in mutate valid and lets inserts build input from
    // nothing.
    if (seeds.empty()) seeds.emplace_back();
    for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());

    // A fixed nonzero seed makes the mutated inputs repeat for the same seeds.
    Rng rng{0x9e3779b97f4a7c15ull};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The clock is checked only between batches of 64, so a run can overshoot by one batch;
        // runs counts every call.
        for (int batch = 0; batch < 64; ++batch, ++runs) {
            const Bytes input = mutate(seeds, rng);
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
    // Reached only when the target returned on every input.
    std::printf("%zu seeds, %lu mutated inputs, no failure\n", seeds.size(), runs);
    return 0;
}
