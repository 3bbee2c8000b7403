#pragma once

#include <cstdint>
#include <string>

// The numbers behind the progress display: an overall bar counted in steps (one per file
// to import, one for building the table, one for writing the file) and a detail bar for
// the current step. A maximum of 0 makes a bar indeterminate (the bar keeps its
// maximum); a negative maximum leaves maximum and state alone and moves the position.
class ProgressModel {
public:
    static constexpr int overallMaximum = 1000;
    static constexpr std::int64_t initialDetailMaximum = 100;

    void setTask(const std::string& text, int step, int count);
    // Count 0 makes the overall bar indeterminate and keeps the step count; does not
    // recompute the overall position.
    void setTaskPosition(int step, int count);
    void setDetail(const std::string& text, std::int64_t position, std::int64_t maximum);
    void setDetailPosition(std::int64_t position, std::int64_t maximum);
    void nextStep(const std::string& text);
    // overall = (detail position / detail maximum + step) * overallMaximum / stepCount,
    // truncated and kept within the bar; left as it is while there is no step count.
    void updateOverall();

    std::string task;
    std::string detail;
    int step = 0;
    int stepCount = 0;
    int overallPosition = 0;
    bool overallIndeterminate = false;
    std::int64_t detailPosition = 0;
    std::int64_t detailMaximum = initialDetailMaximum;
    bool detailIndeterminate = false;
};
