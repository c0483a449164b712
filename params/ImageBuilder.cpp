/*
 * Compiles a parameter document into the fixed 29-byte configuration image and writes it to the
 * project's image folder. CompileParamDocument appends the fields in layout order through
 * TImageWriter: the header, the bit-rate code, the frame byte, three addresses, the port and the
 * choices, with the last five values optional. BuildImage finds and loads the project's file and
 * wraps any failure in EImageError; WriteImage stores the result.
 */
#include "params/ImageBuilder.h"

#include "common/FileContract.h"
#include "common/ProgramPath.h"
#include "common/SafeFile.h"
#include "common/Utf8Path.h"
#include "params/ParamFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Stores values at the end of the image, low byte first.
class TImageWriter {
public:
    // Each value is cut to its low byte, so 256 is stored as 00 and -1 as FF; Word of 70000 gives
    // 70 11.
    void Byte(int value) { Image.push_back(static_cast<std::uint8_t>(value & 0xFF)); }
    void Word(int value) {
        Byte(value);
        Byte(value >> 8);
    }
    void Long(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<int>(value >> (8 * i)));
    }
    TImage Image;
};

// Writes one byte per attribute, in name order; a missing element or attribute, or a non-integer
// value, raises EParamValueError.
void RequiredAddress(TImageWriter& out, pugi::xml_node root, const char* element,
                     const ParamNames::TAttributeNames& attributes) {
    for (const char* attribute : attributes)
        out.Byte(RequiredAttributeNumber(root, element, attribute));
}

} // namespace

TImage CompileParamDocument(const pugi::xml_document& doc) {
    using namespace ParamNames;
    TImageWriter out;
    out.Long(4);
    // The document element is used under any name, unlike ReadWindowParams, which looks for Root
    // by name.
    const pugi::xml_node root = doc.document_element();
    // Only the low byte of the code is kept: adding in unsigned arithmetic gives it for every
    // integer the file may hold, 2147483647 included, without a signed overflow.
    out.Byte(static_cast<int>((static_cast<std::uint32_t>(RequiredNumber(root, CanBr)) + 1u) & 0xFFu));
    out.Byte(RequiredNumber(root, CanType));
    RequiredAddress(out, root, AddIp, AddIpAttributes);
    RequiredAddress(out, root, Subnet, SubnetAttributes);
    RequiredAddress(out, root, Dest, DestAttributes);
    out.Word(RequiredNumber(root, Port));
    out.Byte(RequiredNumber(root, Protocol));
    out.Byte(RequiredNumber(root, Multi));

    out.Byte(OptionalNumber(root, TypeDev, 0));
    out.Byte(OptionalNumber(root, EnGate, 0));
    for (int octet : OptionalAddress(root, Gateway, GatewayAttributes, {192, 168, 0, 1}))
        out.Byte(octet);
    out.Byte(OptionalNumber(root, UdpBroad, 0));
    return out.Image;
}

TImage BuildImage(const std::string& projectDir) {
    const std::string path = FindParamFile(projectDir);
    if (path.empty())
        return TImage{4, 0, 0, 0};
    try {
        pugi::xml_document doc;
        LoadParamDocument(doc, path);
        return CompileParamDocument(doc);
    } catch (const std::exception& e) {
        throw EImageError("Cannot compile " + path + ": " + e.what());
    }
}

void WriteImage(const std::string& projectDir, const TImage& image) {
    const std::string folder = projectDir + PathSeparator + ImageFolder();
    const std::string path = folder + ImageFileName;
    std::error_code ec;
    // An error from create_directories is not raised by itself; whether the folder exists
    // afterwards decides.
    std::filesystem::create_directories(Utf8Path(folder), ec);
    if (!std::filesystem::is_directory(Utf8Path(folder), ec))
        throw EImageError("Unable to write to " + path);
    const std::string bytes(image.begin(), image.end());
    if (!WriteFileReplacing(path, bytes))
        throw EImageError("Unable to write to " + path);
}
