// Keeps the program's layers true: reads every quoted #include of the program's own sources
// and fails, naming the include, when a unit reaches above its layer, two folders of one
// layer include each other, or units include each other around a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top; a unit may include units of its own folder or of a lower layer. Each host's
// system calls implement the portable host interface of platform/, and the build takes one
// (the browser host for the web page).
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"},
    {"platform/posix", "platform/windows", "platform/browser"},
    {"core/state"},
    {"core/channels"},
    {"core/lex"},
    {"core/expr"},
    {"core/output"},
    {"core/directives"},
    {"core/engine"},
    {"backends/z80", "backends/i8085"},
    {"service"},
    {"lsp"},
    {"shell"},
    {"apps"},
};

const fs::path kRoot = fs::path(TEST_SOURCE_DIR).parent_path();

int LayerOf(const std::string& folder) {
  for (size_t layer = 0; layer < kLayers.size(); ++layer) {
    for (const std::string& name : kLayers[layer]) {
      if (name == folder) return static_cast<int>(layer);
    }
  }
  return -1;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "core/lex/Lexer.h" and "core/lex/Lexer.cpp" are one unit.
std::string UnitOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

struct Include {
  std::string from;   // the including file, relative to the root
  std::string to;     // the included file, as written
};

std::vector<Include> ReadIncludes() {
  std::vector<Include> includes;
  for (const std::vector<std::string>& layer : kLayers) {
    for (const std::string& folder : layer) {
      for (const fs::directory_entry& entry : fs::directory_iterator(kRoot / folder)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        std::string from = folder + "/" + entry.path().filename().string();
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
          size_t hash = line.find_first_not_of(" \t");
          if (hash == std::string::npos || line.compare(hash, 10, "#include \"") != 0) continue;
          size_t open = hash + 10;
          size_t close = line.find('"', open);
          if (close != std::string::npos) includes.push_back({from, line.substr(open, close - open)});
        }
      }
    }
  }
  return includes;
}

TEST(LayerRule, EveryFolderOfTheProgramHasItsLayer) {
  std::vector<std::string> unknown;
  for (const char* top : {"platform", "core", "backends"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kRoot / top)) {
      if (!entry.is_directory()) continue;
      std::string folder = std::string(top) + "/" + entry.path().filename().string();
      if (LayerOf(folder) < 0) unknown.push_back(folder);
    }
  }
  for (const std::string& folder : unknown) ADD_FAILURE() << "a folder without a layer: " << folder;
}

TEST(LayerRule, NoUnitIncludesAboveItsLayer) {
  std::vector<Include> includes = ReadIncludes();
  ASSERT_GT(includes.size(), 100u) << "the sources were not found under " << kRoot;
  for (const Include& include : includes) {
    std::string fromFolder = FolderOf(include.from);
    std::string toFolder = FolderOf(include.to);
    int fromLayer = LayerOf(fromFolder);
    int toLayer = LayerOf(toFolder);
    EXPECT_GE(toLayer, 0) << include.from << " includes \"" << include.to
                          << "\", which lies in no layer";
    EXPECT_TRUE(fs::exists(kRoot / include.to))
        << include.from << " includes \"" << include.to << "\", which does not exist";
    EXPECT_LE(toLayer, fromLayer) << include.from << " includes \"" << include.to << "\": "
                                  << toFolder << " lies above " << fromFolder;
    if (toLayer == fromLayer) {
      EXPECT_EQ(toFolder, fromFolder) << include.from << " includes \"" << include.to
                                      << "\": folders of one layer stay apart";
    }
  }
}

// Child processes are for the tests and the bench: the programs start none, and do not link
// the unit that would.
TEST(LayerRule, OnlyTheHostsOwnUnitsIncludeTheChildProcessUnit) {
  for (const Include& include : ReadIncludes()) {
    if (include.to != "platform/HostProcess.h") continue;
    std::string unit = UnitOf(include.from);
    EXPECT_EQ(unit.substr(unit.rfind('/') + 1), "HostProcess")
        << include.from << " includes \"" << include.to << "\", which the programs do not link";
  }
}

// Depth-first search over the unit graph; a unit met again while still open closes a circle.
bool FindCircle(const std::map<std::string, std::set<std::string>>& graph, const std::string& unit,
                std::map<std::string, int>& state, std::vector<std::string>& path) {
  state[unit] = 1;
  path.push_back(unit);
  auto edges = graph.find(unit);
  if (edges != graph.end()) {
    for (const std::string& next : edges->second) {
      if (state[next] == 1) {
        path.erase(path.begin(), std::find(path.begin(), path.end(), next));
        path.push_back(next);
        return true;
      }
      if (state[next] == 0 && FindCircle(graph, next, state, path)) return true;
    }
  }
  state[unit] = 2;
  path.pop_back();
  return false;
}

TEST(LayerRule, NoUnitsIncludeEachOtherAroundACircle) {
  std::map<std::string, std::set<std::string>> graph;
  for (const Include& include : ReadIncludes()) {
    std::string from = UnitOf(include.from);
    std::string to = UnitOf(include.to);
    if (from != to) graph[from].insert(to);
  }
  std::map<std::string, int> state;
  for (const auto& [unit, edges] : graph) {
    std::vector<std::string> path;
    if (state[unit] == 0 && FindCircle(graph, unit, state, path)) {
      std::string circle;
      for (const std::string& step : path) circle += (circle.empty() ? "" : " -> ") + step;
      ADD_FAILURE() << "units include each other: " << circle;
      return;
    }
  }
}

}  // namespace
