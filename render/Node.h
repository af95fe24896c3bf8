#pragma once
// The root of a scene: a name and the project model it shows (not owned, may be null).

#include <string>
#include <utility>

namespace velloran {

class Model;

class Node {
public:
    Model* model = nullptr;
    std::string name;

    Node() = default;
    Node(Model* model, std::string name) : model(model), name(std::move(name)) {}
};

}  // namespace velloran
