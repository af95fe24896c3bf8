#pragma once
// The root of a scene: a name and the project model it shows (not owned, may be null).
// A node has no children and no transform of its own; the model's glTF nodes have those.
//
// JSON: "name", and "model" (the model's file name) when there is a model; the scene resolves
// it. Binary record: name as a string record, then the model's identity (0 for none).

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "persistence/ISerializable.h"
#include "render/References.h"

namespace velloran {

class Model;

// Objects read from a binary project by the identity they were written under.
using IdentityTable = std::map<uint64_t, ISerializable*>;

class Node : public ISerializable {
public:
    Model* model = nullptr;
    std::string name;
    // The model's identity as read from a binary record, until remapModel replaces it.
    uint64_t modelIdentity = 0;

    Node() = default;
    Node(Model* model, std::string name) : model(model), name(std::move(name)) {}
    explicit Node(JsonValue& value);  // runs fromJson; the model comes later (resolveModel)
    explicit Node(BinaryReader& in);  // reads the record; the model comes later (remapModel)

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // The model named by the node's JSON "model" member (by file name); null if none matches.
    void resolveModel(const JsonValue& value, const std::map<std::string, Model*, std::less<>>& models);
    // The model read under `modelIdentity`; null when the identity is 0, unknown or not a model.
    void remapModel(const IdentityTable& objects);
};

}  // namespace velloran
