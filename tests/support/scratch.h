// A private configuration folder for one test, so that the registry file of
// one test never meets another's (tests run in parallel).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of a file as they stand; empty when there is none.
inline std::string readBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes a file with exactly these bytes, making its folder first.
inline void writeBytes(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class ScratchConfig {
public:
    ScratchConfig() {
        char pattern[] = "/tmp/ruvo-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        old_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        hadOld_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~ScratchConfig() {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchConfig(const ScratchConfig &) = delete;
    ScratchConfig &operator=(const ScratchConfig &) = delete;

    const std::string &dir() const { return dir_; }
    // Where the registry file of this configuration lives.
    std::string registryFile() const { return dir_ + "/ruvo/registry.reg"; }

private:
    std::string dir_;
    std::string old_;
    bool hadOld_ = false;
};
