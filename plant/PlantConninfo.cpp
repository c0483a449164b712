#include "plant/PlantConninfo.h"

#include "plant/PgHandles.h"
#include "record/RecordPlace.h"

#include <cctype>

namespace {

constexpr const char* Mask = "***";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string MaskedUri(std::string uri) {
    const std::size_t start = uri.find("://") + 3;
    const std::size_t end = uri.find_first_of("/?", start);
    const std::size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = uri.find(':', start);
        if (colon != std::string::npos && colon < at)
            uri.replace(colon + 1, at - colon - 1, Mask);
    }
    const std::size_t query = uri.find('?');
    for (std::size_t p = query; p != std::string::npos; p = uri.find('&', p + 1)) {
        if (uri.compare(p + 1, 9, "password=") != 0)
            continue;
        const std::size_t value = p + 10;
        const std::size_t next = uri.find('&', value);
        uri.replace(value, (next == std::string::npos ? uri.size() : next) - value, Mask);
    }
    return uri;
}

std::string MaskedKeywords(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    const auto space = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i++];
    };
    while (i < text.size()) {
        space();
        std::string keyword;
        while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])))
            keyword += text[i++];
        out += keyword;
        space();
        if (i >= text.size() || text[i] != '=')
            continue;
        out += text[i++];
        space();
        const std::size_t valueStart = i;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\')
                    ++i;
            i = std::min(i + 1, text.size());
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
        out += keyword == "password" ? std::string(Mask) : text.substr(valueStart, i - valueStart);
    }
    return out;
}

// The password the connection string holds; empty when none or when it cannot be read.
std::string PasswordOf(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (error)
        PQfreemem(error);
    std::string password;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val)
            password = o->val;
    if (options)
        PQconninfoFree(options);
    return password;
}

} // namespace

std::string ChosenPlant(const std::string& plantOption) {
    return !plantOption.empty() ? plantOption : EnvironmentValue(PlantVariable);
}

std::string MaskedConninfo(const std::string& conninfo) {
    if (StartsWith(conninfo, "postgresql://") || StartsWith(conninfo, "postgres://"))
        return MaskedUri(conninfo);
    return MaskedKeywords(conninfo);
}

std::string WithoutPassword(const std::string& text, const std::string& conninfo) {
    std::string out = text;
    ReplaceAll(out, conninfo, MaskedConninfo(conninfo));
    ReplaceAll(out, PasswordOf(conninfo), Mask);
    return out;
}
