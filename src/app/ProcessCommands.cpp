// Readers about the game's own process, for soaks and benchmarks.
#include <fstream>
#include <string>

#include "Script.h"

void register_process_script_commands() {
    add_script_reader("memory", "memory", "resident memory of the game's process in kB",
                      [](ScriptRunner&, ScriptArgs&, std::string& error) -> std::string {
                          std::ifstream status("/proc/self/status");
                          std::string word;
                          while (status >> word)
                              if (word == "VmRSS:" && status >> word) return word;
                          error = "this system does not report resident memory";
                          return "";
                      });
}
