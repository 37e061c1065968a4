#pragma once
#include <memory>
#include <string>

namespace engine {

// The process-wide sound output. Opens the default OpenAL device on first use; with no sound device, or
// when UT_AUDIO=null is set or useNull() was called first, it logs one line and runs silent: sources then
// keep their time and state exactly as they would with sound.
class AudioDevice {
public:
    static AudioDevice& instance();
    // Run silent from now on (tests, headless runs); closes a real device that is open. useNull(false)
    // lets the next instance() try the sound device again.
    static void useNull(bool on = true);
    // Closes the device (sources fall silent); the next instance() opens it again.
    static void close();
    // Voices started and not yet ended or stopped, over every source in the process.
    static int voicesPlaying();

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool isNull() const;
    const std::string& name() const;
    // Scales every sound; kept when the device is closed and opened again.
    float masterVolume() const;
    void setMasterVolume(float volume);
    // Device sources handed out to voices now (always 0 when silent).
    int sourcesInUse() const;

    struct Impl;

private:
    AudioDevice();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
