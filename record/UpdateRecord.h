#pragma once

#include "record/PlanRecord.h"
#include "serial/PortAdapter.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The programs' version as the record names it ("1.503").
extern const char* const ProgramVersion;

// One transfer of an update as the record keeps it.
struct TRecordTransfer {
    std::string Region;    // "firmware" or "project"
    std::string Direction; // "write" or "read"
    std::int64_t Blocks = 0;
    std::int64_t Retries = 0;
    std::uint64_t Bytes = 0;
    double Seconds = 0;
    bool Failed = false;
    bool GivenUp = false;
    std::string Error; // what ended it, as the summary says it
};

// A file's bytes as the update took them: the record hashes and decodes these, never the file as it
// stands when the line is made.
struct TTakenFile {
    bool Taken = false; // Bytes hold the file
    std::string Bytes;
    std::string Why;      // why it could not be taken, when not Taken
    bool Changed = false; // the file no longer held Bytes when its transfer ended
};

// Everything one line of the record tells about one finished update.
struct TUpdateRecord {
    std::chrono::system_clock::time_point Start;
    std::chrono::system_clock::time_point End;
    std::string Host;
    std::string User;
    std::string Program; // "ze50321 update", "ze50321 station", "Ser_50321_Update"
    std::string Version = ProgramVersion;
    std::string Port;
    TPortAdapter Adapter;
    std::string FirmwareFile;  // as given
    std::string ProjectFolder; // the folder holding the image, as given
    TTakenFile Firmware;       // the bytes written, when the firmware was asked for
    TTakenFile Image;          // the image written, when the project was asked for
    bool FirmwareWrite = false, FirmwareRead = false, ProjectWrite = false, ProjectRead = false;
    std::string InitLine, FirmwareLine, ProjectLine; // the three lines' final texts
    std::string PortReason; // why the port did not open; empty when it did (and then left out)
    std::vector<TRecordTransfer> Transfers;
    int ExitCode = 0;
    std::string Label;
    std::optional<TPlanRecord> Plan; // the plan row the image came from; written only when set
};

// The record's line for an update, JSON ending in one line break: the firmware taken (when it was
// asked for) with its size and SHA-256, the image taken with its bytes and parameters; a file that
// could not be taken is noted in the line ("error") rather than failing it, and one that changed
// while it was written says so ("changed_during_transfer").
std::string UpdateRecordLine(const TUpdateRecord& record);

// A moment as UTC ISO 8601 with milliseconds: "2026-12-10T14:39:15.123Z".
std::string UtcIsoTime(std::chrono::system_clock::time_point when);
