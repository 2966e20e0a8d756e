// The version record read back with the system's version routines: the shared cases, from the
// built Quillbeck.exe and from spoiled copies of it.
#include "version_record_cases.h"
#include "wine_paths.h"

namespace record_cases {

std::string LauncherPath() { return WindowsPath(QUILLBECK_EXE_UNIX_PATH); }

// The test's stand-in is a program built without a version resource.
std::vector<std::string> ProgramsWithoutARecord() {
    return {WindowsPath(QUILLBECK_STAND_IN_UNIX_PATH)};
}

std::string ExecutableMagic() { return "MZ"; }

std::vector<std::string> SpecialFiles(const TempFolder&) { return {"NUL"}; }

// Where the resource section's bytes end in the file: Wine reads the version resource of a
// copy that holds them all.
std::size_t ShortestCutCopyThatReads(const std::string& program) {
    IMAGE_DOS_HEADER dos;
    if (program.size() < sizeof(dos)) return std::string::npos;
    std::memcpy(&dos, program.data(), sizeof(dos));
    const std::size_t headersAt = static_cast<std::size_t>(dos.e_lfanew);
    IMAGE_NT_HEADERS64 headers;
    if (headersAt + sizeof(headers) > program.size()) return std::string::npos;
    std::memcpy(&headers, program.data() + headersAt, sizeof(headers));
    const std::size_t sectionsAt = headersAt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                   headers.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < headers.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        const std::size_t at = sectionsAt + i * sizeof(section);
        if (at + sizeof(section) > program.size()) break;
        std::memcpy(&section, program.data() + at, sizeof(section));
        if (std::memcmp(section.Name, ".rsrc\0\0\0", 8) == 0) {
            return std::size_t{section.PointerToRawData} + section.SizeOfRawData;
        }
    }
    ADD_FAILURE() << "no resource section";
    return std::string::npos;
}

}  // namespace record_cases
