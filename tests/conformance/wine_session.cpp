/*
 * Builds the env command lines that run the cross-built Windows programs under wine, and starts
 * and stops the wine server they share. wine_env_args gives the environment, wine_command adds
 * wine and the program's path, and wine_env runs other commands with that environment;
 * start_wine_server must come before the programs run and stop_wine_server after.
 */
#include "wine_session.h"

#include "run_program.h"
#include "text_tools.h"

namespace {

run_result wine_env(std::vector<std::string> command) {
  std::vector<std::string> args = wine_env_args();
  args.insert(args.end(), command.begin(), command.end());
  return run_program("/usr/bin/env", args);
}

} // namespace

std::string wine_program(const std::string& program) {
  return std::string(WINDOWS_BUILD) + "/" + program + ".exe";
}

std::vector<std::string> wine_env_args() {
  // The adjacent literals join WINE_PREFIX into one argument at compile time.
  return {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8",
          "WINEDLLOVERRIDES=winedbg.exe=d", "DISPLAY="};
}

std::vector<std::string> wine_command(const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> command = wine_env_args();
  command.push_back("wine");
  command.push_back(wine_program(program));
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The server is started with its output detached, or ctest would wait for
// it to close the test's pipes.
std::string start_wine_server() {
  std::string wineserver = find_in_path("wineserver");
  if (find_in_path("wine").empty() || wineserver.empty())
    return "wine is not installed (apt-get install wine64 wine)";
  if (!file_exists(wine_program("zefpack")) || !file_exists(wine_program("zefunpack")))
    return "no Windows programs in " WINDOWS_BUILD " (apt-get install g++-mingw-w64-x86-64-win32)";
  std::string detached = " </dev/null >/dev/null 2>&1";
  // The wineserver path is passed as $1 (with "sh" as $0): a leftover server is killed and
  // awaited, then the prefix is made, a persistent server started and the prefix initialised;
  // "started" is echoed only if every step of the && chain succeeds.
  run_result started =
      wine_env({"sh", "-c",
                "\"$1\" -k" + detached + "; \"$1\" -w; mkdir -p \"$WINEPREFIX\" && \"$1\" -p" +
                    detached + " && wineboot -i" + detached + " && echo started",
                "sh", wineserver});
  if (started.out.find("started") == std::string::npos)
    return "starting wine failed:\n" + started.out + started.err;
  return "";
}

void stop_wine_server() {
  wine_env({"sh", "-c", "wineserver -k; wineserver -w"});
}
