// Blind mutations for the replay driver: each one a pure function of the seed, its number and the corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paramlab::replay {

using Bytes = std::vector<uint8_t>;

// Mutation number `number` of the run with `seed`: a corpus input chosen by them, changed by one
// to eight stacked edits (bits, bytes, interesting values, inserts, erases, copies within the
// input and from another, cuts, tokens of the targets' syntaxes), at most max_size bytes long.
// The same arguments give the same bytes on every platform, so a find replays from its numbers.
Bytes mutation(const std::vector<Bytes>& corpus, uint64_t seed, uint64_t number, size_t max_size);

}  // namespace paramlab::replay
