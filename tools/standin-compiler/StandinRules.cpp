#include "tools/standin-compiler/StandinRules.h"

#include <cstdio>
#include <cstdlib>

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> items;
    std::string item;
    bool inItem = false;
    bool quoted = false;
    // Unsigned: the bytes of 0x80 and above are characters, not separators.
    for (unsigned char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inItem = true;
        } else if (c <= 0x20 && !quoted) {
            if (inItem)
                items.push_back(item);
            item.clear();
            inItem = false;
        } else {
            item += static_cast<char>(c);
            inItem = true;
        }
    }
    if (inItem)
        items.push_back(item);
    return items;
}

StandinArguments ParseStandinArguments(const std::vector<std::string>& items) {
    StandinArguments arguments;
    bool unitFolderGiven = false;
    for (const std::string& item : items) {
        if (item == "-Q" || item == "-q") {
            arguments.quiet = true;
        } else if (item == "-H" || item == "-h") {
            arguments.hints = true;
        } else if (item.size() >= 2 && item[0] == '-' && (item[1] == 'n' || item[1] == 'N')) {
            arguments.unitFolder = item.substr(2);
            unitFolderGiven = true;
        } else if (!item.empty() && item[0] == '-') {
            arguments.error = "unknown switch " + item;
            return arguments;
        } else if (!arguments.sourcePath.empty()) {
            // Typically an unquoted unit folder with a blank in it, split in two.
            arguments.error = "more than one source file: " + item;
            return arguments;
        } else {
            arguments.sourcePath = item;
        }
    }
    if (arguments.sourcePath.empty())
        arguments.error = "no source file given";
    else if (!unitFolderGiven || arguments.unitFolder.empty())
        arguments.error = "no unit folder given (-n)";
    return arguments;
}

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ParseNumber(const std::string& text, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void ApplySetting(StandinSettings& settings, const std::string& key, const std::string& value) {
    if (key == "mode") {
        if (value == "normal")
            settings.mode = StandinMode::Normal;
        else if (value == "silent")
            settings.mode = StandinMode::Silent;
        else if (value == "blank")
            settings.mode = StandinMode::Blank;
        else if (value == "leading-blank")
            settings.mode = StandinMode::LeadingBlank;
        else if (value == "stderr")
            settings.mode = StandinMode::StandardError;
        else if (value == "big")
            settings.mode = StandinMode::Big;
        else if (value.rfind("big=", 0) == 0 && ParseNumber(value.substr(4), settings.bigMegabytes))
            settings.mode = StandinMode::Big;
        else
            settings.error = "unknown mode " + value;
    } else if (key == "big") {
        if (ParseNumber(value, settings.bigMegabytes) && settings.bigMegabytes >= 0)
            settings.mode = StandinMode::Big;
        else
            settings.error = "bad size " + value;
    } else if (key == "hold") {
        if (!value.empty())
            settings.holdOutputUntil = value;
        else
            settings.error = "hold needs the name of an event";
    } else if (key == "wait") {
        if (!value.empty())
            settings.waitUntil = value;
        else
            settings.error = "wait needs the name of an event";
    } else if (key == "exit") {
        if (ParseNumber(value, settings.exitCode))
            settings.exitGiven = true;
        else
            settings.error = "bad exit code " + value;
    } else {
        settings.error = "unknown setting " + key;
    }
}

} // namespace

void ApplyStandinSettings(StandinSettings& settings, const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\n;", start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (item.empty() || item[0] == '#')
            continue;
        std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            settings.error = "not a key=value setting: " + item;
            continue;
        }
        ApplySetting(settings, Trimmed(item.substr(0, equals)), Trimmed(item.substr(equals + 1)));
    }
}

std::uint64_t Fnv1a64(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string Hex64(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i) {
        hex[i] = digits[value & 0xF];
        value >>= 4;
    }
    return hex;
}

std::string WithTrailingBackslash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '\\')
        return folder;
    return folder + "\\";
}

std::string BaseNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int CountLines(const std::string& bytes) {
    int count = 0;
    for (char c : bytes)
        if (c == '\n')
            ++count;
    if (!bytes.empty() && bytes.back() != '\n')
        ++count;
    return count;
}

std::string StandinTitle() {
    return "Stand-in f\x81r dcc32 - Quillmend stand-in compiler (no compilation is done)";
}

std::vector<std::string> StandinReport(const std::string& sourcePath, int lineCount,
                                       const std::string& unitPath) {
    std::string name = sourcePath.substr(sourcePath.find_last_of("\\/:") + 1);
    return {
        "Source: " + sourcePath,
        name + "(" + std::to_string(lineCount) + ")",
        std::to_string(lineCount) + " lines read, stand-in unit written: " + unitPath,
    };
}

std::string StandinUnitContent(const std::string& sourcePath, const std::string& sourceBytes) {
    return "Quillmend stand-in unit (not a compiled unit)\r\n"
           "source=" +
           sourcePath + "\r\nfnv1a64=" + Hex64(Fnv1a64(sourceBytes)) +
           "\r\nsize=" + std::to_string(sourceBytes.size()) + "\r\n";
}

std::string StandinLogBlock(const std::string& commandLine, const std::string& workingFolder) {
    return "[run]\r\ncommandline=" + commandLine + "\r\nworkdir=" + workingFolder + "\r\n";
}
