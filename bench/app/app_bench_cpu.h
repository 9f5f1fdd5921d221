// The app benchmark's children, shared by its sources: each is the benchmark program started
// again with a mode of its own, printing its figures on its last line.
#pragma once

#include <cstdint>
#include <vector>

// Starts the program as "<self> <mode> <spawn ns> <port>" (the port 29600 + portOffset) and
// returns the numbers of its last line, or nothing when the child failed.
std::vector<int64_t> runAppBenchChild(const char* mode, int portOffset);

// Runs the CPU rows' child that argv names and sets its exit code; false for another mode.
bool runCpuChild(int argc, char** argv, int& exitCode);
