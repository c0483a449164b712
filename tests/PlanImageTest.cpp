#include "plan/PlanImage.h"
#include "plan/PlanReader.h"
#include "tools/Commands.h"

#include "tests/support/ParamSamples.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every column a row may set; empty cells keep the project's value.
const std::string EveryColumn =
    "label;ip;mask;gateway;gateway-address;dest;port;transport;can-bitrate;can-frame;multiframe;role;udp-"
    "broadcast\r\n"
    "A;192.168.10.77;;;;;;;;;;;\r\n"
    "B;10.0.0.010;255.255.0.0;on;;10.0.0.20;502;udp;22.22K;2.0B;on;server;on\r\n"
    "C;10.0.0.3;;10.0.0.254;;;65535;tcp;1000K;2.0A;off;client-server;off\r\n"
    "D;10.0.0.4;;off;10.0.0.1;;\" 7\";;20K;;;;\r\n";

// The image `params FOLDER --set ...` and then `build-image FOLDER` leave in a copy of project.
std::string ParamsSetAndBuildImage(const std::string& project, const TPlan& plan, const TPlanRow& row) {
    TTempDir copy;
    std::filesystem::copy(std::filesystem::u8path(project), std::filesystem::u8path(copy.Path()),
                          std::filesystem::copy_options::recursive);
    std::vector<std::string> args{copy.Path(), "--set"};
    for (std::size_t i = 0; i < plan.Columns.size(); ++i)
        if (plan.Columns[i] != PlanLabelColumn && !row.Cells[i].empty())
            args.push_back(plan.Columns[i] + "=" + row.Cells[i]);
    EXPECT_EQ(RunParams(args), 0);
    EXPECT_EQ(RunBuildImage({copy.Path()}), 0);
    return ReadFileBytes(copy / "bin/bank.bin");
}

} // namespace

TEST(PlanImage, SameBytesAsParamsSetAndBuildImage) {
    TTempDir none, full, eight;
    std::string custom = DefaultParamTree;
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"<CAN_BR>4<", "<CAN_BR>7<"},
                                                          {"<Protocol>0<", "<Protocol>1<"},
                                                          {"<UDP_Broad>0<", "<UDP_Broad>1<"},
                                                          {"<En_Gate>0<", "<En_Gate>1<"},
                                                          {"IPB3=\"0\"", "IPB3=\"010\""},
                                                          {"<Port>10001<", "<Port>502<"}})
        custom.replace(custom.find(from), from.size(), to);
    WriteFileBytes(full / "pargen.xml", custom);
    // The first eight elements only, without CAN_BR: the window's fallbacks fill them in.
    std::string firstEight =
        DefaultParamTree.substr(0, DefaultParamTree.find("<Type_Dev>")) + "</GeneralParameter>";
    firstEight.erase(firstEight.find("<CAN_BR>4</CAN_BR>"), 18);
    WriteFileBytes(eight / "Pargen.xml", firstEight);

    const TPlanReading reading = ParsePlan(EveryColumn, "plan.csv", "/bench/plan.csv");
    ASSERT_TRUE(reading.Problems.empty())
        << (reading.Problems.empty() ? "" : reading.Problems.front().Text());
    for (const TTempDir* project : {&none, &full, &eight}) {
        const TParamValues values = ProjectParamValues(project->Path());
        for (const auto& row : reading.Plan.Rows) {
            const TImage image = RowImage(reading.Plan, row, values);
            EXPECT_EQ(std::string(image.begin(), image.end()),
                      ParamsSetAndBuildImage(project->Path(), reading.Plan, row))
                << project->Path() << " line " << row.Line;
        }
    }
    // Row A over the window's defaults: only the address differs from the defaults' image.
    const TImage a = RowImage(reading.Plan, reading.Plan.Rows[0], ProjectParamValues(none.Path()));
    EXPECT_EQ(std::string(a.begin(), a.end()),
              std::string("\x04\x00\x00\x00\x05\x00\xC0\xA8\x0A\x4D\xFF\xFF\xFF\x00\xC0\xA8\x00\x14\x11\x27"
                          "\x00\x00\x00\x00\xC0\xA8\x00\x01\x00",
                          29));
}

TEST(PlanImage, AProjectFileThatDoesNotParseIsRefused) {
    TTempDir project;
    WriteFileBytes(project / "pargen.xml", "<GeneralParameter><CAN_BR>4</CAN_BR>");
    try {
        ProjectParamValues(project.Path());
        FAIL() << "no error";
    } catch (const EPlanError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot read the project's parameters: ", 0), 0u) << e.what();
    }
}
