/*
 * Links sources to sinks through atomic pointers, changed under the sink's lock, and moves blocks
 * in two directions: push carries a block down into on_data, and pull calls the upstream read.
 * Filters change each block on either path. Converters decode pulled blocks into a held remainder
 * and hand it out in frame-sized pieces. Each destructor clears both ends of its link, so either
 * end may be destroyed first.
 */
#include "audio/pipeline/DataNodes.h"

#include <algorithm>

namespace audio {

void DataSink::on_data(const AudioBlock&) {}

DataSink::~DataSink() {
    NodeGuard wait_for_user(lock_);
    // A source left linked to a node that is gone would push into freed memory.
    if (DataSource* source = upstream_.exchange(nullptr)) {
        source->downstream_ = nullptr;
    }
}

DataSource::~DataSource() {
    if (DataSink* sink = downstream_.load()) {
        NodeGuard guard(sink->lock_);
        // Clears the back-pointer only if it still names this source, so a sink since relinked
        // elsewhere keeps its new upstream.
        if (sink->upstream_.load() == this) {
            sink->upstream_ = nullptr;
        }
        downstream_ = nullptr;
    }
}

AudioBlock DataSink::pull(int frames) {
    AudioBlock out;
    if (DataSource* source = upstream_.load()) {
        source->read(out, frames);
    }
    return out;
}

void DataSource::connect(DataSink* sink) {
    if (DataSink* old = downstream_.load()) {
        NodeGuard guard(old->lock_);
        old->upstream_ = nullptr;
        downstream_ = nullptr;
    }
    if (sink != nullptr) {
        NodeGuard guard(sink->lock_);
        sink->upstream_ = this;
        downstream_ = sink;
    }
}

void DataSource::push(const AudioBlock& block) {
    DataSink* sink = downstream_.load();
    if (sink == nullptr) {
        return;
    }
    NodeGuard guard(sink->node_lock());
    // The link may have changed while we waited for the lock.
    if (DataSink* now = downstream_.load()) {
        now->on_data(block);
    }
}

void DataFilter::on_data(const AudioBlock& block) {
    NodeGuard guard(node_lock());
    push(process(block));
}

void DataFilter::read(AudioBlock& out, int frames) {
    NodeGuard guard(node_lock());
    out = process(pull(frames));
}

ConverterNode::~ConverterNode() {
    NodeGuard guard(node_lock());
    held_ = AudioBlock();
}

void ConverterNode::on_data(const AudioBlock& block) {
    NodeGuard guard(node_lock());
    push(convert(block));
}

void ConverterNode::reset() { clear_held(); }

int ConverterNode::held_frames() {
    NodeGuard guard(node_lock());
    return held_.frame_count();
}

void ConverterNode::clear_held() {
    NodeGuard guard(node_lock());
    held_ = AudioBlock();
}

// Example: 1152 decoded frames with drop_frames 100 and drop_tail_frames 2000 give front 100 and
// back clamped to 1052, so nothing is left and the result is an empty block.
AudioBlock ConverterNode::drop_marked_frames(const AudioBlock& decoded, const AudioBlock& coded) {
    const int frames = decoded.frame_count();
    const int front = std::clamp(coded.drop_frames, 0, frames);
    const int back = std::clamp(coded.drop_tail_frames, 0, frames - front);
    // This also catches zero decoded frames, which keeps the division below from dividing by zero.
    if (front + back == frames) {
        return AudioBlock();
    }
    const uint32_t frame_bytes = decoded.length() / static_cast<uint32_t>(frames);
    AudioBlock out;
    out.buffer = skinner::SharedBuffer(decoded.buffer, static_cast<uint32_t>(front) * frame_bytes,
                                       static_cast<uint32_t>(frames - front - back) * frame_bytes);
    out.copy_format_from(decoded);
    return out;
}

void ConverterNode::read(AudioBlock& out, int frames) {
    NodeGuard guard(node_lock());
    // Pulls again while a conversion yields no bytes, since convert may return an empty block; an
    // empty pull means upstream has run dry.
    while (held_.empty()) {
        AudioBlock pulled = pull(input_units_for(frames));
        if (pulled.empty()) {
            break;
        }
        held_ = convert(pulled);
    }
    uint32_t frame_bytes = static_cast<uint32_t>(((held_.bits + 7) / 8) * held_.channels);
    // Example: 16-bit stereo with frames 1000 wants 4000 bytes; a held remainder of 2500 bytes
    // gives take 2500 and leaves nothing held.
    uint32_t wanted = frames > 0 ? static_cast<uint32_t>(frames) * frame_bytes : 0;
    uint32_t take = std::min(wanted, held_.length());
    out = AudioBlock();
    out.buffer = skinner::SharedBuffer(held_.buffer, 0, take);
    out.copy_format_from(held_);
    // When there is nothing to hand out, out carries no format either.
    if (take == 0) {
        out.copy_format_from(AudioBlock());
        if (frame_bytes == 0) {
            held_ = AudioBlock();  // bytes without a format can never be handed out
        }
        return;
    }
    // The rest shares the held buffer from take onward, so the next read continues where this one
    // stopped.
    AudioBlock rest;
    rest.buffer = skinner::SharedBuffer(held_.buffer, take, held_.length() - take);
    rest.copy_format_from(held_);
    held_ = rest;
}

}  // namespace audio
