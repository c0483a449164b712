/*
 * Builds one JSON value in an nlohmann ordered_json tree as the calls come, and dumps it on
 * request. Each value, and each container a Begin call opens, goes through Place. Place sets the
 * root, appends to the innermost open array, or inserts under the name Key left in the innermost
 * open object. Begin then pushes the placed container onto Open, and End pops it again.
 */
#include "common/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using TJson = nlohmann::ordered_json;

struct TJsonWriter::TDocument {
    TJson Root;
    bool Started = false;
    std::vector<TJson*> Open; // the open objects and arrays, innermost last
    std::optional<std::string> Name;

    // value placed where the document stands: the root, the named member, the array's next item.
    TJson& Place(TJson value) {
        if (Open.empty()) {
            // With Open empty after Started, the one top-level value is already placed, and closed
            // if it was a container.
            if (Started)
                throw std::logic_error("JSON: a second document");
            Started = true;
            Root = std::move(value);
            return Root;
        }
        // Only this innermost container ever grows, and none of the open ones lies inside it, so
        // growing it leaves the other pointers in Open valid.
        TJson& level = *Open.back();
        if (level.is_array()) {
            level.push_back(std::move(value));
            return level.back();
        }
        if (!Name)
            throw std::logic_error("JSON: a member without a name");
        // Moving the name out leaves the optional engaged; the reset makes the next member need
        // its own Key.
        std::string name = std::move(*Name);
        Name.reset();
        // Key rejected any name already present, so this emplace always inserts; ordered_json
        // keeps members in the order they were given.
        return level.emplace(std::move(name), std::move(value)).first.value();
    }
    void End(bool object) {
        // A name with no value yet also blocks the end: BeginObject, Key("a"), EndObject throws.
        if (Open.empty() || Open.back()->is_object() != object || Name)
            throw std::logic_error(object ? "JSON: no object to end" : "JSON: no array to end");
        Open.pop_back();
    }
};

TJsonWriter::TJsonWriter() : Document(std::make_unique<TDocument>()) {}
TJsonWriter::~TJsonWriter() = default;
// Moving hands over the heap TDocument itself, so Root does not move and the pointers in Open stay
// valid.
TJsonWriter::TJsonWriter(TJsonWriter&&) noexcept = default;
TJsonWriter& TJsonWriter::operator=(TJsonWriter&&) noexcept = default;

TJsonWriter& TJsonWriter::Key(const std::string& name) {
    if (Document->Open.empty() || !Document->Open.back()->is_object() || Document->Name)
        throw std::logic_error("JSON: a name outside an object");
    if (Document->Open.back()->contains(name))
        throw std::logic_error("JSON: the name " + name + " given twice");
    Document->Name = name;
    return *this;
}

TJsonWriter& TJsonWriter::BeginObject() {
    // The container is placed in its parent first and then pushed, so the values that follow go
    // inside it.
    Document->Open.push_back(&Document->Place(TJson::object()));
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    Document->End(true);
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
    Document->Open.push_back(&Document->Place(TJson::array()));
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    Document->End(false);
    return *this;
}

TJsonWriter& TJsonWriter::String(const std::string& text) {
    Document->Place(text);
    return *this;
}

TJsonWriter& TJsonWriter::Integer(std::int64_t value) {
    Document->Place(value);
    return *this;
}

TJsonWriter& TJsonWriter::Unsigned(std::uint64_t value) {
    Document->Place(value);
    return *this;
}

TJsonWriter& TJsonWriter::Number(double value) {
    Document->Place(value);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    Document->Place(value);
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    Document->Place(nullptr);
    return *this;
}

TJsonWriter& TJsonWriter::Json(const TJson& value) {
    Document->Place(value);
    return *this;
}

std::string TJsonWriter::Text() const {
    if (!Document->Started)
        return std::string();
    // Compact, with non-ASCII kept as UTF-8 and invalid bytes replaced; open containers come out
    // closed because the tree holds them whole.
    const std::string text = Document->Root.dump(-1, ' ', false, TJson::error_handler_t::replace);
    return Document->Open.empty() ? text + "\n" : text;
}

std::string JsonQuoted(const std::string& text) {
    return TJson(text).dump(-1, ' ', false, TJson::error_handler_t::replace);
}
