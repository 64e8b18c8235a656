// The web target: the web module (zef.mjs, which the page embeds) in
// Node.js, through the one-shot calls the page makes for each file a user
// gives it, encode(bytes, name) and decode(bytes). A row becomes such calls
// where it means the same there:
//   zefpack name < in          encode(in, name); the section is the output
//   zefpack in name out        encode(in, name); the section is the file out
//                              (what the page offers for download)
//   zefunpack < in             decode(in)
//   zefunpack a b ...          decode(a), decode(b), ...: the page heads what
//                              it says about each chosen file with the file's
//                              name, written here as the programs' "Working
//                              with" line; the run's status is the worst of
//                              the calls'
// Every other row is one the page cannot mean, and skipped_rows() says why.
// The module keeps its files in memory: the case directory stays as given,
// and the files the calls made are added to it, as the page offers them.
// The module's messages are the POSIX programs', so the adapter is the
// native one.
//
// The runner writes every call into one list, and web_rows.mjs makes them
// all in one Node.js process and leaves each call's results in files.
#include <algorithm>
#include <filesystem>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

std::string node_path, module_dir;
bool simd_build = true;

struct call {
  bool encode;
  std::string input;    // a file of the case directory; "": no bytes
  std::string name;     // encode: the name recorded
  std::string out_file; // encode: the file the section becomes; "": the output
  bool heading;         // decode: headed by "Working with" and the input's name
};

std::string hex(const std::string& bytes) {
  if (bytes.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes)
    out += {digits[c >> 4], digits[c & 15]};
  return out;
}

bool given_file(const row& r, const std::string& name) {
  return r.given.count(name) && name.find_first_of("*?") == std::string::npos;
}

// The calls that do what the row does, or "" and why the page cannot.
std::string calls_for(const row& r, std::vector<call>* calls) {
  if (r.free_paragraphs || r.full_disk || r.root_full || r.own_copy || r.program_on_e ||
      r.run_on_e || !r.append_out.empty())
    return "it needs DOS or a shell";
  const std::vector<std::string>& a = r.args;
  if (r.program == "zefpack" && a.size() == 1) {
    calls->push_back({true, r.in, a[0], "", false});
    return "";
  }
  if (r.program == "zefpack" && a.size() == 3 && given_file(r, a[0]) && !r.given.count(a[2]) &&
      a[2].find('/') == std::string::npos) {
    calls->push_back({true, a[0], a[1], a[2], false});
    return "";
  }
  if (r.program == "zefunpack" && a.empty()) {
    calls->push_back({false, r.in, "", "", false});
    return "";
  }
  if (r.program == "zefunpack" &&
      std::all_of(a.begin(), a.end(), [&](const std::string& f) { return given_file(r, f); })) {
    for (const std::string& f : a)
      calls->push_back({false, f, "", "", true});
    return "";
  }
  return "its arguments name no files the page is given";
}

std::string module_name(const std::string& program) {
  return program;
}

// Adds a file the module made to the files of the case directory, with the
// directories its name passes through.
void add_made(tree* files, const std::string& name, const std::string& bytes) {
  (*files)[name] = bytes;
  for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
    (*files)[name.substr(0, slash)] = "<dir>";
}

// What the calls of a row did, from the files web_rows.mjs left in results.
outcome collect(const row& r, const std::vector<call>& calls, const std::string& results,
                const std::string& dir) {
  outcome o;
  o.status = 0;
  o.files = snapshot(dir);
  for (size_t k = 0; k < calls.size(); ++k) {
    const call& c = calls[k];
    fs::path at = fs::path(results) / r.id / std::to_string(k);
    int status = std::stoi(read_file((at / "status").string()));
    std::string out = read_file((at / "stdout").string());
    if (c.heading) o.out += "Working with " + c.input + "\n";
    if (c.out_file.empty())
      o.out += out;
    else if (status == 0)
      add_made(&o.files, c.out_file, out);
    o.err += read_file((at / "stderr").string());
    o.status = std::max(o.status, status);
    for (int j = 0; fs::exists(at / ("made" + std::to_string(j))); ++j) {
      fs::path made = at / ("made" + std::to_string(j));
      add_made(&o.files, read_file((made / "name").string()), read_file((made / "bytes").string()));
    }
  }
  return o;
}

std::string run_web(const std::vector<row>& rows, const std::string& root,
                    std::map<std::string, outcome>* outcomes) {
  std::string jobs, cannot;
  std::map<std::string, std::vector<call>> calls;
  for (const row& r : rows)
    if (std::string why = calls_for(r, &calls[r.id]); !why.empty())
      cannot += "\n  " + r.id + ": " + why;
  if (!cannot.empty())
    return "rows the web module cannot run, which skipped_rows() must name:" + cannot;
  for (const row& r : rows) {
    prepare_case(r, local_case_dir(root, r));
    for (size_t k = 0; k < calls[r.id].size(); ++k) {
      const call& c = calls[r.id][k];
      jobs += r.id + " " + std::to_string(k) + (c.encode ? " encode " : " decode ") + hex(c.input) +
              " " + hex(c.name) + "\n";
    }
  }
  std::string list = root + "/web-calls.txt", results = root + "/web-results";
  write_file(list, jobs);
  run_result run = run_program(node_path, {WEB_ROWS_SCRIPT, module_dir, list, root + "/cases",
                                           results, simd_build ? "simd" : "scalar"});
  if (run.status != 0)
    return "web_rows.mjs failed with status " + std::to_string(run.status) + ": " + run.err;
  for (const row& r : rows)
    (*outcomes)[r.id] = collect(r, calls[r.id], results, local_case_dir(root, r));
  return "";
}

} // namespace

target web_target(const std::string& node, const std::string& web_dir, bool simd) {
  node_path = node;
  module_dir = web_dir;
  simd_build = simd;
  target t = native_target();
  t.facts.name = "web";
  t.shown_program = module_name;
  t.run = run_web;
  return t;
}
