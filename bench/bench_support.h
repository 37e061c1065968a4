#pragma once
// Helpers shared by the benchmarks: a scratch folder that cleans itself up, and level files with a crowd.
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench_support {

struct BenchDir {
    std::filesystem::path path;
    explicit BenchDir(const std::string& tag)
        : path(std::filesystem::temp_directory_path() / ("ut-bench-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    std::string prefs() const { return (path / "prefs.db").string(); }
};

// The "zombies" list of a level file: `count` walkers in ranks of up to 40, a metre apart, from 12 m ahead
// of a rider at the origin facing +Z, so the nearest reach him in seconds and the farthest keep coming.
// They pursue from any distance (triggerDistance 0), so the whole crowd closes in.
inline std::string crowdList(int count) {
    const int perRank = count < 40 ? count : 40;
    std::string j = R"({"list": [)";
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % perRank) - 0.5f * static_cast<float>(perRank - 1);
        const float z = 12.0f + static_cast<float>(i / perRank);
        j += std::string(i ? ", " : "") + R"({"type": "walker", "triggerDistance": 0, "position": [)" +
             std::to_string(x) + ", 0, " + std::to_string(z) + "]}";
    }
    return j + "]}";
}

}  // namespace bench_support
