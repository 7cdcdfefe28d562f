// Ogg Vorbis files of any content, opened by their reader, then read, seeked and pushed to the end.
// The mutator changes bytes inside the pages and then gives each page its right checksum, so
// that the changes reach the decoder instead of being dropped with their page.
#include <random>
#include <vector>

#include "audio/FileReaderVorbis.h"
#include "audio/OggPage.h"
#include "tests/fuzz/AudioDrive.h"
#include "tests/fuzz/FuzzRoot.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

struct PageSpan {
    size_t at = 0;
    audio::OggPageHeader header;
};

// The whole pages one after another from the start (a gap of other bytes ends the walk).
std::vector<PageSpan> pages_of(const uint8_t* data, size_t size) {
    std::vector<PageSpan> pages;
    size_t at = 0;
    while (auto header = audio::parse_ogg_page_header({data + at, size - at})) {
        if (header->page_size() > size - at) {
            break;
        }
        pages.push_back({at, *header});
        at += header->page_size();
    }
    return pages;
}

void fix_checksums(uint8_t* data, size_t size) {
    for (const PageSpan& page : pages_of(data, size)) {
        audio::set_ogg_page_checksum({data + page.at, page.header.page_size()});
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
    const size_t body_size = page.header.body_size;
    if (body_size > 0) {
        uint8_t* body = data + page.at + page.header.header_size;
        // The body keeps its size, so the lacing table stays true.
        std::vector<uint8_t> copy(body, body + body_size);
        const size_t changed = LLVMFuzzerMutate(copy.data(), copy.size(), copy.size());
        std::copy(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(changed), body);
    }
    audio::set_ogg_page_checksum({data + page.at, page.header.page_size()});
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_root::write_file("f.ogg", data, size);
    fuzz_audio::open_and_drive<audio::FileReaderVorbis, audio::AudioFormatVorbis>(u"\\f.ogg", size);
    return 0;
}
