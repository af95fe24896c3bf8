/*
 * Saves and restores a node in two phases: reading takes the name and leaves the model null, and
 * the pointer is filled in once the models exist, by file name for JSON or by identity for binary
 * records.
 */
#include "render/Node.h"

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/Model.h"

namespace velloran {

Node::Node(JsonValue& value) { fromJson(value); }

Node::Node(BinaryReader& in) { readBinary(in); }

JsonValue Node::toJson(bool) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    if (model) json.member("model") = JsonValue(model->filename);
    return json;
}

void Node::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    out.writeIdentity(identityOf(model));
}

void Node::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    // A pointer from before the read must not survive it; resolveModel sets the new one.
    model = nullptr;
}

void Node::readBinary(BinaryReader& in) {
    name = in.readString();
    modelIdentity = in.readIdentity();
    model = nullptr;
}

void Node::resolveModel(const JsonValue& value, const std::map<std::string, Model*, std::less<>>& models) {
    model = nullptr;
    const JsonValue* key = value.find("model");
    if (!key) return;
    auto found = models.find(key->toText());
    // A name without a matching model is no error: the node simply shows nothing.
    if (found != models.end()) model = found->second;
}

void Node::remapModel(const IdentityTable& objects) {
    model = nullptr;
    if (modelIdentity == 0) return;
    auto found = objects.find(modelIdentity);
    // Identities carry no kind: an identity of another kind of object is no model.
    if (found != objects.end()) model = dynamic_cast<Model*>(found->second);
}

}  // namespace velloran
