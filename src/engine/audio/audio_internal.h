#pragma once
// Between the audio files only: the device's sources and buffers as plain AL names, so that no header
// outside the .cpp files needs OpenAL.
#include <cstdint>

namespace engine {
class AudioClip;
class AudioDevice;
}  // namespace engine

namespace engine::audio_detail {

// A device source, tied to the device that made it: after that device closes, the name means nothing.
struct DeviceSource {
    unsigned id = 0;
    uint64_t generation = 0;
};

// The open real device, or nullptr (none open, or silent). Never opens one.
AudioDevice* openRealDevice();
bool isCurrent(const DeviceSource& s);
// A free source of the open device, or an empty one (silent, or every source busy).
DeviceSource acquireSource();
void releaseSource(DeviceSource& s);
// The device's buffer for a clip, uploaded on first use; 0 when it cannot have one.
unsigned bufferFor(const AudioClip& clip);
void forgetClip(const AudioClip& clip);
float masterVolume();
void voiceStarted();
void voiceEnded();

}  // namespace engine::audio_detail
