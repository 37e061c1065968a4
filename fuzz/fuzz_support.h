#pragma once
// What every fuzz target checks besides "no crash": a refused input says why in exactly one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string text(const uint8_t* data, std::size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A broken promise is a finding: abort so libFuzzer keeps the input.
inline void check(bool promise) {
    if (!promise) std::abort();
}

inline void expectOutcome(bool ok, const std::string& error) {
    if (!ok) check(!error.empty() && error.find_first_of("\r\n") == std::string::npos);
}

}  // namespace fuzz
