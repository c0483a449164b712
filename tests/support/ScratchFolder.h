#pragma once

#include "tests/support/SequenceSupport.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// TMPDIR for the programs this test starts and for the test itself: where the tool keeps what it
// reads until it is saved, and the files an update takes before it starts.
class TScratchFolder {
public:
    explicit TScratchFolder(const TTempDir& dir) : Path(dir / "tmp") {
        std::filesystem::create_directory(Path);
        ::setenv("TMPDIR", Path.c_str(), 1);
    }
    ~TScratchFolder() { ::unsetenv("TMPDIR"); }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // The read-back files left behind.
    std::vector<std::string> Left() const { return FilesEndingWith(Path, ".b79"); }
    // What the tool left in the folder: its entries whose names begin with "ze50321-".
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Path, ec))
            if (e.path().filename().string().rfind("ze50321-", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }
    std::string Path;
};
