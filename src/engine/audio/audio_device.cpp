/*
 * Opens the default OpenAL output, or runs silent without one, and lends its sources and sample
 * buffers to voices. A sound goes through open(), acquireSource() and bufferFor(); releaseSource()
 * puts the source on a free list for the next voice. Each opening has its own generation number,
 * and a source with an older one counts as gone, so a voice may outlast the device it started on.
 * Buffers are cached per clip until the device closes.
 */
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
    ALCdevice* device = nullptr;  // null: open, but silent
    ALCcontext* context = nullptr;
    std::string name = "null";
    uint64_t generation = 0;
    // A subset of allSources; the sources missing from it are the ones lent to voices.
    std::vector<ALuint> freeSources;
    std::vector<ALuint> allSources;
    // Keyed by the clip's address, so a clip has to live as long as this opening.
    std::unordered_map<const AudioClip*, ALuint> buffers;
    bool uploadErrorLogged = false;

    // The order matters: OpenAL refuses to delete a buffer that is still attached to a source, so
    // the sources are detached and deleted first. The context must stop being current before it is
    // destroyed, and it goes before its device.
    ~Impl() {
        if (!device) return;
        for (ALuint s : allSources) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        if (!allSources.empty()) alDeleteSources(static_cast<ALsizei>(allSources.size()), allSources.data());
        for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
};

// Lets the free functions of audio_detail reach the private voice count without making it public.
struct AudioDeviceAccess {
    static int& voices(AudioDevice& d) { return d.voices_; }
};

namespace {

// A mobile mixer has a few dozen voices; past that a new voice plays silent rather than steal one.
constexpr size_t kMaxSources = 48;

bool envWantsNull() {
    const char* env = std::getenv("UT_AUDIO");
    return env && std::string_view(env) == "null";
}

// With no sound card, ALSA prints a dozen lines of its configuration search and OpenAL Soft an error of its
// own before the game gets to say it plays silent. The game's one log line says it; the libraries are told
// to keep quiet, unless the player asked OpenAL for its log.
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietenAudioLibraries() {
    // The last 0 leaves a value already in the environment alone.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL loads ALSA itself; loading it first (and keeping it) lets its error handler be set beforehand.
    // A system without ALSA has nothing to quieten.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&quietAlsaError);
    }
}

}  // namespace

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() { close(); }

void AudioDevice::open() {
    if (impl_) return;
    auto impl = std::make_unique<Impl>();
    // Silent openings are numbered too. The first is 1, so an empty DeviceSource, with generation
    // 0, matches none of them.
    impl->generation = ++generation_;
    if (!forceNull_ && !envWantsNull()) {
        quietenAudioLibraries();
        if (ALCdevice* device = alcOpenDevice(nullptr)) {
            ALCcontext* context = alcCreateContext(device, nullptr);
            if (context && alcMakeContextCurrent(context)) {
                impl->device = device;
                impl->context = context;
                const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
                impl->name = name ? name : "OpenAL";
            } else {
                // A device without a usable context is given back, and impl->device stays null, so
                // the opening goes on as a silent one.
                if (context) alcDestroyContext(context);
                alcCloseDevice(device);
            }
        }
    }
    // A silent opening is kept as well, so later sounds return early from open() instead of
    // searching for a device and logging again.
    impl_ = std::move(impl);
    if (!impl_->device) {
        log::info("audio: no sound device; running silent");
        return;
    }
    // Applies a master volume that was set before this opening, or kept from an earlier one.
    alListenerf(AL_GAIN, master_);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    log::info("audio: playing on " + impl_->name);
}

bool AudioDevice::isOpen() const { return impl_ != nullptr; }

void AudioDevice::useNull(bool on) {
    forceNull_ = on;
    if (on && !isNull()) close();
}

void AudioDevice::close() { impl_.reset(); }

bool AudioDevice::isNull() const { return !impl_ || !impl_->device; }

const std::string& AudioDevice::name() const {
    static const std::string kNull = "null";
    return impl_ ? impl_->name : kNull;
}

void AudioDevice::setMasterVolume(float volume) {
    if (!std::isfinite(volume)) {
        log::error("audio: master volume " + std::to_string(volume) + " is not a number; keeping " + std::to_string(master_));
        return;
    }
    // Stored before open(), which reads it for a device opened right here; the call after it
    // serves a device that was already open.
    master_ = std::clamp(volume, 0.0f, 1.0f);
    open();  // the sound switch is the first use of the device
    if (!isNull()) alListenerf(AL_GAIN, master_);
}

int AudioDevice::sourcesInUse() const {
    if (!impl_) return 0;
    // With 5 sources made and 2 of them free, 3 are in use.
    return static_cast<int>(impl_->allSources.size() - impl_->freeSources.size());
}

namespace audio_detail {

bool hasRealDevice(const AudioDevice& device) { return !device.isNull(); }

// OpenAL may hand out the same id again after a reopening, so the id alone proves nothing; the
// generation tells the two apart.
bool isCurrent(const AudioDevice& device, const DeviceSource& s) {
    const AudioDevice::Impl* impl = device.impl();
    return s.id != 0 && impl && impl->device && s.generation == impl->generation;
}

// Reuses a free source before making one, so the pool grows only as far as the most voices heard
// at once, up to kMaxSources. The caller must check for id 0.
DeviceSource acquireSource(AudioDevice& device) {
    AudioDevice::Impl* impl = device.impl();
    if (!impl || !impl->device) return {};
    ALuint id = 0;
    if (!impl->freeSources.empty()) {
        id = impl->freeSources.back();
        impl->freeSources.pop_back();
    } else if (impl->allSources.size() < kMaxSources) {
        // Clears any older error, so that the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return {};
        impl->allSources.push_back(id);
    } else {
        return {};
    }
    // Plain 2-D mixing: every source sits on the listener.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    return {id, impl->generation};
}

// A source from an earlier opening is only forgotten: putting its id on the free list would hand
// out a name this device may not have. Clearing `s` in either case makes a second release do
// nothing.
void releaseSource(AudioDevice& device, DeviceSource& s) {
    if (isCurrent(device, s)) {
        alSourceStop(s.id);
        alSourcei(s.id, AL_BUFFER, 0);
        device.impl()->freeSources.push_back(s.id);
    }
    s = {};
}

unsigned bufferFor(AudioDevice& device, const AudioClip& clip) {
    AudioDevice::Impl* impl = device.impl();
    if (!impl || !impl->device || clip.sampleCount() == 0) return 0;
    if (auto it = impl->buffers.find(&clip); it != impl->buffers.end()) return it->second;
    // For a recipe this is where the maker runs, so the first play of a clip pays for making,
    // converting and uploading it.
    const std::vector<float>& samples = clip.samples();
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float v) {
        // Scaled by 32767 because 1.0 times 32768 would not fit in an int16_t. 0.5 becomes 16384.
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
        // One line per opening, whichever clip fails.
        if (!impl->uploadErrorLogged) {
            impl->uploadErrorLogged = true;
            log::error("audio: cannot upload clip '" + clip.name() + "' (OpenAL error " + std::to_string(err) +
                       "); it plays silent");
        }
        return 0;
    }
    impl->buffers.emplace(&clip, buffer);
    return buffer;
}

// Voices are counted apart from device sources, so the number is also right when silent or when
// all the sources are busy.
void voiceStarted(AudioDevice& device) { ++AudioDeviceAccess::voices(device); }
void voiceEnded(AudioDevice& device) { --AudioDeviceAccess::voices(device); }

}  // namespace audio_detail

}  // namespace engine
