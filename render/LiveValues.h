#pragma once
// Values that a live controller (OSC, MIDI) sets for effect uniforms and event variables while
// the demo runs. Runtime state only: the frame pass reads them instead of the curves, and no
// save ever sees them.
//
// A value is keyed by its owner's name and its own: (effect, uniform) or (event, variable).
// `sinceBeat` is the frame beat at which it arrived. With `hold` it replaces the curve as long
// as it is set; without, it stays until the curve reaches its next key after `sinceBeat` (or
// the play position goes back before it), and the curve takes over again.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velloran {

struct LiveValue {
    float value = 0.0f;
    float sinceBeat = 0.0f;
    bool hold = false;
};

class LiveValues {
public:
    void setUniform(const std::string& effect, const std::string& uniform, LiveValue value) {
        uniforms_.insert_or_assign(Key{effect, uniform}, value);
    }
    void setVariable(const std::string& event, const std::string& variable, LiveValue value) {
        variables_.insert_or_assign(Key{event, variable}, value);
    }
    void eraseVariable(const std::string& event, const std::string& variable) {
        variables_.erase(Key{event, variable});
    }
    const LiveValue* uniform(std::string_view effect, std::string_view uniform) const {
        return find(uniforms_, effect, uniform);
    }
    const LiveValue* variable(std::string_view event, std::string_view variable) const {
        return find(variables_, event, variable);
    }
    // Sets each value's hold to `holdOf(isUniform, owner, name)`, after the bindings changed.
    template <class HoldOf>
    void refreshHolds(HoldOf&& holdOf) {
        for (auto& [key, value] : uniforms_) value.hold = holdOf(true, key.first, key.second);
        for (auto& [key, value] : variables_) value.hold = holdOf(false, key.first, key.second);
    }
    void clear() {
        uniforms_.clear();
        variables_.clear();
    }
    bool empty() const { return uniforms_.empty() && variables_.empty(); }
    std::size_t size() const { return uniforms_.size() + variables_.size(); }

private:
    using Key = std::pair<std::string, std::string>;
    struct Less {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::pair<std::string_view, std::string_view>(a.first, a.second) <
                   std::pair<std::string_view, std::string_view>(b.first, b.second);
        }
    };
    using Table = std::map<Key, LiveValue, Less>;
    static const LiveValue* find(const Table& table, std::string_view owner, std::string_view name) {
        if (table.empty()) return nullptr;
        auto it = table.find(std::pair<std::string_view, std::string_view>(owner, name));
        return it == table.end() ? nullptr : &it->second;
    }
    Table uniforms_;
    Table variables_;
};

}  // namespace velloran
