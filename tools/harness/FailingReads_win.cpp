/*
 * Turns a list of files into a rule file at the root of the mounted file system and deletes it
 * when the object goes. Each path is checked before anything is written, so a refused list leaves
 * no rule behind. rules_ is filled only after a successful write, and the destructor goes by it.
 */
#include "tools/harness/FailingReads_win.h"

#include "tools/harness/Files_win.h"

#include <windows.h>

#include <algorithm>

std::string FailFsRoot() {
    return SessionFolder(FailFsVariable);
}

FailingReads::FailingReads(const std::vector<std::string>& files) {
    const std::string root = FailFsRoot();
    if (root.empty()) {
        failure_ = std::string(FailFsVariable) + " is not set: no file system whose reads fail";
        return;
    }
    // One line per file, its path below the root; the file system ignores case, as Windows does.
    std::string lines;
    for (const std::string& file : files) {
        // A path shorter than the root is compared at its own length and comes out unequal, so the
        // substr below starts within the path.
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, file.c_str(),
                           static_cast<int>(std::min(file.size(), root.size())), root.c_str(),
                           static_cast<int>(root.size())) != CSTR_EQUAL) {
            failure_ = file + " does not lie below " + root;
            return;
        }
        lines += file.substr(root.size()) + "\n";
    }
    static int made = 0;
    const std::string rules = root + "qm-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(++made) + ".fail-reads";
    if (!WriteBytes(rules, lines)) {
        failure_ = "cannot write " + rules + ": error " + std::to_string(GetLastError());
        return;
    }
    rules_ = rules;
}

FailingReads::~FailingReads() {
    if (!rules_.empty() && !DeleteFileA(rules_.c_str()))
        ReportFailure("cannot delete " + rules_ + ": error " + std::to_string(GetLastError()) +
                      "; the reads it names still fail");
}
