// The cache folder removal's cases, on real trees in a temporary folder, shared by the tests of
// every backend's file routines so that they are held to one table. Included once, by a test
// program's own file, which also defines the functions below for its platform. Where a platform
// answers a case otherwise, or cannot make what a case needs, the case says so, with the reason.
//
// Tables name paths with '/'; Path() turns them into the system's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "case_platforms.h"
#include "quillbeck_app.h"
#include "temp_folder.h"

namespace tree_cases {

// Makes the file read-only the way the system does.
void MakeReadOnly(const std::string& path);

// Marks the file or folder hidden, or a system file, where the system has such marks: Linux has
// none (a leading dot is its hidden, which the name cases hold).
void MarkHidden(const std::string& path);
void MarkSystem(const std::string& path);

// Makes a symbolic link at linkPath whose text is target, '/'-separated and relative to the
// link's folder; RemoveMadeLink takes it away again, its target untouched.
void MakeLink(const std::string& target, const std::string& linkPath);
void RemoveMadeLink(const std::string& linkPath);

// Whether the system shows path as a link (not what it leads to).
bool ShownAsLink(const std::string& path);

// Makes a file in folder whose name holds letters no single-byte code page has; gives its name
// as the test's listing shows it.
std::string MakeFileNamedOutsideTheCodePage(const std::string& folder);

// The longest path the narrow file routines can make a file at (Linux: a name may have up to
// 255 bytes, the path has no limit that matters here).
std::size_t LongestPathToMake();

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A table's '/'-separated path in the system's form.
inline std::string Path(std::string path) {
    for (char& c : path) {
        if (c == '/') c = kSeparator;
    }
    return path;
}

// folder + separator + a name of fill bytes, so long that the whole path has length bytes.
inline std::string PathOfLength(const std::string& folder, std::size_t length, char fill) {
    EXPECT_GT(length, folder.size() + 1) << "the temporary folder's path is too long";
    EXPECT_LE(length - folder.size() - 1, 255u) << "a name has at most 255 bytes";
    return folder + kSeparator + std::string(length - folder.size() - 1, fill);
}

class DeleteFolderTreeTest : public ::testing::Test {
protected:
    // Links the system's own removal of the temporary folder might reach through go first.
    void TearDown() override {
        for (auto link = m_links.rbegin(); link != m_links.rend(); ++link) {
            if (Exists(*link)) RemoveMadeLink(*link);
        }
    }

    void Link(const std::string& target, const std::string& linkPath) {
        MakeLink(target, linkPath);
        m_links.push_back(linkPath);
    }

    // Everything beneath the temporary folder, as '/'-separated paths relative to it; links
    // are listed, never walked.
    std::set<std::string> Remaining() const {
        std::set<std::string> paths;
        AddBeneath(temp.path(), "", paths);
        return paths;
    }

    std::string Relative(const std::string& path) const {
        std::string relative = path.substr(temp.path().size() + 1);
        for (char& c : relative) {
            if (c == kSeparator) c = '/';
        }
        return relative;
    }

    // The relative paths of the given paths and of every folder above them, up to the
    // temporary folder.
    std::set<std::string> WithFoldersAbove(const std::vector<std::string>& paths) const {
        std::set<std::string> all;
        for (const std::string& path : paths) {
            for (std::string relative = Relative(path); !relative.empty();) {
                all.insert(relative);
                const std::string::size_type slash = relative.rfind('/');
                relative = slash == std::string::npos ? "" : relative.substr(0, slash);
            }
        }
        return all;
    }

    TempFolder temp;
    const std::string root = temp / "Nolva Client";
    CQuillbeckApp app;

private:
    static void AddBeneath(const std::string& folder, const std::string& relative,
                           std::set<std::string>& paths) {
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const std::string path = folder + kSeparator + name;
            const std::string below = relative.empty() ? name : relative + "/" + name;
            paths.insert(below);
            if (!ShownAsLink(path) && entry.is_directory()) AddBeneath(path, below, paths);
        }
    }

    std::vector<std::string> m_links;
};

TEST_F(DeleteFolderTreeTest, RemovesAnEmptyFolder) {
    MakeFolders(root);
    app.DeleteFolderTree(root);
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(temp.path()));
}

TEST_F(DeleteFolderTreeTest, RemovesAFolderWithASingleFile) {
    MakeFolders(root);
    WriteFile(Path(root + "/Version.ini"), "[Version Info]\n");
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), std::set<std::string>());
}

TEST_F(DeleteFolderTreeTest, RemovesSeveralLevelsAndLeavesTheCallersStringAlone) {
    for (const char* folder : {"a/b/c/d", "a/b/e", "a/f", "g", "h/i/j"}) {
        MakeFolders(Path(root + "/" + folder));
    }
    for (const char* file : {"top.txt", "a/1", "a/b/2", "a/b/c/3", "a/b/c/d/4", "a/b/c/d/5.dat",
                             "a/b/e/6", "g/7", "h/i/j/8"}) {
        WriteFile(Path(root + "/" + file), file);
    }
    const std::string argument = root;
    app.DeleteFolderTree(argument);
    EXPECT_EQ(argument, root);
    EXPECT_EQ(Remaining(), std::set<std::string>());
}

TEST_F(DeleteFolderTreeTest, WalksAChainOfFoldersDownToTheLongestFolderPath) {
    std::string deepest = root;
    while (195 - deepest.size() > 3) deepest += Path("/d");
    deepest = PathOfLength(deepest, 195, 'e');
    ASSERT_EQ(deepest.size(), 195u);
    MakeFolders(deepest);
    WriteFile(Path(deepest + "/f"), "x");    // 197 bytes
    WriteFile(Path(deepest + "/xyz"), "x");  // 199 bytes
    WriteFile(Path(root + "/d/d/file"), "x");
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), std::set<std::string>());
}

struct NameCase {
    const char* name;
    On made;  // where the system can make a file of this name
};

TEST_F(DeleteFolderTreeTest, RemovesHiddenEntriesAndNamesOfAnyBytes) {
    MakeFolders(Path(root + "/.cache/.inner"));
    // Windows names hold no control characters and none of \ / : * ? " < > |, and the system
    // drops blanks and dots at a name's end, so that "..." names the folder itself.
    const NameCase names[] = {
        {".hidden", On::kBoth},
        {"...", On::kLinuxOnly},
        {"..x", On::kBoth},
        {".cache/.inner/.x", On::kBoth},
        {"*.*", On::kLinuxOnly},
        {"100% %s %n %%", On::kBoth},
        {"back\\slash", On::kLinuxOnly},
        {" spaced name", On::kBoth},
        {"trailing blank ", On::kLinuxOnly},
        {"tab\tand\nnewline", On::kLinuxOnly},
        // Not UTF-8 on Linux; plain letters of the ANSI code page on Windows.
        {"\xff\xfe not utf-8 \x80", On::kBoth},
        {"dépôt ünïcode", On::kBoth},
        {"\xc0\xc1 folder/inside", On::kBoth},
    };
    MakeFolders(Path(root + "/\xc0\xc1 folder"));
    for (const NameCase& c : names) {
        if (Here(c.made)) WriteFile(Path(root + "/" + c.name), c.name);
    }
    // Marks the walk must not stumble on.
    MarkHidden(Path(root + "/.hidden"));
    MarkHidden(Path(root + "/.cache"));
    MarkSystem(Path(root + "/..x"));
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), std::set<std::string>());
}

// Linux names are bytes, and every one is reached. The system's narrow routines give a letter
// that the ANSI code page lacks as '?', so no such name can be handed back to them: the file
// stays, and so do the folders above it, while everything else goes.
TEST_F(DeleteFolderTreeTest, ANameOutsideTheCodePageIsRemovedOrLeftWithItsFolders) {
    const On reached = On::kLinuxOnly;
    MakeFolders(Path(root + "/sub"));
    const std::string name = MakeFileNamedOutsideTheCodePage(Path(root + "/sub"));
    ASSERT_FALSE(name.empty());
    WriteFile(Path(root + "/sub/a"), "a");
    WriteFile(Path(root + "/b"), "b");
    app.DeleteFolderTree(root);
    if (Here(reached)) {
        EXPECT_EQ(Remaining(), std::set<std::string>());
    } else {
        EXPECT_EQ(Remaining(), (std::set<std::string>{"Nolva Client", "Nolva Client/sub",
                                                      "Nolva Client/sub/" + name}));
    }
}

TEST_F(DeleteFolderTreeTest, AReadOnlyFileTwoLevelsDownKeepsOnlyItsFolders) {
    const std::string kept = Path(root + "/a/b/read-only.txt");
    MakeFolders(Path(root + "/a/b/c"));
    MakeFolders(Path(root + "/a/d/e"));
    MakeFolders(Path(root + "/f"));
    WriteFile(kept, "keep me");
    MakeReadOnly(kept);
    for (const char* file :
         {"top.txt", "a/sibling.txt", "a/b/other.txt", "a/b/c/deeper.txt", "a/d/e/x", "f/y"}) {
        WriteFile(Path(root + "/" + file), "gone");
    }
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), WithFoldersAbove({kept}));
    EXPECT_EQ(ReadFile(kept), "keep me");
}

struct LinkCase {
    const char* target;  // the link's text
    const char* link;
    On made;   // where the test can make it
    On shown;  // where the system shows it as a link
};

// Linux removes each link itself, and with them the folders. Wine cannot remove a Linux link
// at all: every routine, also a handle opened on the reparse point, reaches through it to what
// it leads to. There the links stay, and so do the folders that hold them.
TEST_F(DeleteFolderTreeTest, RemovesLinksAsLinksAndTouchesNothingOutside) {
    const On linksGo = On::kLinuxOnly;
    const std::string outside = temp / "outside";
    MakeFolders(Path(outside + "/folder/sub"));
    MakeFolders(Path(outside + "/empty"));
    WriteFile(Path(outside + "/target.txt"), "target");
    WriteFile(Path(outside + "/read-only.txt"), "read-only target");
    MakeReadOnly(Path(outside + "/read-only.txt"));
    WriteFile(Path(outside + "/folder/keep.txt"), "keep");
    WriteFile(Path(outside + "/folder/sub/deep.txt"), "deep");
    const std::set<std::string> before = Remaining();

    MakeFolders(Path(root + "/inner"));
    WriteFile(Path(root + "/own.txt"), "own");
    WriteFile(Path(root + "/inner/own.txt"), "own");
    // Wine shows a Linux link to a file as the file itself (the file finder tells it by where
    // it resolves to), and shows no link to nothing, so the test cannot make one there.
    const LinkCase links[] = {
        {"../outside/target.txt", "to-file", On::kBoth, On::kLinuxOnly},
        {"../outside/read-only.txt", "to-read-only-file", On::kBoth, On::kLinuxOnly},
        {"../outside/folder", "to-folder", On::kBoth, On::kBoth},
        {"../../outside/folder/sub", "inner/to-sub-folder", On::kBoth, On::kBoth},
        {"../outside/empty", "to-empty-folder", On::kBoth, On::kBoth},
        {"../outside/missing", "dangling", On::kLinuxOnly, On::kLinuxOnly},
        {"inner", "to-own-folder", On::kBoth, On::kBoth},
    };
    std::vector<std::string> made;
    for (const LinkCase& c : links) {
        if (!Here(c.made)) continue;
        const std::string path = Path(root + "/" + c.link);
        Link(c.target, path);
        made.push_back(path);
        EXPECT_EQ(ShownAsLink(path), Here(c.shown)) << c.link;
    }
    ASSERT_TRUE(Exists(Path(root + "/to-folder/sub")));

    app.DeleteFolderTree(root);
    std::set<std::string> expected = before;
    if (!Here(linksGo)) {
        for (const std::string& kept : WithFoldersAbove(made)) expected.insert(kept);
    }
    EXPECT_EQ(Remaining(), expected);
    EXPECT_EQ(ReadFile(Path(outside + "/target.txt")), "target");
    EXPECT_EQ(ReadFile(Path(outside + "/read-only.txt")), "read-only target");
    EXPECT_EQ(ReadFile(Path(outside + "/folder/sub/deep.txt")), "deep");
}

TEST_F(DeleteFolderTreeTest, ALinkAsTheFolderIsNeitherWalkedNorRemoved) {
    const std::string outside = temp / "outside";
    MakeFolders(Path(outside + "/sub"));
    MakeFolders(Path(outside + "/empty"));
    WriteFile(Path(outside + "/keep.txt"), "keep");
    WriteFile(Path(outside + "/sub/deep.txt"), "deep");
    Link("outside", root);
    // Wine shows a Linux link to a folder as a folder that is a reparse point, as Windows
    // shows a junction or a folder's symbolic link.
    ASSERT_TRUE(ShownAsLink(root));
    const std::set<std::string> before = Remaining();

    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), before);
    EXPECT_TRUE(ShownAsLink(root));
    EXPECT_EQ(ReadFile(Path(outside + "/sub/deep.txt")), "deep");
}

TEST_F(DeleteFolderTreeTest, APathNamingAFileOrNothingRemovesNothing) {
    WriteFile(root, "a file, not a folder");
    WriteFile(temp / "beside.txt", "beside");
    MakeFolders(temp / "Nolva");
    const std::set<std::string> before = Remaining();

    app.DeleteFolderTree(root);
    app.DeleteFolderTree(temp / "missing");
    app.DeleteFolderTree(Path(temp / "missing/deeper"));
    EXPECT_EQ(Remaining(), before);
    EXPECT_EQ(ReadFile(root), "a file, not a folder");
}

TEST_F(DeleteFolderTreeTest, FolderPathsUpTo195BytesAreWalkedLongerOnesLeftWhole) {
    const std::string longest = PathOfLength(temp.path(), 195, 'a');
    MakeFolders(longest);
    for (const char* name : {"f", "fg", "fgh"}) {  // 197 to 199 bytes
        WriteFile(longest + kSeparator + name, name);
    }
    app.DeleteFolderTree(longest);
    EXPECT_EQ(Remaining(), std::set<std::string>());

    const std::string tooLong = PathOfLength(temp.path(), 196, 'b');
    const std::string emptyTooLong = PathOfLength(temp.path(), 197, 'c');
    MakeFolders(tooLong);
    MakeFolders(emptyTooLong);
    WriteFile(Path(tooLong + "/f"), "x");
    app.DeleteFolderTree(tooLong);
    app.DeleteFolderTree(emptyTooLong);
    EXPECT_EQ(Remaining(), WithFoldersAbove({Path(tooLong + "/f"), emptyTooLong}));
}

struct LongEntryCase {
    std::size_t pathLength;
    char fill;
    bool folder;
    bool stays;
};

TEST_F(DeleteFolderTreeTest, EntriesBeyondTheLimitsStayWithTheirFoldersTheRestGoes) {
    MakeFolders(root);
    // Names of 255 bytes are Linux's limit. On Windows the narrow routines make no path longer
    // than LongestPathToMake(), and that is the longest name's path there.
    const std::size_t longestName = std::min(root.size() + 1 + 255, LongestPathToMake());
    const LongEntryCase entries[] = {
        {198, 'a', false, false},
        {199, 'a', false, false},  // the cut of the next two
        {200, 'a', false, true},
        {201, 'a', false, true},
        {195, 'b', true, false},
        {196, 'c', true, true},  // fits as an entry path, too long to search
        {199, 'd', true, true},
        {200, 'e', true, true},
        {root.size() + 1 + 199, 'f', false, true},  // names of 199, 200 and up to 255 bytes
        {root.size() + 1 + 200, 'g', false, true},
        {longestName, 'h', false, true},
    };
    std::vector<std::string> staying;
    for (const LongEntryCase& entry : entries) {
        const std::string path = PathOfLength(root, entry.pathLength, entry.fill);
        if (entry.folder) {
            MakeFolders(path);
            // Within a walked folder of 195 bytes this file has the longest entry path.
            const std::string inside = path + kSeparator + (entry.pathLength == 195 ? "xyz" : "i");
            WriteFile(inside, "x");
            if (entry.stays) staying.push_back(inside);
        } else {
            WriteFile(path, "x");
            if (entry.stays) staying.push_back(path);
        }
    }
    MakeFolders(PathOfLength(root, 196, 'i'));  // empty, but too long to search
    staying.push_back(PathOfLength(root, 196, 'i'));
    WriteFile(Path(root + "/short"), "x");
    MakeFolders(Path(root + "/sub/sub"));
    WriteFile(Path(root + "/sub/sub/file"), "x");

    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), WithFoldersAbove(staying));
}

TEST_F(DeleteFolderTreeTest, NeverActsOnACutPathThatNamesASibling) {
    // Cut to 199 bytes, the path of this folder and of every entry in it is the sibling's.
    const std::string parent = temp / "parent";
    const std::string folder = PathOfLength(parent, 201, 'x');
    const std::string sibling = folder.substr(0, 199);
    MakeFolders(folder);
    WriteFile(Path(folder + "/inside"), "inside");
    WriteFile(sibling, "precious");

    app.DeleteFolderTree(folder);
    EXPECT_EQ(Remaining(), WithFoldersAbove({Path(folder + "/inside"), sibling}));
    EXPECT_EQ(ReadFile(sibling), "precious");

    // One level down: a folder too long to search whose entries cut to each other.
    MakeFolders(root);
    const std::string sub = PathOfLength(root, 197, 's');
    MakeFolders(sub);
    WriteFile(Path(sub + "/a"), "a");    // 199 bytes
    WriteFile(Path(sub + "/ab"), "ab");  // 200 bytes, cut to the path of "a"
    WriteFile(Path(root + "/gone"), "x");
    app.DeleteFolderTree(root);
    EXPECT_EQ(Remaining(), WithFoldersAbove({Path(folder + "/inside"), sibling, Path(sub + "/a"),
                                             Path(sub + "/ab")}));
    EXPECT_EQ(ReadFile(Path(sub + "/a")), "a");
}

// Cut to 199 bytes, the entry's path names a link to a file outside. Wine shows such a link as
// the file itself, and deleting it by that path deletes what it leads to. Linux removes the
// link as a link; Wine cannot remove one, so it stays there.
TEST_F(DeleteFolderTreeTest, AnEntryCutToTheNameOfALinkLeavesWhatItLeadsToAlone) {
    const On linksGo = On::kLinuxOnly;
    MakeFolders(temp / "outside");
    WriteFile(Path(temp / "outside/target.txt"), "target");
    MakeFolders(root);
    const std::string entry = PathOfLength(root, 200, 'p');
    const std::string link = entry.substr(0, 199);
    WriteFile(entry, "x");
    Link("../outside/target.txt", link);

    app.DeleteFolderTree(root);
    EXPECT_EQ(ReadFile(Path(temp / "outside/target.txt")), "target");
    std::vector<std::string> staying = {entry, Path(temp / "outside/target.txt")};
    if (!Here(linksGo)) staying.push_back(link);
    EXPECT_EQ(Remaining(), WithFoldersAbove(staying));
}

}  // namespace tree_cases
