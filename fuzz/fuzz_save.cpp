// libFuzzer target: the bytes are a save file. Opening it must load what it can or move it
// aside, and reading and writing afterwards must work.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log/Log.h"
#include "platform/store/ProgressStore.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    logging::set_min_level(
        static_cast<logging::Level>(static_cast<int>(logging::Level::error) + 1));
    // Memory-backed when the machine has it: thousands of saves a second.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "zorvane-fuzz-save-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    g_dir = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(g_dir, ec)) fs::remove_all(entry.path(), ec);
    // The first half is the save, the rest its WAL: both are read when a save opens.
    const std::size_t half = size / 2;
    std::ofstream(g_dir / "progress.db", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(half));
    if (size - half > 0)
        std::ofstream(g_dir / "progress.db-wal", std::ios::binary)
            .write(reinterpret_cast<const char*>(data + half),
                   static_cast<std::streamsize>(size - half));
    auto store = ProgressStore::open(g_dir);
    (void)store->get_int("coins");
    (void)store->get_float("Sound");
    (void)store->get_string("username");
    store->set_int("coins", 7);
    store->delete_key("level_no");
    if (store->get_int("coins") != 7) __builtin_trap();  // a write is always visible to reads
    return 0;
}
