#pragma once
#include "engine/platform/platform.h"

// Where the advert controller talks to the advertising SDK: the phones, macOS and the Windows editor.
inline bool isAdvertPlatform(engine::PlatformId id) {
    using engine::PlatformId;
    return id == PlatformId::Android || id == PlatformId::IPhone || id == PlatformId::MacOS ||
           id == PlatformId::WindowsEditor;
}

// Where the SDK is initialized and consent is asked for: the phones and macOS.
inline bool isMobilePlatform(engine::PlatformId id) {
    using engine::PlatformId;
    return id == PlatformId::Android || id == PlatformId::IPhone || id == PlatformId::MacOS;
}
