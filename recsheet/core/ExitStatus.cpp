/*
 * Runs a body and turns any exception that leaves it into one call of report and failedStatus.
 */
#include "ExitStatus.h"

#include <exception>

const char* const unknownFailure = "the program failed for a reason it cannot name";

int statusOfRun(const std::function<int()>& body, const std::function<void(const std::string&)>& report)
{
    try {
        return body();
    } catch (const std::exception& e) {
        report(e.what());
    } catch (const std::string& error) { // the converter's error texts
        report(error);
    } catch (...) {
        report(unknownFailure);
    }
    // Reached only after one of the catches has reported.
    return failedStatus;
}
