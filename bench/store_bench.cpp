#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/store/ProgressStore.h"

namespace fs = std::filesystem;

namespace {

// A save directory that exists for one benchmark run.
class BenchDir {
  public:
    BenchDir()
        : path_(fs::temp_directory_path() / ("zorvane-store-bench-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(std::random_device{}()))) {}
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The size of a typical save: a few dozen keys of every type.
void fill(ProgressStore& store) {
    for (int i = 0; i < 50; ++i) {
        const std::string key = "level_" + std::to_string(i);
        if (i % 3 == 0) store.set_int(key, i);
        if (i % 3 == 1) store.set_float(key, static_cast<float>(i) * 0.5f);
        if (i % 3 == 2) store.set_string(key, "value " + std::to_string(i));
    }
}

void BM_StoreReadInt(benchmark::State& state) {
    BenchDir dir;
    auto store = ProgressStore::open(dir.path());
    fill(*store);
    const std::string key = "level_21";
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int(key));
}
BENCHMARK(BM_StoreReadInt);

// Every write reaches the disk before it returns, so this is bounded by fsync.
void BM_StoreDurableWriteInt(benchmark::State& state) {
    BenchDir dir;
    auto store = ProgressStore::open(dir.path());
    fill(*store);
    std::int32_t value = 0;
    for (auto _ : state) store->set_int("coins", ++value);
}
BENCHMARK(BM_StoreDurableWriteInt)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
