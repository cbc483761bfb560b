// Benchmarks of the vault's hot paths on vaults of growing size: opening (the integrity check
// reads the whole file), full-text search, the LIKE fallback, the substring search of Chinese,
// Japanese and Korean text, and listing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/idea_operations.h"
#include "core/idea_queries.h"
#include "core/vault_open.h"

namespace {

namespace core = lumeno::core;
namespace fs = std::filesystem;

// A vault in a temporary folder holding `ideas` ideas; removed when the benchmark ends.
class BenchVault {
 public:
  explicit BenchVault(int64_t ideas) {
    std::string pattern = (fs::temp_directory_path() / "lumeno-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    auto app = core::open_as_user(root_);
    if (!app.ok()) std::abort();
    const char* words[] = {"lantern", "harbour", "orchard", "compass", "meadow", "glacier", "ember", "quarry"};
    for (int64_t i = 0; i < ideas; ++i) {
      std::string title = std::string(words[i % 8]) + " plan " + std::to_string(i);
      std::string body = "notes about " + std::string(words[(i * 3) % 8]) + " and " + words[(i * 5) % 8];
      if (!core::create_idea(*app, title, body, std::string("desktop"), std::nullopt, std::nullopt).ok()) {
        std::abort();
      }
    }
  }
  ~BenchVault() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void BM_OpenVault(benchmark::State& state) {
  BenchVault vault(state.range(0));
  for (auto _ : state) {
    auto app = core::open_as_user(vault.root());
    benchmark::DoNotOptimize(app.ok());
  }
}
BENCHMARK(BM_OpenVault)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SearchFullText(benchmark::State& state) {
  BenchVault vault(state.range(0));
  auto app = core::open_as_user(vault.root());
  for (auto _ : state) {
    auto found = core::search_ideas(*app, "harb* orchard", std::nullopt, 100);
    benchmark::DoNotOptimize(found.ok());
  }
}
BENCHMARK(BM_SearchFullText)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A query without a searchable token takes the LIKE scan over every title and body.
void BM_SearchLikeFallback(benchmark::State& state) {
  BenchVault vault(state.range(0));
  auto app = core::open_as_user(vault.root());
  for (auto _ : state) {
    auto found = core::search_ideas(*app, "%", std::nullopt, 100);
    benchmark::DoNotOptimize(found.ok());
  }
}
BENCHMARK(BM_SearchLikeFallback)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A Chinese query is a LIKE scan of every title and body; this one matches nothing, so the
// limit never ends the scan early.
void BM_SearchUnspacedScript(benchmark::State& state) {
  BenchVault vault(state.range(0));
  auto app = core::open_as_user(vault.root());
  for (auto _ : state) {
    auto found = core::search_ideas(*app, "港口 果园", std::nullopt, 100);
    benchmark::DoNotOptimize(found.ok());
  }
}
BENCHMARK(BM_SearchUnspacedScript)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ListIdeas(benchmark::State& state) {
  BenchVault vault(state.range(0));
  auto app = core::open_as_user(vault.root());
  for (auto _ : state) {
    auto listed = core::list_ideas(*app, std::nullopt, core::FolderFilter{}, false);
    benchmark::DoNotOptimize(listed.ok());
  }
}
BENCHMARK(BM_ListIdeas)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
