// A second writer of a download for the tests, in a process of its own:
//
//     download_writer TARGET CONTROL_FOLDER CONTENT
//
// writes the first half of CONTENT through the layer's replacing file for TARGET, makes
// CONTROL_FOLDER/ready, waits until CONTROL_FOLDER/go exists, writes the rest and commits.
// Exit code 0 when the whole file is in place, 1 when the commit failed, 2 when no temporary
// file could be made, 3 when no "go" came within a minute. A test kills it while it waits to
// leave a half-written download behind.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "replacing_file.h"

namespace {

bool Exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool Touch(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    return file != nullptr && std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 64;
    const std::string target = argv[1];
#ifdef _WIN32
    const std::string control = std::string(argv[2]) + "\\";
#else
    const std::string control = std::string(argv[2]) + "/";
#endif
    const std::string content = argv[3];
    const std::size_t half = content.size() / 2;

    framework::ReplacingFile file(target);
    if (!file.ok() || !file.Write(content.data(), half)) return 2;
    if (!Touch(control + "ready")) return 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!Exists(control + "go")) {
        if (std::chrono::steady_clock::now() > deadline) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!file.Write(content.data() + half, content.size() - half)) return 1;
    return file.Commit(true) ? 0 : 1;
}
