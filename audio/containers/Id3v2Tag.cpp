/*
 * Checks for an ID3v2 tag header at a given file offset and decodes where the tag's body starts
 * and its size, both as a synchsafe number and as a plain one.
 */
#include "audio/containers/Id3v2Tag.h"

#include "base/File.h"

namespace audio {

bool read_id3v2_head(skinner::File& file, uint64_t offset, Id3v2Head& out) {
    uint8_t head[kId3v2HeaderSize];
    if (offset + sizeof head > file.size() || !file.seek(static_cast<uint32_t>(offset)) ||
        file.read(head, sizeof head) != sizeof head) {
        return false;
    }
    if (head[0] != 'I' || head[1] != 'D' || head[2] != '3' || head[3] == 0xFF || head[4] == 0xFF) {
        return false;
    }
    out = Id3v2Head();
    out.body = offset + sizeof head + ((head[5] & 0x10) ? 10 : 0);  // a footer follows the body
    // Each size byte adds 7 bits to size and 8 to plain, so bytes 00 00 02 01 give size 257 and
    // plain 513; any byte with its top bit set clears synchsafe.
    for (int i = 6; i < 10; ++i) {
        out.synchsafe = out.synchsafe && !(head[i] & 0x80);
        out.size = out.size << 7 | (head[i] & 0x7F);
        out.plain = out.plain << 8 | head[i];
    }
    return true;
}

}  // namespace audio
