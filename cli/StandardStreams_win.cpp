#include "cli/StandardStreams_win.h"

#include <windows.h>

#include <algorithm>

namespace {

void WriteBytes(DWORD which, std::string_view bytes) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(stream, bytes.data(), piece, &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

class StandardStreams : public ConsoleOutput {
  public:
    void Write(ConsoleStream stream, std::string_view bytes, TextEncoding) override {
        WriteBytes(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, bytes);
    }
};

} // namespace

std::unique_ptr<ConsoleOutput> MakeStandardStreams() {
    return std::make_unique<StandardStreams>();
}
