// ReplaceAll and the path parts, with and without a double-byte lead-byte rule (code page 932).
#include "text/PathParts.h"
#include "text/TextFunctions.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

static bool ShiftJisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The plain left-to-right replacement, as a reference for texts without double-byte characters.
static std::string NaiveReplace(const std::string& text, const std::string& pattern,
                                const std::string& replacement) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            out += replacement;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t patternSize = 1 + data[0] % 3;
    const size_t replacementSize = data[1] % 3;
    if (size < 2 + patternSize + replacementSize)
        return 0;
    const char* p = reinterpret_cast<const char*>(data) + 2;
    const std::string pattern(p, patternSize);
    const std::string replacement(p + patternSize, replacementSize);
    const std::string text(p + patternSize + replacementSize,
                           size - 2 - patternSize - replacementSize);

    Check(ReplaceAll(text, pattern, replacement, NoLeadByte) ==
              NaiveReplace(text, pattern, replacement),
          "ReplaceAll differs from the plain replacement");
    Check(ReplaceAll(text, pattern, pattern, ShiftJisLeadByte) == text,
          "replacing a pattern by itself changed the text");

    for (LeadByteRule rule : {NoLeadByte, ShiftJisLeadByte}) {
        const std::string folder = FolderPart(text, rule);
        const std::string name = FileNamePart(text, rule);
        Check(folder + name == text, "folder and name do not make the path");
        Check(folder.empty() || folder.back() == '\\' || folder.back() == ':',
              "folder does not end in a delimiter");
    }
    const std::string name = FileNamePart(text, NoLeadByte);
    Check(name.find_first_of("\\:") == std::string::npos, "name holds a delimiter");
    return 0;
}
