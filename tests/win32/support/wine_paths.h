// Paths between this program and the Linux side of the test run, as the Wine it runs under
// maps them: the FTP server is a Linux program, the build's outputs are Linux files.
#pragma once

#include <string>

// The Linux path of a file of this program; fails the test and gives "" without a mapping.
std::string UnixPath(const std::string& windowsPath);

// The path under which this program sees a Linux file; fails the test and gives "" without one.
std::string WindowsPath(const std::string& unixPath);

// Makes a Linux symbolic link at linkPath (a path of this program) that leads to target, given
// as the link's Linux text (an absolute Linux path, or one relative to the link's folder).
// Wine can make none itself: the system's ln runs as a Linux program, which Wine starts from
// its Z: drive. The target must exist (Wine shows no link to nothing): the test fails when the
// link does not appear.
void MakeUnixLink(const std::string& target, const std::string& linkPath);

// Removes the Linux symbolic link at linkPath, whose target must still exist, in the same way;
// Wine itself cannot remove one without reaching through it.
void RemoveUnixLink(const std::string& linkPath);
