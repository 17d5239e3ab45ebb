#include "install/VirtualStore.h"

namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string VirtualStorePath(const std::string& store, const std::string& path) {
    if (store.empty() || path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' ||
        path[2] != '\\')
        return {};
    std::string folder = store;
    if (folder.back() == '\\')
        folder.pop_back();
    return folder + path.substr(2);
}

std::vector<std::string> VirtualStoreCopies(InstallServices& services, const InstallPaths& paths) {
    std::vector<std::string> copies;
    const std::string store = services.VirtualStoreFolder();
    for (const std::string* file : {&paths.SourceFile, &paths.UnitFile, &paths.CompilerFile}) {
        const std::string copy = VirtualStorePath(store, *file);
        if (!copy.empty() && services.FileIsPresent(copy))
            copies.push_back(copy);
    }
    return copies;
}

LineList VirtualStoreNote(const std::vector<std::string>& copies) {
    LineList note;
    if (copies.empty())
        return note;
    // The pane shows six lines and has no scroll bar, and each path takes two of them: the
    // sentence is kept to one line, so that two copies and the owed-rebuild note fit beside it.
    note.AppendLine("Delete these VirtualStore copies; the IDE reads them, not the real files:");
    for (const std::string& copy : copies)
        note.AppendLine("  " + copy);
    return note;
}
