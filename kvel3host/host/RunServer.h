#pragma once

// The body of the server: builds the web server from server.ini, serves until a shutdown is
// requested and builds it again after each restart request; a restart that keeps the port
// keeps its listening socket open all along. The arguments are not used.
// Returns 0 when the loop ends in order, 1 when its last pass ended on an error (the reason is
// then the last line on standard error).
int runServer(int argc, char** argv);
