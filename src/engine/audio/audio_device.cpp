#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_internal.h"
#include "engine/core/log.h"

namespace engine {

struct AudioDevice::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name = "null";
    uint64_t generation = 0;
    std::vector<ALuint> freeSources;
    std::vector<ALuint> allSources;
    std::unordered_map<const AudioClip*, ALuint> buffers;
    bool uploadErrorLogged = false;
};

namespace {

// Plain globals, not objects with destructors: clips and sources may reach here during exit.
AudioDevice* gDevice = nullptr;
AudioDevice::Impl* gImpl = nullptr;
bool gForceNull = false;
uint64_t gGeneration = 0;
float gMaster = 1.0f;
int gVoices = 0;

// A mobile mixer has a few dozen voices; past that a new voice plays silent rather than steal one.
constexpr size_t kMaxSources = 48;

bool nullRequested() {
    if (gForceNull) return true;
    const char* env = std::getenv("UT_AUDIO");
    return env && std::string_view(env) == "null";
}

// With no sound card, ALSA prints a dozen lines of its configuration search and OpenAL Soft an error of its
// own before the game gets to say it plays silent. The game's one log line says it; the libraries are told
// to keep quiet, unless the player asked OpenAL for its log.
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietenAudioLibraries() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL loads ALSA itself; loading it first (and keeping it) lets its error handler be set beforehand.
    // A system without ALSA has nothing to quieten.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&quietAlsaError);
    }
}

struct CloseAtExit {
    ~CloseAtExit() { AudioDevice::close(); }
};

}  // namespace

AudioDevice::AudioDevice() : impl_(std::make_unique<Impl>()) {
    impl_->generation = ++gGeneration;
    if (!nullRequested()) {
        quietenAudioLibraries();
        if (ALCdevice* device = alcOpenDevice(nullptr)) {
            ALCcontext* context = alcCreateContext(device, nullptr);
            if (context && alcMakeContextCurrent(context)) {
                impl_->device = device;
                impl_->context = context;
                const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
                impl_->name = name ? name : "OpenAL";
            } else {
                if (context) alcDestroyContext(context);
                alcCloseDevice(device);
            }
        }
    }
    if (!impl_->device) {
        log::info("audio: no sound device; running silent");
        return;
    }
    alListenerf(AL_GAIN, gMaster);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    log::info("audio: playing on " + impl_->name);
}

AudioDevice::~AudioDevice() {
    if (!impl_->device) return;
    for (ALuint s : impl_->allSources) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    if (!impl_->allSources.empty())
        alDeleteSources(static_cast<ALsizei>(impl_->allSources.size()), impl_->allSources.data());
    for (auto& [clip, buffer] : impl_->buffers) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    alcCloseDevice(impl_->device);
}

AudioDevice& AudioDevice::instance() {
    static CloseAtExit closer;
    if (!gDevice) {
        gDevice = new AudioDevice();
        gImpl = gDevice->impl_.get();
    }
    return *gDevice;
}

void AudioDevice::useNull(bool on) {
    gForceNull = on;
    if (on && gDevice && !gDevice->isNull()) close();
}

void AudioDevice::close() {
    AudioDevice* d = gDevice;
    gDevice = nullptr;
    gImpl = nullptr;
    delete d;
}

int AudioDevice::voicesPlaying() { return gVoices; }

bool AudioDevice::isNull() const { return impl_->device == nullptr; }
const std::string& AudioDevice::name() const { return impl_->name; }
float AudioDevice::masterVolume() const { return gMaster; }

void AudioDevice::setMasterVolume(float volume) {
    if (!std::isfinite(volume)) {
        log::error("audio: master volume " + std::to_string(volume) + " is not a number; keeping " + std::to_string(gMaster));
        return;
    }
    gMaster = std::clamp(volume, 0.0f, 1.0f);
    if (impl_->device) alListenerf(AL_GAIN, gMaster);
}

int AudioDevice::sourcesInUse() const {
    return static_cast<int>(impl_->allSources.size() - impl_->freeSources.size());
}

namespace audio_detail {

AudioDevice* openRealDevice() { return gDevice && gImpl->device ? gDevice : nullptr; }

bool isCurrent(const DeviceSource& s) { return s.id != 0 && gImpl && gImpl->device && s.generation == gImpl->generation; }

DeviceSource acquireSource() {
    if (!gImpl || !gImpl->device) return {};
    ALuint id = 0;
    if (!gImpl->freeSources.empty()) {
        id = gImpl->freeSources.back();
        gImpl->freeSources.pop_back();
    } else if (gImpl->allSources.size() < kMaxSources) {
        alGetError();
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return {};
        gImpl->allSources.push_back(id);
    } else {
        return {};
    }
    // Plain 2-D mixing: every source sits on the listener.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    return {id, gImpl->generation};
}

void releaseSource(DeviceSource& s) {
    if (isCurrent(s)) {
        alSourceStop(s.id);
        alSourcei(s.id, AL_BUFFER, 0);
        gImpl->freeSources.push_back(s.id);
    }
    s = {};
}

unsigned bufferFor(const AudioClip& clip) {
    if (!gImpl || !gImpl->device || clip.samples().empty()) return 0;
    if (auto it = gImpl->buffers.find(&clip); it != gImpl->buffers.end()) return it->second;
    std::vector<int16_t> pcm(clip.samples().size());
    std::transform(clip.samples().begin(), clip.samples().end(), pcm.begin(), [](float v) {
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    });
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() == AL_NO_ERROR)
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     AudioClip::kSampleRate);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        if (buffer) alDeleteBuffers(1, &buffer);
        if (!gImpl->uploadErrorLogged) {
            gImpl->uploadErrorLogged = true;
            log::error("audio: cannot upload clip '" + clip.name() + "' (OpenAL error " + std::to_string(err) +
                       "); it plays silent");
        }
        return 0;
    }
    gImpl->buffers.emplace(&clip, buffer);
    return buffer;
}

void forgetClip(const AudioClip& clip) {
    if (!gImpl) return;
    if (auto it = gImpl->buffers.find(&clip); it != gImpl->buffers.end()) {
        alDeleteBuffers(1, &it->second);
        gImpl->buffers.erase(it);
    }
}

float masterVolume() { return gMaster; }
void voiceStarted() { ++gVoices; }
void voiceEnded() { --gVoices; }

}  // namespace audio_detail

}  // namespace engine
