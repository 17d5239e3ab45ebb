// Splitting bytes into lines and writing them back; then changes of the list, driven by the same
// bytes, against a plain vector of strings.
#include "text/LineFormat.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// The bytes of the saved form: each line and its CR LF.
static size_t SavedSize(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    return size;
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

    // Each three bytes are one change; texts may hold CR, LF and NUL.
    std::vector<std::string> model = lines.Lines();
    LineList edited = lines;
    for (size_t i = 0; i + 3 <= size && i < 3 * 64; i += 3) {
        const int count = static_cast<int>(model.size());
        const uint8_t a = data[i + 1];
        const uint8_t b = data[i + 2];
        const std::string text(b % 8, static_cast<char>(a));
        switch (data[i] % 4) {
        case 0:
            if (count > 0) {
                edited.SetLine(a % count, text);
                model[static_cast<size_t>(a % count)] = text;
            }
            break;
        case 1:
            if (count > 0) {
                const int index = a % count;
                const int run = b % (count - index + 1);
                edited.DeleteLines(index, run);
                model.erase(model.begin() + index, model.begin() + index + run);
            }
            break;
        case 2:
            edited.AppendLine(text);
            model.push_back(text);
            break;
        default:
            // Only while the list is small: doubling a long line a dozen times built megabytes
            // an input, and the fuzzer ran a hundredth as many inputs a second. One byte picks the
            // line a change reaches, so nothing reaches beyond the first 510 lines, and the fold
            // of the set lines happens only in lists under 256 lines.
            if (model.size() < 256 && SavedSize(model) < 4096) {
                edited.AppendLines(edited);
                const size_t half = model.size();
                model.reserve(2 * half);
                for (size_t k = 0; k < half; ++k)
                    model.push_back(model[k]);
            }
            break;
        }
    }
    Check(edited.Lines() == model, "changed lines differ from the vector's");
    std::string expected;
    expected.reserve(SavedSize(model));
    for (const std::string& line : model)
        expected.append(line).append("\r\n");
    Check(FormatLines(edited) == expected, "the changed list saves other bytes");
    return 0;
}
