#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

// Builds one JSON document, value by value, in the order given; nlohmann-json holds it and writes
// it. Texts are taken as UTF-8; a byte that is not part of valid UTF-8 is written as U+FFFD, so the
// document is always valid. Numbers that JSON cannot hold (infinity, NaN) are written as null. A
// call out of place (a member without a name, a name given twice, a second document) throws
// std::logic_error.
class TJsonWriter {
public:
    TJsonWriter();
    ~TJsonWriter();
    TJsonWriter(TJsonWriter&&) noexcept;
    TJsonWriter& operator=(TJsonWriter&&) noexcept;

    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    // The name of the next member of the open object.
    TJsonWriter& Key(const std::string& name);

    TJsonWriter& String(const std::string& text);
    TJsonWriter& Integer(std::int64_t value);
    TJsonWriter& Unsigned(std::uint64_t value);
    TJsonWriter& Number(double value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();
    // A value read elsewhere, as it is.
    TJsonWriter& Json(const nlohmann::ordered_json& value);

    // Key and value in one.
    template <typename T> TJsonWriter& Member(const std::string& name, const T& value) {
        Key(name);
        return Value(value);
    }

    // The document so far (the open objects and arrays shown closed), followed by a line break once
    // complete.
    std::string Text() const;

private:
    TJsonWriter& Value(const std::string& v) { return String(v); }
    TJsonWriter& Value(const char* v) { return String(v); }
    TJsonWriter& Value(bool v) { return Bool(v); }
    TJsonWriter& Value(double v) { return Number(v); }
    TJsonWriter& Value(int v) { return Integer(v); }
    TJsonWriter& Value(long v) { return Integer(v); }
    TJsonWriter& Value(long long v) { return Integer(v); }
    TJsonWriter& Value(unsigned v) { return Unsigned(v); }
    TJsonWriter& Value(unsigned long v) { return Unsigned(v); }
    TJsonWriter& Value(unsigned long long v) { return Unsigned(v); }

    struct TDocument;
    std::unique_ptr<TDocument> Document;
};

// text as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string& text);
