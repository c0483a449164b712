#include "tests/support/JsonFlat.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(CmdPorts, CheckSaysWhyAndAnswersJson) {
    TTempDir dir;
    WriteFileBytes(dir / "plain", "");
    TSimulateProcess simulator(dir);
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    const struct {
        std::string Device;
        int Code;
        const char* Verdict;
        std::string Text;
    } cases[] = {
        {dir / "absent", 1, "missing", dir / "absent\n  exists:    no\n"},
        {dir / "plain", 1, "not-terminal", dir / "plain\n  exists:    yes, a regular file\n"},
        {device, 0, "opens",
         device + "\n  exists:    yes, a character device\n  terminal:  yes\n  opens:     yes\n"},
    };
    for (const auto& c : cases) {
        TProcess human({Tool(), "ports", "--check", c.Device}, dir / "out");
        EXPECT_EQ(human.Wait(), c.Code) << human.Text();
        EXPECT_NE(human.Text().find(c.Text), std::string::npos) << human.Text();

        TProcess json({Tool(), "ports", "--json", "--check", c.Device}, dir / "json", dir / "err");
        EXPECT_EQ(json.Wait(), c.Code) << json.ErrorText();
        const auto doc = TJsonFlat::Parse(json.Text());
        EXPECT_EQ(doc.at("ports[0].path"), "\"" + c.Device + "\"");
        EXPECT_EQ(doc.at("ports[0].verdict"), std::string("\"") + c.Verdict + "\"");
        EXPECT_EQ(doc.at("exit_code"), std::to_string(c.Code));
        // The human text goes to standard error, and is in the document too.
        EXPECT_EQ(doc.at("ports[0].text"), "\"" + json.ErrorText() + "\"");
    }
}

// The remote ports file: added with its URL checked and its name unique, listed after the local
// ports, removed by name; a line that is not "NAME URL" is named and left out.
TEST(CmdPorts, RemotePortsAddedListedAndRemoved) {
    TTempDir dir;
    const std::string before = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const std::string file = dir / "config/ze50321/remote-ports";
    const struct {
        std::vector<std::string> Arguments;
        int Code;
        std::string Out;
        std::string Err;
    } steps[] = {
        {{"--add", "cabinet-1", "rfc2217://10.0.0.5:4001"}, 0, "Added cabinet-1 in " + file + "\n", ""},
        {{"--add", "cabinet-2", "socket://[fe80::1]:23"}, 0, "Added cabinet-2 in " + file + "\n", ""},
        {{"--add", "cabinet-1", "socket://other:1"},
         1,
         "",
         "ze50321 ports: the name cabinet-1 is taken (rfc2217://10.0.0.5:4001)\n"},
        {{"--add", "cabinet-3", "/dev/ttyUSB0"},
         1,
         "",
         "ze50321 ports: /dev/ttyUSB0: not a network port (rfc2217://HOST:PORT or socket://HOST:PORT)\n"},
        {{"--add", "cabinet-3", "rfc2217://cabinet"},
         1,
         "",
         "ze50321 ports: rfc2217://cabinet: no port (rfc2217://HOST:PORT or socket://HOST:PORT)\n"},
        {{"--add", "cabinet-3"}, 64, "", "ze50321 ports: --add needs NAME and URL, and nothing else\n"},
        {{"--dev", dir / "dev"},
         0,
         "rfc2217://10.0.0.5:4001 (cabinet-1)\nsocket://[fe80::1]:23 (cabinet-2)\n",
         ""},
        {{"--remove", "cabinet-1"}, 0, "Removed cabinet-1 in " + file + "\n", ""},
        {{"--remove", "cabinet-1"}, 1, "", "ze50321 ports: no remote port named cabinet-1 in " + file + "\n"},
    };
    for (const auto& step : steps) {
        std::vector<std::string> arguments = {Tool(), "ports", "--user-ports", dir / "none"};
        if (step.Arguments[0] == "--add" || step.Arguments[0] == "--remove")
            arguments.resize(2);
        arguments.insert(arguments.end(), step.Arguments.begin(), step.Arguments.end());
        const TRunResult run = RunProgram(arguments);
        EXPECT_EQ(run.Exit, step.Code) << step.Arguments[0] << " " << step.Arguments[1];
        EXPECT_EQ(run.Out, step.Out);
        EXPECT_EQ(run.Err, step.Err);
    }
    EXPECT_EQ(ReadFileBytes(file), "cabinet-2 socket://[fe80::1]:23\n");
    WriteFileBytes(file, "# the cabinets\n\ncabinet-2 socket://[fe80::1]:23\nonly-a-name\n");
    const TRunResult listed =
        RunProgram({Tool(), "ports", "--json", "--dev", dir / "dev", "--user-ports", dir / "none"});
    EXPECT_EQ(listed.Out,
              "{\"ports\":[{\"path\":\"socket://[fe80::1]:23\",\"name\":\"cabinet-2\"}],\"exit_code\":0}\n");
    EXPECT_EQ(listed.Err,
              "ze50321 ports: warning: " + file + ":4: not NAME URL\nsocket://[fe80::1]:23 (cabinet-2)\n");
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
}
