#include "ProgressModel.h"

#include <algorithm>

void ProgressModel::setTask(const std::string& text, int newStep, int count)
{
    setTaskPosition(newStep, count);
    task = text;
}

void ProgressModel::setTaskPosition(int newStep, int count)
{
    if (count == 0) {
        overallIndeterminate = true;
    } else if (count > 0) {
        stepCount = count;
        overallIndeterminate = false;
    }
    step = newStep;
}

void ProgressModel::setDetail(const std::string& text, std::int64_t position, std::int64_t maximum)
{
    setDetailPosition(position, maximum);
    detail = text;
}

void ProgressModel::setDetailPosition(std::int64_t position, std::int64_t maximum)
{
    if (maximum == 0) {
        detailIndeterminate = true;
    } else if (maximum > 0) {
        detailMaximum = maximum;
        detailIndeterminate = false;
    }
    detailPosition = position;
    updateOverall();
}

void ProgressModel::nextStep(const std::string& text)
{
    ++step;
    task = text;
    updateOverall();
}

void ProgressModel::updateOverall()
{
    // The detail maximum is never 0 (a maximum of 0 leaves it as it was); a step count
    // of 0 means no task has been set yet.
    if (stepCount <= 0 || detailMaximum <= 0)
        return;
    const long double fraction = static_cast<long double>(detailPosition) / detailMaximum;
    const long double overall = (fraction + step) * overallMaximum / stepCount;
    // A detail position past its maximum (a file that grew while it was read) cannot take
    // the bar past its end, nor out of the range of an int.
    overallPosition = static_cast<int>(std::clamp<long double>(overall, 0, overallMaximum));
}
