/*
 * Gives the abstract interfaces their out-of-line destructors, and makes each ModelProgress setter
 * change the model before calling render, so render always shows the new numbers.
 */
#include "Interfaces.h"

Progress::~Progress() = default;
MessageLog::~MessageLog() = default;
Questions::~Questions() = default;

void ModelProgress::setTask(const std::string& text, int step, int count)
{
    state.setTask(text, step, count);
    render();
}

void ModelProgress::setDetail(const std::string& text, std::int64_t position, std::int64_t maximum)
{
    state.setDetail(text, position, maximum);
    render();
}

void ModelProgress::setDetailPosition(std::int64_t position, std::int64_t maximum)
{
    state.setDetailPosition(position, maximum);
    render();
}

void ModelProgress::nextStep(const std::string& text)
{
    state.nextStep(text);
    render();
}
