#pragma once
#include <memory>
#include <string>

namespace engine {

// The sound output, one per app. Opens the default OpenAL device on the first sound; with no sound device,
// or when UT_AUDIO=null is set or useNull() was called first, it logs one line and runs silent: sources
// then keep their time and state exactly as they would with sound.
class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the device unless it is open (silent or not). Sources call it when they start a sound.
    void open();
    bool isOpen() const;
    // Run silent from now on (tests, headless runs); closes a real device that is open. useNull(false)
    // lets the next open() try the sound device again.
    void useNull(bool on = true);
    // Closes the device (sources fall silent); the next open() opens it again.
    void close();
    // Voices started and not yet ended or stopped, over every source of this device.
    int voicesPlaying() const { return voices_; }

    // True while no real device is open.
    bool isNull() const;
    const std::string& name() const;
    // Scales every sound; kept when the device is closed and opened again.
    float masterVolume() const { return master_; }
    void setMasterVolume(float volume);
    // Device sources handed out to voices now (always 0 when silent).
    int sourcesInUse() const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    friend struct AudioDeviceAccess;
    std::unique_ptr<Impl> impl_;  // null while closed
    bool forceNull_ = false;
    uint64_t generation_ = 0;
    float master_ = 1.0f;
    int voices_ = 0;
};

}  // namespace engine
