// The version record as the build writes it into real executables, read back from the files:
// the shared cases on Linux, and the record macro's own case.
#include <sys/stat.h>

#include "child_process.h"
#include "framework/version_info.h"
#include "test_paths.h"
#include "version_record_cases.h"

namespace record_cases {

std::string LauncherPath() { return QUILLBECK_EXE; }

std::vector<std::string> ProgramsWithoutARecord() {
    return {StandInPath(), "/bin/true", "/bin/sh"};
}

std::string ExecutableMagic() {
    return "\x7f"
           "ELF\x02\x01\x01";
}

std::vector<std::string> SpecialFiles(const TempFolder& temp) {
    // Opening a FIFO for reading would wait for a writer for ever.
    EXPECT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
    return {temp / "fifo", "/dev/zero"};
}

std::size_t ShortestCutCopyThatReads(const std::string&) { return std::string::npos; }

namespace {

TEST(VersionRecord, TheRecordMacroKeepsFieldsAtTheTopOfTheirRange) {
    const std::string program = std::string(kHelpersDir) + "/versioned_program";
    CString text;
    ASSERT_EQ(GetFileVersionString(program.c_str(), text), 1);
    EXPECT_EQ(text, "65535.2.32768.65534");
}

}  // namespace
}  // namespace record_cases
