/*
 * Fake displays record what a Converter shows them, and TestConverter wires one of each into a
 * converter so tests can inspect log lines, status, progress checkpoints and questions afterwards.
 * RecordingProgress can also press Abort at a chosen checkpoint and run a callback at each one.
 */
#pragma once

#include "recsheet/core/Converter.h"
#include "recsheet/core/Interfaces.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Displays that remember what the converter showed them.

class RecordingLog : public MessageLog {
public:
    void log(const std::string& line) override
    {
        lines.push_back(line);
        // Each logged line also becomes the status, so status holds whichever of log or setStatus
        // came last.
        status = line;
    }
    void setStatus(const std::string& text) override { status = text; }
    // Only the lines are emptied; status keeps its last text.
    void clearLog() override { lines.clear(); }

    std::vector<std::string> lines;
    std::string status;
};

// Presses Abort at its n-th checkpoint (processEvents) when asked to.
class RecordingProgress : public ModelProgress {
public:
    void start(const std::string& shownCaption) override
    {
        caption = shownCaption;
        shown = true;
        // Abort is reset per start, but checkpoints is not, so abortAtCheckpoint counts across
        // runs.
        abortPressed = false;
    }
    void finish() override { shown = false; }
    void setDetailPosition(std::int64_t position, std::int64_t maximum) override
    {
        detailPositions.push_back(position);
        // Recorded first, then forwarded so the base model still updates.
        ModelProgress::setDetailPosition(position, maximum);
    }
    void processEvents() override
    {
        ++checkpoints;
        // Counts from 1: abortAtCheckpoint 1 presses at the first call; the default -1 is never
        // reached.
        if (checkpoints == abortAtCheckpoint)
            abortPressed = true;
        if (atCheckpoint)
            atCheckpoint();
    }
    bool aborted() const override { return abortPressed; }
    // Nothing waits; the requested milliseconds are only summed.
    void pause(int milliseconds) override { paused += milliseconds; }

    std::string caption;
    bool shown = false;
    bool abortPressed = false;
    int abortAtCheckpoint = -1;
    std::function<void()> atCheckpoint; // called at each checkpoint, when set
    int checkpoints = 0;
    int paused = 0;
    std::vector<std::int64_t> detailPositions;

protected:
    void render() override {}
};

class ScriptedQuestions : public Questions {
public:
    void tell(const std::string& text, const std::string& caption) override { told.push_back(caption + "|" + text); }
    bool askYesNo(const std::string& text, const std::string& caption) override
    {
        asked.push_back(caption + "|" + text);
        return answer;
    }

    bool answer = false;
    std::vector<std::string> told;
    std::vector<std::string> asked;
};

// A converter wired to the recording displays.
struct TestConverter {
    explicit TestConverter(bool commandLine = false) : converter(log, progress, questions, commandLine) {}

    RecordingLog log;
    RecordingProgress progress;
    ScriptedQuestions questions;
    // Declared after the three fakes, so they are constructed before the converter receives
    // references to them.
    Converter converter;
};
