#pragma once
// The portable rules of the stand-in compiler: reading its command line and its settings, and the
// fingerprint that it writes into the unit, so a test can tell which source the unit came from.

#include <cstdint>
#include <string>
#include <vector>

// Splits a raw command line into its items as a Delphi program's own parameter parsing does (the
// IDE's compiler is one): outside quotes every byte up to 0x20 separates items, the bytes above it
// (those of double-byte characters included) belong to an item; a double quote switches quoting
// on or off and is dropped; a backslash is a plain character, so a folder may end in one, quoted
// or not.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

struct StandinArguments {
    std::string sourcePath;
    std::string unitFolder; // as given after -n, without quotes
    bool quiet = false;     // -Q
    bool hints = false;     // -H
    std::string error;      // why the arguments cannot be used; empty when they can
};

// The items after the program's own name: one source path and the switches -Q, -H, -n<folder>.
StandinArguments ParseStandinArguments(const std::vector<std::string>& items);

enum class StandinMode { Normal, Silent, Blank, LeadingBlank, StandardError, Big };

struct StandinSettings {
    StandinMode mode = StandinMode::Normal;
    int bigMegabytes = 1; // for StandinMode::Big
    bool exitGiven = false;
    int exitCode = 0;
    // The name of an event: a second process keeps the standard output open after the stand-in
    // has ended, until the event is set (or ten minutes have passed), so that the runner cannot
    // read its capture back. Empty: no such process.
    std::string holdOutputUntil;
    // The name of an event: after its log entry the stand-in waits until the event is set, before
    // it reads the source, so that a test can act while the compiler runs. Ten minutes without
    // it end the run as a failure (exit code 1, no unit written). Empty: no waiting.
    std::string waitUntil;
    std::string error; // an unknown key or value; empty when all were understood
};

// Applies "key=value" items to the settings. Items are separated by line breaks or semicolons;
// blank items and lines starting with ";" or "#" are skipped. Keys: mode (normal, silent, blank,
// leading-blank, stderr, big), big (megabytes; also selects mode big), exit (the exit code),
// hold (the name of the event that lets the standard output go), wait (the name of the event
// that lets the run go on).
void ApplyStandinSettings(StandinSettings& settings, const std::string& text);

// FNV-1a, 64 bits, over the bytes.
std::uint64_t Fnv1a64(const std::string& bytes);
// Sixteen lower-case hex digits.
std::string Hex64(std::uint64_t value);

// The folder with a backslash at its end (added when missing).
std::string WithTrailingBackslash(const std::string& folder);
// The file name of a path without its folder and without its last extension.
std::string BaseNameOf(const std::string& path);

// The first line that the stand-in prints on every run. It holds the byte 0x81, the u-umlaut of
// the OEM code pages, as a console program's output does.
std::string StandinTitle();
// The lines that it prints after the title once the unit is written.
std::vector<std::string> StandinReport(const std::string& sourcePath, int lineCount,
                                       const std::string& unitPath);
// The content of the unit that it writes.
std::string StandinUnitContent(const std::string& sourcePath, const std::string& sourceBytes);
// One block of its log: the raw command line and the working folder of one run.
std::string StandinLogBlock(const std::string& commandLine, const std::string& workingFolder);
// The number of lines of a text: every LF ends one, and bytes after the last LF make one more.
int CountLines(const std::string& bytes);
