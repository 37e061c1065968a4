#pragma once
// Runs the game binary as a player's shell would, capturing its exit code, stdout and stderr.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testing_support {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
    // The program's own messages on stderr (the log's lines have their own prefixes).
    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("undead-trail: ", 0) == 0) lines.push_back(l);
        return lines;
    }
    // The JSON of the last "STATE {...}" line, or null.
    nlohmann::json state() const {
        auto pos = out.rfind("STATE ");
        if (pos == std::string::npos) return nullptr;
        return nlohmann::json::parse(out.substr(pos + 6, out.find('\n', pos) - pos - 6));
    }
};

// `envPrefix` goes before the command ("DISPLAY= "); stderr is kept in `scratchDir`.
inline Outcome runGame(const std::string& args, const std::filesystem::path& scratchDir,
                       const std::string& envPrefix = "") {
    Outcome r;
    const auto errFile = scratchDir / "stderr.txt";
    const std::string cmd = envPrefix + std::string(UT_GAME_BINARY) + " " + args + " 2>" + errFile.string();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

}  // namespace testing_support
