#pragma once
// A scratch folder for a benchmark's save file, removed when the benchmark ends.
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

}  // namespace bench_support
