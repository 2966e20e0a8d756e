// The folder tree removal on the Linux layer's file routines: the shared cases.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "folder_tree_cases.h"

namespace tree_cases {

void MakeReadOnly(const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 0444), 0) << path; }

void MarkHidden(const std::string&) {}
void MarkSystem(const std::string&) {}

void MakeLink(const std::string& target, const std::string& linkPath) {
    ASSERT_EQ(symlink(target.c_str(), linkPath.c_str()), 0) << linkPath;
}

void RemoveMadeLink(const std::string& linkPath) {
    EXPECT_EQ(unlink(linkPath.c_str()), 0) << linkPath;
}

bool ShownAsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Letters no single-byte code page has, in UTF-8.
std::string MakeFileNamedOutsideTheCodePage(const std::string& folder) {
    const std::string name = "\xe4\xb8\xad\xe6\x96\x87 \xce\xb1";
    WriteFile(folder + "/" + name, "x");
    return name;
}

std::size_t LongestPathToMake() { return SIZE_MAX; }

}  // namespace tree_cases
