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
    // The pane shows six lines and has no scroll bar, and a whole path takes two of them: the
    // folder that holds the copies is named once, and the copies below it on one line, so that
    // all three with the owed-rebuild note still read whole.
    std::string folder = copies.front().substr(0, copies.front().find_last_of('\\') + 1);
    for (const std::string& copy : copies) {
        while (!folder.empty() && copy.compare(0, folder.size(), folder) != 0) {
            const std::size_t up = folder.size() >= 2 ? folder.find_last_of('\\', folder.size() - 2)
                                                      : std::string::npos;
            folder.erase(up == std::string::npos ? 0 : up + 1);
        }
    }
    std::string files;
    for (const std::string& copy : copies)
        files += (files.empty() ? "" : ", ") + copy.substr(folder.size());
    note.AppendLine("Delete these VirtualStore copies; the IDE reads them, not the real files:");
    note.AppendLine("  folder: " + folder);
    note.AppendLine("  files: " + files);
    return note;
}
