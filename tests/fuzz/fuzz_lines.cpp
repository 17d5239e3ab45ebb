// Splitting bytes into lines and writing them back.
#include "text/LineFormat.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const LineList lines = ParseLines(bytes);
    for (const std::string& line : lines.Lines())
        Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
              "a line holds CR, LF or NUL");

    const std::string saved = FormatLines(lines);
    Check(ParseLines(saved) == lines, "load after save gives other lines");
    Check(FormatLines(ParseLines(saved)) == saved, "a second save differs");

    // Text already in the saved form comes out identical.
    const std::string kept = bytes.substr(0, bytes.find('\0'));
    bool canonical =
        kept.empty() || (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\r\n") == 0);
    for (size_t i = 0; canonical && i < kept.size(); ++i) {
        if (kept[i] == '\r')
            canonical = i + 1 < kept.size() && kept[i + 1] == '\n';
        else if (kept[i] == '\n')
            canonical = i > 0 && kept[i - 1] == '\r';
    }
    if (canonical)
        Check(saved == kept, "a file in CR LF form changed on a round trip");
    return 0;
}
