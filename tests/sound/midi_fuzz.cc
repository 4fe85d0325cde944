// Fuzz target for the MIDI file reader, then the stream over whatever it accepts.
// (Named .cc so that the unit-test program, which takes every .cpp here, leaves it out.)
#include "core/Stream.h"
#include "os/midi/MidiStream.h"
#include "sound/MidiSong.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void countDone(os::MidiStream&, os::MidiHeader& header, void* instance) {
    header.user = nullptr;
    ++*static_cast<int*>(instance);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    MemoryStream stream(data, 0, int(size));
    const auto song = readMidiFile(stream);
    if (song == nullptr) {
        return 0;
    }
    std::size_t total = 0;
    for (const MidiSongBuffer& buffer : song->buffers) {
        if (buffer.length == 0 || buffer.length > MidiSong::kMaxBufferBytes) {
            std::abort();
        }
        total += buffer.length;
    }
    if (total != song->events.size()) {
        std::abort();
    }
    // Play the first second of it into a recorder, then stop: every buffer must come back.
    int done = 0;
    auto midi = os::MidiStream::open(countDone, &done, os::AudioBackend::Manual);
    midi->setTimeDivision(song->timeDivision);
    midi->setTempo(song->tempo);
    std::vector<os::MidiHeader> headers(song->buffers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        headers[i].data = song->buffers[i].data;
        headers[i].length = headers[i].bytesRecorded = song->buffers[i].length;
        if (!midi->prepare(headers[i]) || !midi->out(headers[i])) {
            std::abort();
        }
    }
    midi->restart();
    std::vector<float> out(2 * 4410);
    for (int i = 0; i < 10; ++i) {
        midi->render(out.data(), 4410);
    }
    midi->stop();
    if (done != int(headers.size())) {
        std::abort();
    }
    return 0;
}
