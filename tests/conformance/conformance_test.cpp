// Runs the conformance rows on one target and compares each outcome with the
// row, through the target's adapter. The target is named by the test's
// first argument (ctest runs one test per target):
//   native | dos | windows
//   qemu <cross build directory>
//   web <node> <directory of zef.mjs> simd|scalar
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

std::string target_name = "native";
std::vector<std::string> target_args; // what the target's name is followed by

// The targets this build runs (DOS_BUILD and WINDOWS_BUILD name the cross
// builds; the sanitizer build has the native target only).
target chosen_target() {
  if (target_name == "qemu" && target_args.size() == 1) return emulated_target(target_args[0]);
  if (target_name == "web" && target_args.size() == 3)
    return web_target(target_args[0], target_args[1], target_args[2] != "scalar");
#ifdef DOS_BUILD
  if (target_name == "dos") return dos_target();
#endif
#ifdef WINDOWS_BUILD
  if (target_name == "windows") return windows_target();
#endif
  target t = native_target();
  // Any other name is a mistake in the test's command line, never a
  // reason to run the native target instead.
  if (target_name != "native" || !target_args.empty())
    t.run = [](const std::vector<row>&, const std::string&, std::map<std::string, outcome>*) {
      return "no such target in this build: " + target_name;
    };
  return t;
}

std::string upper(std::string s) {
  for (char& c : s)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The row's expected text as the target shows it.
std::string adapt_text(const target& t, std::string text, const std::string& dir,
                       const std::string& drive) {
  for (const auto& [meaning, words] : t.error_texts)
    text = replace_all(text, "{E:" + meaning + "}", words);
  text = replace_all(text, "{zefpack}", t.shown_program("zefpack"));
  text = replace_all(text, "{zefunpack}", t.shown_program("zefunpack"));
  text = replace_all(text, "{dir}", dir);
  text = replace_all(text, "{drive}", drive);
  if (t.made_name) text = t.made_name(text); // names are shown as the files are made
  if (t.crlf_messages) text = bare_lf_to_crlf(text);
  return t.names_fold_case ? upper(text) : text;
}

// The files as the target's snapshot shows them: directories as "<dir>",
// the directories a path passes through included.
tree adapt_files(const target& t, const tree& files) {
  tree out;
  auto put = [&](std::string name, const std::string& bytes) {
    if (t.made_name) name = t.made_name(name);
    out[t.names_fold_case ? upper(name) : name] = bytes;
  };
  for (const auto& [path, bytes] : files) {
    bool dir = !path.empty() && path.back() == '/';
    std::string name = dir ? path.substr(0, path.size() - 1) : path;
    put(name, dir ? "<dir>" : bytes);
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
      put(name.substr(0, slash), "<dir>");
  }
  return out;
}

class Conformance : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    target_ = new target(chosen_target());
    root_ = new temp_dir;
    for (const row& r : conformance_rows(target_->facts))
      if (not_applicable(target_->facts.name, r.id).empty()) rows_.push_back(r);
    why_not_ = target_->run(rows_, root_->path, &outcomes_);
  }
  static void TearDownTestSuite() {
    delete root_;
    delete target_;
  }

  static target* target_;
  static temp_dir* root_;
  static std::vector<row> rows_;
  static std::map<std::string, outcome> outcomes_;
  static std::string why_not_;
};

target* Conformance::target_;
temp_dir* Conformance::root_;
std::vector<row> Conformance::rows_;
std::map<std::string, outcome> Conformance::outcomes_;
std::string Conformance::why_not_;

TEST_F(Conformance, EveryRowAsTheTableSays) {
  ASSERT_EQ(why_not_, "") << "the " << target_->facts.name << " runner could not run";
  for (const row& r : rows_) {
    SCOPED_TRACE("target " + target_->facts.name + ", row " + r.id);
    auto found = outcomes_.find(r.id);
    ASSERT_NE(found, outcomes_.end()) << "the row did not run";
    const outcome& o = found->second;
    std::string dir = target_->shown_dir(root_->path, r);
    std::string drive = target_->shown_drive(r);
    tree expected = r.given;
    for (const auto& [path, bytes] : r.made)
      expected[path] = bytes;
    EXPECT_EQ(o.status, r.status);
    std::string out = adapt_text(*target_, r.out, dir, drive);
    std::string got_out = target_->names_fold_case ? upper(o.out) : o.out;
    std::string got_err = target_->names_fold_case ? upper(o.err) : o.err;
    EXPECT_EQ(got_out, out);
    EXPECT_EQ(got_err, adapt_text(*target_, r.err, dir, drive));
    EXPECT_EQ(o.files, adapt_files(*target_, expected));
    EXPECT_TRUE(o.root_file_kept) << r.root_file << " at the root of the drive changed";
  }
}

// A name that climbs out of its case directory would land beside the others.
TEST_F(Conformance, NothingBesideTheCaseDirectories) {
  ASSERT_EQ(why_not_, "");
  for (const auto& e : fs::directory_iterator(fs::path(root_->path) / "cases")) {
    std::string id = e.path().filename().string();
    bool known = std::any_of(rows_.begin(), rows_.end(), [&](const row& r) {
      return target_->names_fold_case ? upper(r.id) == upper(id) : r.id == id;
    });
    EXPECT_TRUE(e.is_directory() && known) << "cases/" << id;
  }
}

// A row's id names its case directory on every target, DOS's included, and
// its records: unique, at most eight characters of [a-z0-9_].
TEST_F(Conformance, RowIdsNameDirectoriesEverywhere) {
  std::vector<row> all = conformance_rows(target_->facts);
  std::set<std::string> seen;
  for (const row& r : all) {
    EXPECT_TRUE(seen.insert(r.id).second) << r.id << " twice";
    EXPECT_TRUE(!r.id.empty() && r.id.size() <= 8 &&
                r.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") ==
                    std::string::npos)
        << r.id;
  }
}

// Every row runs on this target unless the one list says why not, and that
// list names only rows that exist.
TEST_F(Conformance, SkippedRowsSayWhy) {
  std::vector<row> all = conformance_rows(target_->facts);
  std::cout << target_->facts.name << ": " << rows_.size() << " of " << all.size() << " rows run\n";
  for (const auto& [id, why] : skipped_rows(target_->facts.name)) {
    bool exists = std::any_of(all.begin(), all.end(), [&](const row& r) { return r.id == id; });
    EXPECT_TRUE(exists) << "the list of skipped rows names " << id << ", which is no row";
    std::cout << "  skipped " << id << ": " << why << "\n";
  }
}

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) target_name = argv[1];
  for (int k = 2; k < argc; ++k)
    target_args.push_back(argv[k]);
  return RUN_ALL_TESTS();
}
