#include "plant/PgConnection.h"

#include "plant/PlantConninfo.h"

namespace {

// How long a connection waits for a server that does not answer, in seconds, unless the connection
// string says otherwise.
constexpr const char* ConnectTimeoutSeconds = "5";

// libpq's message on one line (it breaks a hint onto a line of its own, indented by a tab), so that
// a station's row and the record keep it whole.
std::string Trimmed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && (text[i + 1] == '\t' || text[i + 1] == ' ' || text[i + 1] == '\n'))
            ++i;
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

TPgResult::TPgResult(TPgResultHandle handle) : Handle(std::move(handle)) {
    const ExecStatusType status = Handle ? PQresultStatus(Handle.get()) : PGRES_FATAL_ERROR;
    Good = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!Good)
        Why = Handle ? Trimmed(PQresultErrorMessage(Handle.get())) : "no answer from the server";
}

int TPgResult::Rows() const {
    return Handle ? PQntuples(Handle.get()) : 0;
}

std::string TPgResult::Value(int row, int column) const {
    return Handle && row < Rows() ? PQgetvalue(Handle.get(), row, column) : "";
}

bool TPgResult::IsNull(int row, int column) const {
    return !Handle || PQgetisnull(Handle.get(), row, column) != 0;
}

int TPgResult::Affected() const {
    const char* text = Handle ? PQcmdTuples(Handle.get()) : "";
    return *text ? std::stoi(text) : 0;
}

std::string TPgConnection::Shown() const {
    return MaskedConninfo(Conninfo);
}

bool TPgConnection::Ensure(std::string& why) {
    if (Conn && PQstatus(Conn.get()) == CONNECTION_OK)
        return true;
    // Our texts are UTF-8 whatever PGCLIENTENCODING or the connection string say (a workstation set
    // up for another tool's code page): after dbname, so that nothing it expands to overrides it.
    const char* const keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                                    nullptr};
    const char* const values[] = {ConnectTimeoutSeconds, "ze50321", Conninfo.c_str(), "UTF8", nullptr};
    Conn.reset(PQconnectdbParams(keywords, values, 1));
    if (!Conn) {
        why = "cannot connect to the plant " + Shown() + ": out of memory";
        return false;
    }
    if (PQstatus(Conn.get()) != CONNECTION_OK) {
        why = "cannot connect to the plant " + Shown() + ": " +
              WithoutPassword(Trimmed(PQerrorMessage(Conn.get())), Conninfo);
        Conn.reset();
        return false;
    }
    return true;
}

TPgResult TPgConnection::Exec(const std::string& sql, const TPgParams& params) {
    std::string why;
    if (!Ensure(why)) {
        TPgResult failed;
        failed.Why = why;
        return failed;
    }
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    TPgResult result(TPgResultHandle(PQexecParams(Conn.get(), sql.c_str(), static_cast<int>(values.size()),
                                                  nullptr, values.data(), nullptr, nullptr, 0)));
    if (!result.Good) {
        result.Why = WithoutPassword(result.Why, Conninfo);
        if (PQstatus(Conn.get()) != CONNECTION_OK) {
            result.Why = "the plant " + Shown() + " cannot be reached: " + result.Why;
            Conn.reset();
        }
    }
    return result;
}

bool TPgConnection::Begin(std::string& why) {
    const TPgResult begun = Exec("BEGIN");
    if (!begun.Ok())
        why = begun.Error();
    return begun.Ok();
}

bool TPgConnection::Finish(bool commit, std::string& why) {
    const TPgResult ended = Exec(commit ? "COMMIT" : "ROLLBACK");
    if (!ended.Ok())
        why = ended.Error();
    return ended.Ok();
}
