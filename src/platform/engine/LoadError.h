#pragma once
// A problem found reading content: which file, where in it, what.

#include <string>

namespace engine {

struct LoadError {
    std::string file;
    std::string object_path;
    std::string message;
};

}  // namespace engine
