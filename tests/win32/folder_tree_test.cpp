// The folder tree removal on the system's own search, attribute and delete routines, on real
// trees in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "quillbeck_app.h"
#include "temp_folder.h"
#include "wine_paths.h"

namespace fs = std::filesystem;

namespace {

// folder + "\" + a name of fill bytes, so long that the whole path has length bytes.
std::string PathOfLength(const std::string& folder, std::size_t length, char fill) {
    EXPECT_GT(length, folder.size() + 1) << "the temporary folder's path is too long";
    return folder + "\\" + std::string(length - folder.size() - 1, fill);
}

void MakeReadOnly(const std::string& path) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

bool IsShownAsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class DeleteFolderTreeTest : public ::testing::Test {
protected:
    // Everything beneath the temporary folder, as paths relative to it.
    std::set<std::string> Remaining() const {
        std::set<std::string> paths;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path())) {
            paths.insert(Relative(entry.path().string()));
        }
        return paths;
    }

    std::string Relative(const std::string& path) const {
        return path.substr(temp.path().size() + 1);
    }

    // The relative paths of the given paths and of every folder above them.
    std::set<std::string> WithFoldersAbove(const std::vector<std::string>& paths) const {
        std::set<std::string> all;
        for (const std::string& path : paths) {
            for (std::string relative = Relative(path); !relative.empty();) {
                all.insert(relative);
                const std::string::size_type slash = relative.rfind('\\');
                relative = slash == std::string::npos ? "" : relative.substr(0, slash);
            }
        }
        return all;
    }

    TempFolder temp;
    const std::string root = temp.path() + "\\Nolva Client";
    CQuillbeckApp app;
};

TEST_F(DeleteFolderTreeTest, RemovesSeveralLevelsWithHiddenAndOddNames) {
    for (const char* folder : {"a\\b\\c\\d", "a\\b\\e", "g", ".cache\\.inner"}) {
        MakeFolders(root + "\\" + folder);
    }
    for (const char* file : {"top.txt", "a\\1", "a\\b\\2", "a\\b\\c\\d\\4", "a\\b\\e\\6", "g\\7",
                             ".hidden", "..x", ".cache\\.inner\\.x", "100% %s %n", " spaced"}) {
        WriteFile(root + "\\" + file, file);
    }
    // Attributes the walk must not stumble on: a hidden and a system file, a hidden folder.
    SetFileAttributesA((root + "\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root + "\\g\\7").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((root + "\\.cache").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::string argument = root;
    app.DeleteFolderTree(argument);
    EXPECT_EQ(argument, root);
    EXPECT_EQ(Remaining(), std::set<std::string>());
}

TEST_F(DeleteFolderTreeTest, AReadOnlyFileTwoLevelsDownKeepsOnlyItsFolders) {
    const std::string kept = root + "\\a\\b\\read-only.txt";
    MakeFolders(root + "\\a\\b\\c");
    MakeFolders(root + "\\a\\d");
    WriteFile(kept, "keep me");
    MakeReadOnly(kept);
    for (const char* file :
         {"top.txt", "a\\sibling.txt", "a\\b\\other.txt", "a\\b\\c\\deeper", "a\\d\\x"}) {
        WriteFile(root + "\\" + file, "gone");
    }
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), WithFoldersAbove({kept}));
    EXPECT_EQ(ReadFile(kept), "keep me");
}

// A folder outside the tree, with files, a sub-folder and an empty folder, for links to lead to.
class DeleteFolderTreeLinksTest : public DeleteFolderTreeTest {
protected:
    void SetUp() override {
        MakeFolders(outside + "\\sub");
        MakeFolders(outside + "\\empty");
        WriteFile(outside + "\\keep.txt", "keep");
        WriteFile(outside + "\\sub\\deep.txt", "deep");
        WriteFile(outside + "\\file.txt", "target");
    }

    // Wine's own removal would reach through the links into their targets: the system's rm
    // takes them away first.
    void TearDown() override {
        for (auto link = made.rbegin(); link != made.rend(); ++link) {
            if (Exists(*link)) RemoveUnixLink(*link);
        }
    }

    void Link(const std::string& target, const std::string& path) {
        MakeUnixLink(target, path);
        made.push_back(path);
    }

    void ExpectOutsideWhole() const {
        EXPECT_EQ(ReadFile(outside + "\\keep.txt"), "keep");
        EXPECT_EQ(ReadFile(outside + "\\sub\\deep.txt"), "deep");
        EXPECT_EQ(ReadFile(outside + "\\file.txt"), "target");
        EXPECT_EQ(GetFileAttributesA((outside + "\\empty").c_str()),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }

    const std::string outside = temp.path() + "\\outside";
    std::vector<std::string> made;
};

TEST_F(DeleteFolderTreeLinksTest, ALinkAsTheFolderIsNeitherWalkedNorRemoved) {
    Link(UnixPath(outside), root);
    // Wine shows a Linux link to a folder as a folder that is a reparse point, as Windows
    // shows a junction or a folder's symbolic link.
    ASSERT_EQ(GetFileAttributesA(root.c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    app.DeleteFolderTree(root);
    ExpectOutsideWhole();
    EXPECT_TRUE(IsShownAsLink(root));
}

TEST_F(DeleteFolderTreeLinksTest, LinksInsideAreNeverWalkedAndWhatTheyLeadToStays) {
    MakeFolders(root + "\\inner");
    WriteFile(root + "\\own.txt", "own");
    WriteFile(root + "\\inner\\own.txt", "own");
    const struct {
        const char* target;  // Linux text of the link
        const char* link;
    } links[] = {
        {"../outside", "to-folder"},
        {"../../outside/sub", "inner\\to-sub-folder"},
        {"../outside/empty", "to-empty-folder"},
        {"../outside/file.txt", "to-file"},  // Wine shows it as a plain file
        {"inner", "to-own-folder"},
    };
    for (const auto& link : links) Link(link.target, root + "\\" + link.link);
    ASSERT_TRUE(IsShownAsLink(root + "\\to-folder"));
    ASSERT_FALSE(IsShownAsLink(root + "\\to-file"));

    app.DeleteFolderTree(root);
    ExpectOutsideWhole();
    EXPECT_FALSE(Exists(root + "\\own.txt"));
    EXPECT_FALSE(Exists(root + "\\inner\\own.txt"));
    // Windows removes each link itself, and with them the folders. Wine cannot remove a Linux
    // link at all: every routine, also a handle opened on the reparse point, reaches through it
    // to what it leads to. The links stay, and so do the folders that hold them.
    for (const auto& link : links) {
        const std::string path = root + "\\" + link.link;
        EXPECT_TRUE(Exists(path)) << path;
    }
    EXPECT_TRUE(Exists(root));
}

TEST_F(DeleteFolderTreeTest, APathNamingAFileOrNothingRemovesNothing) {
    WriteFile(root, "a file, not a folder");
    const std::set<std::string> before = Remaining();
    app.DeleteFolderTree(root);
    app.DeleteFolderTree(temp.path() + "\\missing");
    app.DeleteFolderTree(temp.path() + "\\missing\\deeper");
    EXPECT_EQ(Remaining(), before);
    EXPECT_EQ(ReadFile(root), "a file, not a folder");
}

TEST_F(DeleteFolderTreeTest, FolderPathsUpTo195BytesAreWalkedLongerOnesLeftWhole) {
    const std::string longest = PathOfLength(temp.path(), 195, 'a');
    MakeFolders(longest);
    for (const char* name : {"f", "fg", "fgh"}) WriteFile(longest + "\\" + name, name);
    app.DeleteFolderTree(longest);
    EXPECT_EQ(Remaining(), std::set<std::string>());

    const std::string tooLong = PathOfLength(temp.path(), 196, 'b');
    const std::string emptyTooLong = PathOfLength(temp.path(), 197, 'c');
    MakeFolders(tooLong);
    MakeFolders(emptyTooLong);
    WriteFile(tooLong + "\\f", "x");
    app.DeleteFolderTree(tooLong);
    app.DeleteFolderTree(emptyTooLong);
    EXPECT_EQ(Remaining(), WithFoldersAbove({tooLong + "\\f", emptyTooLong}));
}

TEST_F(DeleteFolderTreeTest, EntriesBeyondTheLimitsStayWithTheirFoldersTheRestGoes) {
    MakeFolders(root);
    struct Entry {
        std::size_t pathLength;
        char fill;
        bool folder;
        bool stays;
    };
    // Entry paths are cut at 199 bytes; names of up to 255 bytes are the system's own limit.
    const Entry entries[] = {
        {198, 'a', false, false},
        {199, 'a', false, false},
        {200, 'a', false, true},
        {201, 'a', false, true},
        {195, 'b', true, false},
        {196, 'c', true, true},  // fits as an entry path, too long to search
        {200, 'e', true, true},
        {root.size() + 1 + 200, 'g', false, true},
        {root.size() + 1 + 240, 'h', false, true},
    };
    std::vector<std::string> staying;
    for (const Entry& entry : entries) {
        const std::string path = PathOfLength(root, entry.pathLength, entry.fill);
        if (entry.folder) {
            MakeFolders(path);
            const std::string inside = path + (entry.pathLength == 195 ? "\\xyz" : "\\i");
            WriteFile(inside, "x");
            if (entry.stays) staying.push_back(inside);
        } else {
            WriteFile(path, "x");
            if (entry.stays) staying.push_back(path);
        }
    }
    WriteFile(root + "\\short", "x");
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), WithFoldersAbove(staying));
}

}  // namespace
