#pragma once

#include <string>

// The signals that end the program from outside (SIGINT from Ctrl+C, SIGTERM from kill, SIGHUP
// when its terminal goes) take the output file being written with them: the temporary file
// that would have become the output is removed, the target stays as it was, and the program
// ends with the signal's own status.

// Installs the handler for the three signals, except for one that the program was started
// with ignored (as nohup starts it). Call it once, before the program writes an output.
void removeOutputOnEndingSignals();

// The temporary output file that the handler removes; one at a time, for as long as it may
// exist. A path too long for the handler's buffer is not taken (no file can have it).
void registerUnfinishedOutput(const std::string& path);
void clearUnfinishedOutput();
