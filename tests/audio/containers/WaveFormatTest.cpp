/*
 * Checks WAVE header parsing through the PCM, ADPCM and GSM readers and through open_wave, which
 * fills a record of the header's fields. Each file is built by riff_wave from a list of chunks,
 * written under its name in a DeviceRoot and opened by device path. which_opens fails a case if
 * more than one reader accepts a file, so a file opens as the one coding whose checks it passes,
 * or as none. The tests cover accepted and refused formats, every truncation, odd chunks with and
 * without pad bytes, damaged sizes, recorded fields and random bytes.
 */
#include "audio/containers/WaveFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/readers/FileReaderADPCM.h"
#include "audio/readers/FileReaderGSM.h"
#include "audio/readers/FileReaderPCM.h"
#include "base/File.h"
#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/WaveBytes.h"

using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::device_path;
using fixtures::riff_wave;

namespace {

// Which reader accepted a file; kNone when none did.
enum Opens { kNone, kPCM, kADPCM, kGSM };

// Each reader is opened twice: once to count acceptances, then in the order PCM, ADPCM, GSM to
// report the first. The order matters only when the count has already recorded a failure.
Opens which_opens(const std::string& name) {
    const std::u16string path = device_path(name);
    const int opened = int(audio::FileReaderPCM(path).is_open()) + int(audio::FileReaderADPCM(path).is_open()) +
                       int(audio::FileReaderGSM(path).is_open());
    // ADD_FAILURE is not fatal, so the case loop goes on and a reader is still reported.
    if (opened > 1) {
        ADD_FAILURE() << name << " opens as more than one coding";
    }
    if (audio::FileReaderPCM(path).is_open()) return kPCM;
    if (audio::FileReaderADPCM(path).is_open()) return kADPCM;
    if (audio::FileReaderGSM(path).is_open()) return kGSM;
    return kNone;
}

// Byte i is i * 7 modulo 256 (0, 7, 14 ... 252, 3). Unlike a constant fill, a read shifted by a
// pad byte or more yields different bytes.
std::vector<uint8_t> pcm_data(size_t n) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 7);
    return d;
}

// Both arguments are taken by value and the joined copy is returned. Used to give a fact chunk 8
// bytes.
std::vector<uint8_t> with_tail(std::vector<uint8_t> file, std::vector<uint8_t> tail) {
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

// A fact body stating 1000 samples. The truncation test caps ADPCM and GSM lengths at it, and
// open_wave records it as fact_samples.
const std::vector<uint8_t> kFact = fixtures::u32_bytes(1000);

}  // namespace

// In the PCM cases, 1 and 2 channels of 8, 16 or 24 bits open at rates from 1000 to 192000 Hz
// inclusive, with block_align equal to channels times bytes per sample: 4 for 2 channels of 16
// bits, 6 for 2 of 24. fmt bodies of 16, 18 and 19 bytes open; 12 does not. "data" must follow
// "fmt ", other chunks may precede it, and a chunk reaching past the file or a changed WAVE id at
// offset 8 refuses the file.
TEST(WaveFormat, AcceptsEachCodingOnlyByItsOwnChecks) {
    fixtures::DeviceRoot root;
    // ADPCM cases pair block_align with samples per block. A 256-byte mono block has a 7-byte
    // header carrying 2 samples and 249 bytes of two samples each: 500 in all. Blocks of 7 or 14
    // bytes, header only, and one sample per block are refused. The pair count may exceed seven
    // only if every pair is present. ADPCM and GSM need a fact chunk of at least 4 bytes. GSM
    // opens mono at 8000 Hz in 65-byte blocks of 320 samples; changing any of these, or omitting
    // cbSize, refuses it.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Extensible cases expect kPCM for an integer PCM sub-format in 8, 16 or 24 container
        // bits, with valid bits of 12, 20 or the full width, and a 22-byte extension; a longer
        // extension is passed over. Zero valid bits, more valid bits than the container, 32-bit or
        // float samples, three channels, a shorter extension or a cut sub-format refuse it.
        Opens expected;
    } cases[] = {
        {"pcm16", riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 22050, 4, 16).b}, {"data", pcm_data(400)}}), kPCM},
        {"pcm_fmt18", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 1, 8).u16(0).b}, {"data", pcm_data(10)}}), kPCM},
        {"pcm_fmt19_odd", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 1, 8).u16(0).u8(0).b}, {"data", pcm_data(10)}}), kPCM},
        {"pcm_list_first", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}, {"LIST", {1, 2, 3, 4}}, {"data", pcm_data(10)}}), kPCM},
        {"pcm_channels0", riff_wave({{"fmt ", fixtures::fmt_common(1, 0, 8000, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_bits0", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 0).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_rate0", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 0, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_align0", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 0, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_align_wrong", riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 8000, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_tag3", riff_wave({{"fmt ", fixtures::fmt_common(3, 1, 8000, 4, 32).b}, {"data", pcm_data(10)}}), kNone},
        // Only what the player and the encoder take: a header beyond them is no real file.
        {"pcm_3ch", riff_wave({{"fmt ", fixtures::fmt_common(1, 3, 8000, 6, 16).b}, {"data", pcm_data(12)}}), kNone},
        {"pcm_24bit", riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 8000, 6, 24).b}, {"data", pcm_data(12)}}), kPCM},
        {"pcm_24bit_align_wrong", riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 8000, 8, 24).b}, {"data", pcm_data(16)}}), kNone},
        {"pcm_3000ch", riff_wave({{"fmt ", fixtures::fmt_common(1, 3000, 8000, 6000, 16).b}, {"data", pcm_data(12000)}}), kNone},
        {"pcm_8192bit", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 1024, 8192).b}, {"data", pcm_data(2048)}}), kNone},
        {"pcm_rate3", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 3, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_rate999", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 999, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_rate1000", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 1000, 2, 16).b}, {"data", pcm_data(10)}}), kPCM},
        {"pcm_rate192000", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 192000, 2, 16).b}, {"data", pcm_data(10)}}), kPCM},
        {"pcm_rate192001", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 192001, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"pcm_rate_huge", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 659180676, 2, 16).b}, {"data", pcm_data(10)}}), kNone},
        {"fmt_short", riff_wave({{"fmt ", Bytes().u16(1).u16(1).u32(8000).u32(16000).b}, {"data", pcm_data(10)}}), kNone},
        {"fmt_past_end", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b, 5000}}), kNone},
        {"data_before_fmt", riff_wave({{"data", pcm_data(10)}, {"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}}), kNone},
        {"no_data", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}, {"LIST", {1, 2}}}), kNone},
        {"chunk_past_end", riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}, {"LIST", {1, 2}, 0xFFFFFFF0}, {"data", pcm_data(10)}}), kNone},
        {"not_wave", [] { auto f = riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}, {"data", pcm_data(10)}}); f[8] = 'A'; return f; }(), kNone},
        {"adpcm", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kADPCM},
        {"adpcm_stereo", riff_wave({{"fmt ", fixtures::fmt_adpcm(2, 512, 500).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kADPCM},
        {"adpcm_fact8", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500).b}, {"fact", with_tail(kFact, {9, 9, 9, 9})}, {"data", pcm_data(512)}}), kADPCM},
        {"adpcm_no_fact", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500).b}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_fact_short", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500).b}, {"fact", {1, 2}}, {"data", pcm_data(512)}}), kNone},
        // A file may list more pairs than the standard seven, not fewer, and must hold them all.
        {"adpcm_8_pairs", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500, 8).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kADPCM},
        {"adpcm_65535_pairs", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500, 0xFFFF).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kADPCM},
        {"adpcm_6_pairs", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500, 6).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_pairs_cut", [] { auto f = fixtures::fmt_adpcm(1, 256, 500); f.b.erase(f.b.end() - 4, f.b.end()); return riff_wave({{"fmt ", f.b}, {"fact", kFact}, {"data", pcm_data(512)}}); }(), kNone},
        {"adpcm_count_huge", [] { auto f = fixtures::fmt_adpcm(1, 256, 500); f.b[20] = 0xFF; f.b[21] = 0xFF; return riff_wave({{"fmt ", f.b}, {"fact", kFact}, {"data", pcm_data(512)}}); }(), kNone},
        {"adpcm_8_pairs_cut", [] { auto f = fixtures::fmt_adpcm(1, 256, 500, 8); f.b.erase(f.b.end() - 2, f.b.end()); return riff_wave({{"fmt ", f.b}, {"fact", kFact}, {"data", pcm_data(512)}}); }(), kNone},
        {"adpcm_align7", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 7, 2).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_align0", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 0, 2).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_stereo_align14", riff_wave({{"fmt ", fixtures::fmt_adpcm(2, 14, 2).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_spb1", riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 1).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_3ch", riff_wave({{"fmt ", fixtures::fmt_adpcm(3, 256, 500).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kNone},
        {"adpcm_rate3", [] { auto f = fixtures::fmt_adpcm(1, 256, 500); f.b[4] = 3; f.b[5] = 0; return riff_wave({{"fmt ", f.b}, {"fact", kFact}, {"data", pcm_data(512)}}); }(), kNone},
        {"adpcm_rate192001", [] { auto f = fixtures::fmt_adpcm(1, 256, 500); f.b[4] = 0x01; f.b[5] = 0xEE; f.b[6] = 0x02; return riff_wave({{"fmt ", f.b}, {"fact", kFact}, {"data", pcm_data(512)}}); }(), kNone},
        {"gsm", riff_wave({{"fmt ", fixtures::fmt_gsm().b}, {"fact", kFact}, {"data", pcm_data(650)}}), kGSM},
        {"gsm_stereo", riff_wave({{"fmt ", fixtures::fmt_gsm(2).b}, {"fact", kFact}, {"data", pcm_data(650)}}), kNone},
        {"gsm_16k", riff_wave({{"fmt ", fixtures::fmt_gsm(1, 16000).b}, {"fact", kFact}, {"data", pcm_data(650)}}), kNone},
        {"gsm_align64", riff_wave({{"fmt ", fixtures::fmt_gsm(1, 8000, 64).b}, {"fact", kFact}, {"data", pcm_data(650)}}), kNone},
        {"gsm_spb160", riff_wave({{"fmt ", fixtures::fmt_gsm(1, 8000, 65, 160).b}, {"fact", kFact}, {"data", pcm_data(650)}}), kNone},
        {"gsm_no_fact", riff_wave({{"fmt ", fixtures::fmt_gsm().b}, {"data", pcm_data(650)}}), kNone},
        {"gsm_cbsize_missing", riff_wave({{"fmt ", fixtures::fmt_common(0x31, 1, 8000, 65, 0).b}, {"fact", kFact}, {"data", pcm_data(650)}}), kNone},
        // The extensible layout: integer PCM sub-format only, at the sizes the plain layout takes.
        {"ext16_stereo", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 44100, 16, 16).b}, {"data", pcm_data(400)}}), kPCM},
        {"ext8_stereo", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 22050, 8, 8).b}, {"data", pcm_data(400)}}), kPCM},
        {"ext24_mono", riff_wave({{"fmt ", fixtures::fmt_extensible(1, 48000, 24, 24).b}, {"data", pcm_data(300)}}), kPCM},
        {"ext24_valid20", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 48000, 24, 20).b}, {"fact", kFact}, {"data", pcm_data(300)}}), kPCM},
        {"ext16_valid12", riff_wave({{"fmt ", fixtures::fmt_extensible(1, 8000, 16, 12).b}, {"data", pcm_data(300)}}), kPCM},
        {"ext_cb_larger", riff_wave({{"fmt ", fixtures::fmt_extensible(1, 8000, 16, 16, fixtures::kSubFormatPCM, 24).u16(0).b}, {"data", pcm_data(30)}}), kPCM},
        {"ext24_valid0", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 48000, 24, 0).b}, {"data", pcm_data(300)}}), kNone},
        {"ext24_valid32", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 48000, 24, 32).b}, {"data", pcm_data(300)}}), kNone},
        {"ext32", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 48000, 32, 32).b}, {"data", pcm_data(320)}}), kNone},
        {"ext_float32", riff_wave({{"fmt ", fixtures::fmt_extensible(2, 48000, 32, 32, fixtures::kSubFormatFloat).b}, {"data", pcm_data(320)}}), kNone},
        {"ext_float16", riff_wave({{"fmt ", fixtures::fmt_extensible(1, 48000, 16, 16, fixtures::kSubFormatFloat).b}, {"data", pcm_data(320)}}), kNone},
        {"ext_3ch", riff_wave({{"fmt ", fixtures::fmt_extensible(3, 48000, 16, 16).b}, {"data", pcm_data(360)}}), kNone},
        {"ext_cb_short", riff_wave({{"fmt ", fixtures::fmt_extensible(1, 8000, 16, 16, fixtures::kSubFormatPCM, 20).b}, {"data", pcm_data(30)}}), kNone},
        {"ext_fmt18", riff_wave({{"fmt ", fixtures::fmt_common(0xFFFE, 1, 8000, 2, 16).u16(0).b}, {"data", pcm_data(30)}}), kNone},
        {"ext_guid_cut", [] { auto f = fixtures::fmt_extensible(1, 8000, 16, 16); f.b.pop_back(); return riff_wave({{"fmt ", f.b}, {"data", pcm_data(30)}}); }(), kNone},
        {"ext_align_wrong", [] { auto f = fixtures::fmt_extensible(2, 8000, 16, 16); f.b[12] = 2; return riff_wave({{"fmt ", f.b}, {"data", pcm_data(30)}}); }(), kNone},
        // Chunks before "fmt " as recorders and editors write them.
        {"pcm_list_junk_bext_first", riff_wave({{"LIST", fixtures::Bytes().id("INFO").id("ISFT").u32(4).raw({'a', 'b', 'c', 0}).b}, {"JUNK", std::vector<uint8_t>(28)},
                                                {"bext", std::vector<uint8_t>(602)}, {"fmt ", fixtures::fmt_common(1, 2, 22050, 4, 16).b}, {"data", pcm_data(400)}}), kPCM},
        {"ext24_junk_first", riff_wave({{"JUNK", std::vector<uint8_t>(28)}, {"fmt ", fixtures::fmt_extensible(2, 48000, 24, 24).b}, {"data", pcm_data(300)}}), kPCM},
        {"adpcm_list_first", riff_wave({{"LIST", {1, 2, 3, 4}}, {"fmt ", fixtures::fmt_adpcm(1, 256, 500).b}, {"fact", kFact}, {"data", pcm_data(512)}}), kADPCM},
        {"gsm_junk_first", riff_wave({{"JUNK", std::vector<uint8_t>(8)}, {"fmt ", fixtures::fmt_gsm().b}, {"fact", kFact}, {"data", pcm_data(650)}}), kGSM},
        {"no_fmt", riff_wave({{"LIST", {1, 2}}, {"data", pcm_data(10)}}), kNone},
    };
    // Each case gets its own file name in the shared root, so no case reads another's bytes and a
    // failure names its case.
    for (const auto& c : cases) {
        fixtures::write_bytes(root.host(c.name), c.bytes);
        EXPECT_EQ(which_opens(c.name), c.expected) << c.name;
    }
}

TEST(WaveFormat, EveryTruncationRefusesOrEndsEarly) {
    // Cut a file at every byte up to the data: nothing opens before the data chunk's
    // header is complete, and afterwards the length never exceeds what is there.
    fixtures::DeviceRoot root;
    enum Coding { kPcmFile, kAdpcmFile, kGsmFile };
    struct File {
        std::vector<uint8_t> bytes;
        Coding coding;
        // The data chunk ends every file, so the file size minus this is where the data body
        // begins.
        size_t data_bytes;
        int unit;  // bytes of a frame (PCM) or a block
    };
    // The last file puts a padded 3-byte LIST and a JUNK chunk before a 24-bit stereo extensible
    // fmt, so one frame is 2 * 3 = 6 bytes.
    const std::vector<File> files = {
        {riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 8000, 4, 16).u16(0).b}, {"LIST", {1, 2, 3}}, {"data", pcm_data(64)}}), kPcmFile, 64, 4},
        {riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 32, 52).b}, {"fact", kFact}, {"data", pcm_data(96)}}), kAdpcmFile, 96, 32},
        {riff_wave({{"fmt ", fixtures::fmt_gsm().b}, {"fact", kFact}, {"data", pcm_data(130)}}), kGsmFile, 130, 65},
        {riff_wave({{"LIST", {1, 2, 3, 0}, 3}, {"JUNK", std::vector<uint8_t>(6)}, {"fmt ", fixtures::fmt_extensible(2, 8000, 24, 24).b},
                    {"fact", kFact}, {"data", pcm_data(60)}}),
         kPcmFile, 60, 6},
    };
    for (size_t f = 0; f < files.size(); ++f) {
        const auto& full = files[f].bytes;
        const size_t header = full.size() - files[f].data_bytes;
        const int unit = files[f].unit;
        // Cuts run past the data's start to the whole file, so lengths are checked at every count
        // of data bytes left.
        for (size_t cut = 0; cut <= full.size(); ++cut) {
            std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::string name = "cut" + std::to_string(f) + "_" + std::to_string(cut) + ".wav";
            fixtures::write_bytes(root.host(name), part);
            audio::FileReaderPCM pcm(device_path(name));
            audio::FileReaderADPCM adpcm(device_path(name));
            audio::FileReaderGSM gsm(device_path(name));
            const bool any = pcm.is_open() || adpcm.is_open() || gsm.is_open();
            // A cut exactly at header leaves the data chunk's header whole with no data, and
            // already opens.
            EXPECT_EQ(any, cut >= header) << "file " << f << " cut at " << cut;
            if (pcm.is_open()) {
                EXPECT_EQ(files[f].coding, kPcmFile);
                // PCM length counts bytes: never more than are left, and only whole frames. Six
                // bytes into the first file's data give at most 4.
                EXPECT_LE(pcm.get_length(), static_cast<int>(cut - header));
                EXPECT_EQ(pcm.get_length() % unit, 0);
            }
            // The samples of the whole blocks left, no more than the fact count states.
            if (adpcm.is_open()) {
                EXPECT_EQ(files[f].coding, kAdpcmFile);
                // ADPCM length counts samples of whole 32-byte blocks, 52 each, capped at the fact
                // count. 70 bytes give 2 blocks, 104 samples; all 96 give 156.
                EXPECT_EQ(adpcm.get_length(), std::min(1000, static_cast<int>((cut - header) / unit) * 52));
            }
            if (gsm.is_open()) {
                EXPECT_EQ(files[f].coding, kGsmFile);
                // GSM blocks are 65 bytes of 320 samples, so the full 130 bytes give 640, under
                // the fact count.
                EXPECT_EQ(gsm.get_length(), std::min(1000, static_cast<int>((cut - header) / unit) * 320));
            }
        }
    }
}

TEST(WaveFormat, OddChunksAreReadWithOrWithoutTheirPadByte) {
    // A chunk of odd size is followed by a zero pad byte; writers that leave it out start the
    // next chunk's id there instead, which is never a zero byte.
    fixtures::DeviceRoot root;
    auto fmt = fixtures::fmt_common(1, 1, 8000, 2, 16).b;
    // As the cases use it, a chunk's third field is the size written in its header in place of its
    // body's length. {1, 2, 3, 0} stated as 3 is three bytes and a pad byte.
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"unpadded", {{"fmt ", fmt}, {"LIST", {1, 2, 3}}, {"data", pcm_data(8)}}},
        {"padded", {{"fmt ", fmt}, {"LIST", {1, 2, 3, 0}, 3}, {"data", pcm_data(8)}}},
        {"padded_before_fmt", {{"JUNK", {1, 2, 3, 0}, 3}, {"bext", {0, 0, 0, 0, 0, 0}, 5}, {"fmt ", fmt}, {"data", pcm_data(8)}}},
        {"unpadded_before_fmt", {{"JUNK", {1, 2, 3}}, {"fmt ", fmt}, {"data", pcm_data(8)}}},
        {"padded_fmt", {{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).u16(0).u8(7).u8(0).b, 19}, {"data", pcm_data(8)}}},
        {"padded_fact", {{"fmt ", fmt}, {"fact", {1, 0, 0, 0, 9, 0}, 5}, {"data", pcm_data(8)}}},
    };
    // Each file must open as PCM with exactly the 8 data bytes in order. Taking a pad byte as
    // data, or missing one, would change the size or shift the content.
    for (const auto& c : cases) {
        fixtures::write_bytes(root.host(c.name), riff_wave(c.chunks));
        audio::FileReaderPCM reader(device_path(c.name));
        ASSERT_TRUE(reader.is_open()) << c.name;
        EXPECT_EQ(reader.get_length(), 8) << c.name;
        auto pulled = fixtures::pull_all(reader, 100);
        EXPECT_TRUE(pulled.bytes == pcm_data(8)) << c.name;
    }
}

TEST(WaveFormat, DamagedChunkSizesAreRefused) {
    // Whatever a size says, the walk stays inside the file and ends.
    fixtures::DeviceRoot root;
    const auto fmt = fixtures::fmt_common(1, 1, 8000, 2, 16).b;
    const auto ext = fixtures::fmt_extensible(2, 48000, 24, 24).b;
    // In junk_wraps, 8 + 0xFFFFFFF8 is 2 to the 32, so a 32-bit position plus the chunk comes back
    // to JUNK's own header. In junk_odd_short, the stated 3 leaves 'd' where a pad or the next id
    // goes. In fmt_zero_then_fmt, the stated 0 puts the fmt body where chunk headers are read.
    // header_cut keeps the 12-byte RIFF header, JUNK's 8-byte header and 2 body bytes: 22 in all.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"junk_past_end", riff_wave({{"JUNK", {0, 0}, 100}, {"fmt ", fmt}, {"data", pcm_data(10)}})},
        {"junk_huge", riff_wave({{"JUNK", {0, 0}, 0xFFFFFFFF}, {"fmt ", fmt}, {"data", pcm_data(10)}})},
        {"junk_wraps", riff_wave({{"JUNK", {0, 0}, 0xFFFFFFF8}, {"fmt ", fmt}, {"data", pcm_data(10)}})},
        {"junk_odd_short", riff_wave({{"JUNK", {'a', 'b', 'c', 'd'}, 3}, {"fmt ", fmt}, {"data", pcm_data(10)}})},
        {"junk_odd_long", riff_wave({{"JUNK", {'a', 'b', 'c', 'd'}, 5}, {"fmt ", fmt}, {"data", pcm_data(10)}})},
        {"fmt_zero", riff_wave({{"fmt ", {}}, {"data", pcm_data(10)}})},
        {"fmt_zero_then_fmt", riff_wave({{"fmt ", fmt, 0}, {"data", pcm_data(10)}})},
        {"fmt_odd_short", riff_wave({{"fmt ", fmt, 15}, {"data", pcm_data(10)}})},
        {"fmt_huge", riff_wave({{"fmt ", fmt, 0xFFFFFFFF}, {"data", pcm_data(10)}})},
        {"ext_fmt_cut", riff_wave({{"fmt ", ext, 30}, {"data", pcm_data(12)}})},
        {"ext_fmt_huge", riff_wave({{"fmt ", ext, 0x7FFFFFFF}, {"data", pcm_data(12)}})},
        {"list_past_end_before_data", riff_wave({{"fmt ", ext}, {"LIST", {1, 2}, 0xFFFFFFF0}, {"data", pcm_data(12)}})},
        {"header_cut", [&] { auto f = riff_wave({{"JUNK", {0, 0, 0, 0}}, {"fmt ", fmt}, {"data", pcm_data(10)}}); f.resize(22); return f; }()},
    };
    // Each case is expected to open as no coding at all.
    for (const auto& c : cases) {
        fixtures::write_bytes(root.host(c.name), c.bytes);
        EXPECT_EQ(which_opens(c.name), kNone) << c.name;
    }
}

TEST(WaveFormat, RecordsTheFieldsOfAStandardAdpcmFile) {
    fixtures::DeviceRoot root;
    fixtures::write_bytes(root.host("a.wav"),
                         riff_wave({{"fmt ", fixtures::fmt_adpcm(2, 512, 500).b}, {"fact", kFact}, {"data", pcm_data(1024)}}));
    skinner::File file(device_path("a.wav"), 0);
    audio::WaveFormatADPCM record;
    ASSERT_TRUE(audio::open_wave(record, file));
    // 50 bytes: 16 common, 2 of cbSize, 2 of samples per block, 2 of the pair count, and 7 pairs
    // of 4 bytes.
    EXPECT_EQ(record.fmt_size, 50u);
    EXPECT_EQ(record.channels, 2);
    EXPECT_EQ(record.bits, 4);
    EXPECT_EQ(record.block_align, 512);
    EXPECT_EQ(record.samples_per_block, 500);
    EXPECT_EQ(record.coefficient_count, 7);
    EXPECT_EQ(record.coefficients[5], (std::pair<int32_t, int32_t>{460, -208}));
    EXPECT_EQ(record.coefficients[6], (std::pair<int32_t, int32_t>{392, -232}));
    EXPECT_EQ(record.fact_samples, 1000u);
    EXPECT_EQ(record.data_size, 1024u);
    // 90 = RIFF header 12, fmt header and body 8 + 50, fact 8 + 4, data header 8.
    EXPECT_EQ(record.data_offset, 12u + 8 + 50 + 8 + 4 + 8);

    // A longer table keeps the pairs a block's index byte can name; the rest are passed over.
    fixtures::write_bytes(root.host("long.wav"),
                         riff_wave({{"fmt ", fixtures::fmt_adpcm(1, 256, 500, 300).b}, {"fact", kFact}, {"data", pcm_data(512)}}));
    skinner::File long_file(device_path("long.wav"), 0);
    audio::WaveFormatADPCM long_record;
    ASSERT_TRUE(audio::open_wave(long_record, long_file));
    // The count records the stated 300, while the table holds 256 pairs, one for each value an
    // index byte can take.
    EXPECT_EQ(long_record.coefficient_count, 300);
    ASSERT_EQ(long_record.coefficients.size(), 256u);
    EXPECT_EQ(long_record.coefficients[255], (std::pair<int32_t, int32_t>{192, 64}));  // the seven over again: 255 % 7 = 3
    // The fmt body is 16 + 6 + 300 * 4 = 1222 bytes, and data at 1262 shows the walk passes over
    // the pairs beyond 256 to reach fact.
    EXPECT_EQ(long_record.data_offset, 12u + 8 + 16 + 6 + 4 * 300 + 8 + 4 + 8);
}

TEST(WaveFormat, RecordsTheFieldsOfAnExtensiblePcmFileAfterOtherChunks) {
    fixtures::DeviceRoot root;
    fixtures::write_bytes(root.host("e.wav"), riff_wave({{"LIST", {1, 2, 3, 0}, 3}, {"JUNK", std::vector<uint8_t>(28)},
                                                         {"fmt ", fixtures::fmt_extensible(2, 96000, 24, 20).b},
                                                         {"fact", kFact}, {"data", pcm_data(60)}}));
    skinner::File file(device_path("e.wav"), 0);
    audio::WaveFormatPCM record;
    ASSERT_TRUE(audio::open_wave(record, file));
    // The extensible tag is recorded as 0xFFFE, not as the tag of its sub-format.
    EXPECT_EQ(record.format_tag, 0xFFFE);
    // 40 = 16 common bytes, 2 of cbSize and the 22-byte extension.
    EXPECT_EQ(record.fmt_size, 40u);
    EXPECT_EQ(record.channels, 2);
    EXPECT_EQ(record.bits, 24);
    EXPECT_EQ(record.valid_bits, 20);
    EXPECT_EQ(record.sample_rate, 96000);
    EXPECT_EQ(record.block_align, 6);
    EXPECT_EQ(record.data_size, 60u);
    // 128 = RIFF 12, LIST 8 + 3 + pad 1, JUNK 8 + 28, fmt 8 + 40, fact 8 + 4, data header 8.
    EXPECT_EQ(record.data_offset, 12u + 8 + 4 + 8 + 28 + 8 + 40 + 8 + 4 + 8);
}

TEST(WaveFormat, GarbageNeverOpens) {
    fixtures::DeviceRoot root;
    // A fixed seed makes the same 50 files on every run.
    uint32_t seed = 12345;
    for (int i = 0; i < 50; ++i) {
        // Sizes step by 13, from 64 to 701 bytes.
        std::vector<uint8_t> junk(64 + i * 13);
        for (auto& b : junk) {
            // The state wraps modulo 2 to the 32, and each byte takes bits 16 to 23 of it.
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        // Half of them start like a WAVE file, so the walk runs over random chunk headers.
        if (i % 2 == 0) {
            // The first 36 bytes become a RIFF header and a 16-byte PCM fmt chunk, so the chunk
            // walk starts in random bytes.
            auto head = riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 8000, 2, 16).b}});
            std::copy(head.begin(), head.end(), junk.begin());
        }
        const std::string name = "junk" + std::to_string(i);
        fixtures::write_bytes(root.host(name), junk);
        audio::FileReaderPCM pcm(device_path(name));
        // PCM may open when random bytes happen to form a data chunk. Its length, in bytes, must
        // then stay within the file.
        if (pcm.is_open()) {
            EXPECT_LE(pcm.get_length(), static_cast<int>(junk.size()));
        }
        // Neither ADPCM nor GSM is expected to open on any of these files.
        EXPECT_FALSE(audio::FileReaderADPCM(device_path(name)).is_open());
        EXPECT_FALSE(audio::FileReaderGSM(device_path(name)).is_open());
    }
}
