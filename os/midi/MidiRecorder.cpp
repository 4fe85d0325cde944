/*
 * Appends a record for each message and sound-off call to one list that nothing here empties, so a
 * test can check what a stream sent and at which frame; rendering writes silence and leaves no
 * record.
 */
#include "os/midi/MidiSink.h"

#include <algorithm>

namespace os {

void MidiRecorder::shortMessage(std::uint64_t frame, std::uint32_t message) {
    MidiRecord record;
    record.kind = MidiRecord::Kind::Short;
    record.frame = frame;
    record.message = message;
    records.push_back(std::move(record));
}

void MidiRecorder::systemExclusive(std::uint64_t frame, const std::uint8_t* bytes, int length) {
    MidiRecord record;
    record.kind = MidiRecord::Kind::SystemExclusive;
    record.frame = frame;
    // The bytes are copied because the stream passes a pointer into a queued buffer, which its
    // owner may reuse later.
    record.bytes.assign(bytes, bytes + length);
    records.push_back(std::move(record));
}

void MidiRecorder::soundOff(std::uint64_t frame) {
    MidiRecord record;
    record.kind = MidiRecord::Kind::SoundOff;
    record.frame = frame;
    records.push_back(std::move(record));
}

void MidiRecorder::render(float* stereo, int frames) {
    std::fill(stereo, stereo + 2 * frames, 0.0f);
}

std::vector<MidiRecord> MidiRecorder::messagesOfType(std::uint8_t statusHigh) const {
    std::vector<MidiRecord> out;
    for (const MidiRecord& record : records) {
        // A statusHigh with a non-zero low nibble matches nothing.
        if (record.kind == MidiRecord::Kind::Short && (record.message & 0xF0u) == statusHigh) {
            out.push_back(record);
        }
    }
    return out;
}

} // namespace os
