#pragma once

#include "plant/PgHandles.h"

#include <optional>
#include <string>
#include <vector>

// A statement's answer: its rows as text, or why it failed.
class TPgResult {
public:
    TPgResult() = default;
    explicit TPgResult(TPgResultHandle handle);
    bool Ok() const { return Good; }
    // The server's or libpq's message, its password masked; empty when Ok.
    const std::string& Error() const { return Why; }
    int Rows() const;
    std::string Value(int row, int column) const; // "" for NULL
    bool IsNull(int row, int column) const;
    int Affected() const; // rows a command changed

private:
    TPgResultHandle Handle;
    bool Good = false;
    std::string Why;
    friend class TPgConnection;
};

using TPgParams = std::vector<std::optional<std::string>>; // none: NULL

// One connection to the plant's server, opened from a libpq connection string (URI or key=value);
// the password (from the string, PGPASSWORD, PGPASSFILE or ~/.pgpass) never leaves libpq, and every
// message handed out has it masked. Not for two threads at once (TPlant holds the lock).
class TPgConnection {
public:
    explicit TPgConnection(std::string conninfo) : Conninfo(std::move(conninfo)) {}
    // Connects when not connected or the connection broke; false with why when the server cannot be
    // reached or refuses.
    bool Ensure(std::string& why);
    TPgResult Exec(const std::string& sql, const TPgParams& params = {});
    // BEGIN ... COMMIT around work; work answers false (with why) to roll back. False with why when
    // the server fails any step.
    template <typename TWork> bool Transaction(TWork&& work, std::string& why);
    // The connection string as shown: its password masked.
    std::string Shown() const;
    void Drop() { Conn.reset(); }

private:
    bool Begin(std::string& why);
    bool Finish(bool commit, std::string& why);
    std::string Conninfo;
    TPgConnHandle Conn;
};

template <typename TWork> bool TPgConnection::Transaction(TWork&& work, std::string& why) {
    if (!Begin(why))
        return false;
    std::string ignored;
    if (!work(why)) {
        Finish(false, ignored);
        return false;
    }
    return Finish(true, why);
}
