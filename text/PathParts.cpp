#include "text/PathParts.h"

// Index of the last backslash or colon that is not the second byte of a double-byte character,
// or -1 when there is none.
static int LastDelimiter(const std::string& path, LeadByteRule isLeadByte) {
    int last = -1;
    for (size_t i = 0; i < path.size();) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == ':')
            last = static_cast<int>(i);
        i += isLeadByte(c) ? 2 : 1;
    }
    return last;
}

std::string FolderPart(const std::string& path, LeadByteRule isLeadByte) {
    return path.substr(0, static_cast<size_t>(LastDelimiter(path, isLeadByte) + 1));
}

std::string FileNamePart(const std::string& path, LeadByteRule isLeadByte) {
    return path.substr(static_cast<size_t>(LastDelimiter(path, isLeadByte) + 1));
}
