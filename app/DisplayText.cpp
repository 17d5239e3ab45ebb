#include "app/DisplayText.h"

std::string OutputPaneText(const LineList& lines) {
    std::size_t size = 0;
    for (int i = 0; i < lines.LineCount(); ++i)
        size += lines.LineView(i).size() + 2;
    std::string text;
    text.reserve(size);
    for (int i = 0; i < lines.LineCount(); ++i) {
        text += lines.LineView(i);
        text += "\r\n";
    }
    return text;
}

std::string PromptText(const std::string& message) {
    std::string text;
    text.reserve(message.size() + 8);
    for (std::size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < message.size() && message[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}
