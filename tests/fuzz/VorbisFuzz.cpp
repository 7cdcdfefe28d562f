// Ogg Vorbis files of any content, opened by their reader, then read, seeked and pushed to the end.
// The mutator changes bytes inside the pages and then gives each page its right checksum, so
// that the changes reach the decoder instead of being dropped with their page.
#include <ogg/ogg.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/readers/FileReaderVorbis.h"
#include "tests/fuzz/AudioDrive.h"
#include "tests/fuzz/FuzzRoot.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

struct PageSpan {
    size_t at = 0;
    size_t header_size = 0;  // the fixed header and the lacing table
    size_t body_size = 0;
};

// The whole pages one after another from the start, as their headers lay them out, true
// checksums or not (a gap of other bytes ends the walk).
std::vector<PageSpan> pages_of(const uint8_t* data, size_t size) {
    constexpr size_t kFixedHeader = 27;
    std::vector<PageSpan> pages;
    for (size_t at = 0; size - at >= kFixedHeader && std::memcmp(data + at, "OggS", 4) == 0;) {
        PageSpan page{at, kFixedHeader + data[at + kFixedHeader - 1], 0};
        if (size - at < page.header_size) {
            break;
        }
        for (size_t i = kFixedHeader; i < page.header_size; ++i) {
            page.body_size += data[at + i];
        }
        if (size - at - page.header_size < page.body_size) {
            break;
        }
        pages.push_back(page);
        at += page.header_size + page.body_size;
    }
    return pages;
}

void set_checksum(uint8_t* data, const PageSpan& span) {
    ogg_page page{data + span.at, static_cast<long>(span.header_size), data + span.at + span.header_size,
                  static_cast<long>(span.body_size)};
    ogg_page_checksum_set(&page);
}

void fix_checksums(uint8_t* data, size_t size) {
    for (const PageSpan& page : pages_of(data, size)) {
        set_checksum(data, page);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz_root::enter("vorbis") ? 0 : 1; }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    const std::vector<PageSpan> pages = pages_of(data, size);
    // Now and then the framing itself changes (lengths, lacing, flags, whole pages).
    if (pages.empty() || random() % 8 == 0) {
        size = LLVMFuzzerMutate(data, size, max_size);
        fix_checksums(data, size);
        return size;
    }
    // Most of the time one page body, half of them among the three header pages where the
    // codebooks and the stream's layout are.
    const size_t pick = random() % 2 == 0 ? random() % std::min<size_t>(pages.size(), 3) : random() % pages.size();
    const PageSpan& page = pages[pick];
    if (page.body_size > 0) {
        uint8_t* body = data + page.at + page.header_size;
        // The body keeps its size, so the lacing table stays true.
        std::vector<uint8_t> copy(body, body + page.body_size);
        const size_t changed = LLVMFuzzerMutate(copy.data(), copy.size(), copy.size());
        std::copy(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(changed), body);
    }
    set_checksum(data, page);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_root::write_file("f.ogg", data, size);
    fuzz_audio::open_and_drive<audio::FileReaderVorbis, audio::AudioFormatVorbis>(u"\\f.ogg", size);
    return 0;
}
