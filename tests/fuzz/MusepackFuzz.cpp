// Musepack files of any content, opened by their reader, then read, seeked and pushed to the end.
// The mutator gives the stream header its right checksum after every change, so that changed
// counts (samples, beginning silence) and format reach the decoder and its seeks instead of
// having the file refused.
#include <random>
#include <vector>

#include "audio/readers/FileReaderMPC.h"
#include "tests/audio/support/MusepackBytes.h"
#include "tests/fuzz/AudioDrive.h"
#include "tests/fuzz/FuzzRoot.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// Counts of a header that the stream may not hold, and some it does.
uint64_t some_count(std::minstd_rand& random) {
    const uint64_t counts[] = {0, 1, 575, 576, 1152, 44100, uint64_t{1} << 31, uint64_t{1} << 40, UINT64_MAX >> 1};
    return random() % 2 == 0 ? counts[random() % std::size(counts)] : random() % 400000;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz_root::enter("mpc") ? 0 : 1; }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    const std::vector<musepack_bytes::Packet> packets = musepack_bytes::packets_of(data, size);
    const unsigned choice = random() % 8;
    // Now and then the packets themselves change (keys, sizes, whole packets).
    if (packets.empty() || choice == 0) {
        size = LLVMFuzzerMutate(data, size, max_size);
        musepack_bytes::fix_header_checksum(data, size);
        return size;
    }
    if (choice == 1) {
        const std::vector<uint8_t> changed =
            musepack_bytes::with_header_counts({data, data + size}, some_count(random), some_count(random));
        if (changed.size() <= max_size) {
            std::copy(changed.begin(), changed.end(), data);
            return changed.size();
        }
        return size;
    }
    // Most of the time one packet's body, half of them the stream header's.
    size_t pick = random() % packets.size();
    for (size_t i = 0; random() % 2 == 0 && i < packets.size(); ++i) {
        if (packets[i].is("SH")) {
            pick = i;
        }
    }
    const musepack_bytes::Packet& packet = packets[pick];
    if (packet.size > packet.header) {
        uint8_t* body = data + packet.at + packet.header;
        // The body keeps its size, so the packets around it stay where they are.
        std::vector<uint8_t> copy(body, body + (packet.size - packet.header));
        const size_t changed = LLVMFuzzerMutate(copy.data(), copy.size(), copy.size());
        std::copy(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(changed), body);
    }
    musepack_bytes::fix_header_checksum(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_root::write_file("f.mpc", data, size);
    fuzz_audio::open_and_drive<audio::FileReaderMPC, audio::AudioFormatMPC>(u"\\f.mpc", size);
    return 0;
}
