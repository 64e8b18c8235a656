#include "run_program.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

temp_dir::temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "zeftest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; open them up first.
  for (auto& e : fs::recursive_directory_iterator(path, ec))
    if (e.is_directory(ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s)
    c = char(rng() & 0xFF);
  return s;
}

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& opt) {
  temp_dir io;
  std::string in_path = opt.stdin_path.empty() ? io / "stdin" : opt.stdin_path;
  if (opt.stdin_path.empty()) write_file(in_path, opt.stdin_data);
  std::string out_path = opt.stdout_path.empty() ? io / "stdout" : opt.stdout_path;
  std::string err_path = io / "stderr";

  std::vector<std::string> argv_s;
  argv_s.push_back(opt.argv0.empty() ? exe : opt.argv0);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(125);
    execv(exe.c_str(), argv.data());
    _exit(126);
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
  run_result r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  if (opt.stdout_path.empty()) r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}
