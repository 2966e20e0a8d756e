// Where a case of a table shared by the Linux and the Windows tests holds.
#pragma once

enum class On { kNeither, kLinuxOnly, kWindowsOnly, kBoth };

inline bool Here(On on) {
#ifdef _WIN32
    return on == On::kWindowsOnly || on == On::kBoth;
#else
    return on == On::kLinuxOnly || on == On::kBoth;
#endif
}
