#pragma once
// Between the audio files only: the device's sources and buffers as plain AL names, so that no header
// outside the .cpp files needs OpenAL.
#include <cstdint>

namespace engine {
class AudioClip;
class AudioDevice;
}  // namespace engine

namespace engine::audio_detail {

// A device source, tied to the opening of the device that made it: after that closes, the name means
// nothing.
struct DeviceSource {
    unsigned id = 0;
    uint64_t generation = 0;
};

// Whether a real (not silent) device is open.
bool hasRealDevice(const AudioDevice& device);
bool isCurrent(const AudioDevice& device, const DeviceSource& s);
// A free source of the open device, or an empty one (silent, or every source busy).
DeviceSource acquireSource(AudioDevice& device);
void releaseSource(AudioDevice& device, DeviceSource& s);
// The device's buffer for a clip, uploaded (and the clip made) on first use; 0 when it cannot have one.
unsigned bufferFor(AudioDevice& device, const AudioClip& clip);
void voiceStarted(AudioDevice& device);
void voiceEnded(AudioDevice& device);

}  // namespace engine::audio_detail
