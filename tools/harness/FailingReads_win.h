#pragma once
// Reads that fail as on a failing disk or a dropped share: the file is there and opens, and its
// bytes do not come (ReadFile fails). No Windows call makes that happen to a file of its own, and
// Wine lets every handle read through a locked range; so the session mounts tools/failfs, a
// FUSE folder that mirrors a folder of the machine and fails the reads of the files that its rule
// files list, and names its Unix path in QUILLMEND_FAILFS.

#include <string>
#include <vector>

// The name of that variable, for the message of a case that cannot run without it.
inline constexpr const char* FailFsVariable = "QUILLMEND_FAILFS";

// The file system's root as Wine reaches it (Z:\...\, with its trailing backslash); "" when
// QUILLMEND_FAILFS is unset or empty.
std::string FailFsRoot();

// While it lives, every read of the given files fails, through handles opened before it too; the
// files must lie below FailFsRoot(). Its rule file is of its own, so cases running side by side
// never touch each other's files.
class FailingReads {
  public:
    explicit FailingReads(const std::vector<std::string>& files);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // "" when the rule is in force, else why not.
    const std::string& Failure() const { return failure_; }

  private:
    std::string rules_;
    std::string failure_;
};
