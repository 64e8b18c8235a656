// Wine for the tests of the Windows programs: a prefix of the build's own,
// its language pinned so that its error texts do not follow the user's
// locale, and one server for many program starts, started before the first
// and stopped after the last: each program start then costs tens of
// milliseconds instead of seconds. Every test that uses the prefix holds
// ctest's lock on it, since starting a server stops the one before.
#pragma once

#include <string>
#include <vector>

// The host path of a Windows program of the cross build.
std::string wine_program(const std::string& program);
// The environment that every wine command runs with, as arguments of env.
std::vector<std::string> wine_env_args();
// /usr/bin/env's arguments that run program under wine with args.
std::vector<std::string> wine_command(const std::string& program,
                                      const std::vector<std::string>& args);
// Stops a server left from an interrupted run and starts one; the prefix is
// made on the first run (some seconds) and kept in the build directory.
// "" when it runs, else why not (wine or the programs missing).
std::string start_wine_server();
// Stops the server and waits until it has ended.
void stop_wine_server();
