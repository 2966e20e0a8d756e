// Prints what the running program reads of its own path, one value a line: the layer's whole
// path, the program folder, and what GetModuleFileNameA gives with just enough room and with
// one byte too little ("<returned> <text>").
#include <cstdio>
#include <string>

#include "folders.h"
#include "framework/module.h"

namespace {

void PrintRead(const char* what, DWORD room) {
    std::string buffer(room + 1, '#');
    const DWORD returned = GetModuleFileNameA(nullptr, buffer.data(), room);
    std::printf("%s %lu %s\n", what, static_cast<unsigned long>(returned), buffer.c_str());
}

}  // namespace

int main() {
    const CString path = ModuleFilePath();
    std::printf("path %s\n", path.c_str());
    std::printf("folder %s\n", GetModuleFolder().c_str());
    const auto length = static_cast<DWORD>(path.size());
    PrintRead("fits", length + 1);
    if (length > 0) PrintRead("cut", length);
    return 0;
}
