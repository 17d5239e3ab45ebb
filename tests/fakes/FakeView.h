#pragma once
// A window that only records: the state the lookup's and the Patch command's operations leave, and
// a log of every call in order.

#include "install/InstallView.h"
#include "patch/PatchView.h"
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct FakeFileEntry {
    std::string caption;
    int image;
    friend bool operator==(const FakeFileEntry&, const FakeFileEntry&) = default;
};

class FakeView : public InstallView, public PatchView {
  public:
    // State as a person would see it.
    std::string status = "...";
    bool patchEnabled = true;
    bool listColorMatched = false;
    std::vector<FakeFileEntry> entries;
    std::vector<std::string> output;
    // What each ShowOutput showed, in order.
    std::vector<std::vector<std::string>> shown;
    // One entry per call, e.g. "SetStatus(Ready)", "PumpMessages", "ConfirmYesNo(...)".
    std::vector<std::string> calls;
    // Answers for ConfirmYesNo, taken in order; false once they run out.
    std::deque<bool> answers;
    // Input waiting in the queue (a second click, say), handled inside the n-th call of
    // PumpMessages, counted from 1; each runs once.
    std::map<int, std::function<void()>> atPump;
    int pumps = 0;

    void SetStatus(const std::string& text) override {
        status = text;
        calls.push_back("SetStatus(" + text + ")");
    }
    void MatchListColor() override {
        listColorMatched = true;
        calls.push_back("MatchListColor");
    }
    void AddFileEntry(const std::string& caption, int image) override {
        entries.push_back({caption, image});
        calls.push_back("AddFileEntry(" + caption + "," + std::to_string(image) + ")");
    }
    int FileEntryCount() const override { return static_cast<int>(entries.size()); }
    int FileEntryImage(int index) const override { return entries.at(index).image; }
    std::string FileEntryCaption(int index) const override { return entries.at(index).caption; }
    void SetPatchEnabled(bool enabled) override {
        patchEnabled = enabled;
        calls.push_back(std::string("SetPatchEnabled(") + (enabled ? "true" : "false") + ")");
    }
    void ClearOutput() override {
        output.clear();
        calls.push_back("ClearOutput");
    }
    void ShowOutput(const LineList& lines) override {
        output = lines.Lines();
        shown.push_back(output);
        calls.push_back("ShowOutput(" + std::to_string(lines.LineCount()) + ")");
    }
    bool ConfirmYesNo(const std::string& message) override {
        calls.push_back("ConfirmYesNo(" + message + ")");
        if (answers.empty())
            return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void PumpMessages() override {
        calls.push_back("PumpMessages");
        auto waiting = atPump.find(++pumps);
        if (waiting != atPump.end()) {
            std::function<void()> input = std::move(waiting->second);
            atPump.erase(waiting);
            input();
        }
    }
};
