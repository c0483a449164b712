// A helper of the smoke test of libpq for Windows under wine (tests/windows/libpq-smoke): connects
// with the connection string given as its one argument (the password from PGPASSWORD or the
// password file, never on the command line), runs `SELECT 1` and prints the server's major
// version, the value and whether the connection is encrypted. Ends with 0, or 1 with what failed
// and libpq's reason on the error output.

#include <cstdio>
#include <memory>

#include <libpq-fe.h>

namespace {

struct TConnectionClose {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct TResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: PqPing CONNINFO\n");
        return 64;
    }
    std::unique_ptr<PGconn, TConnectionClose> connection(PQconnectdb(argv[1]));
    if (!connection) {
        std::fprintf(stderr, "PqPing: cannot connect: libpq is out of memory\n");
        return 1;
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        std::fprintf(stderr, "PqPing: cannot connect: %s", PQerrorMessage(connection.get()));
        return 1;
    }
    std::unique_ptr<PGresult, TResultClear> result(PQexec(connection.get(), "SELECT 1"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1 ||
        PQnfields(result.get()) != 1) {
        std::fprintf(stderr, "PqPing: SELECT 1 failed: %s", PQerrorMessage(connection.get()));
        return 1;
    }
    std::printf("server: %d\n", PQserverVersion(connection.get()) / 10000);
    std::printf("SELECT 1: %s\n", PQgetvalue(result.get(), 0, 0));
    std::printf("ssl: %s\n", PQsslInUse(connection.get()) ? "yes" : "no");
    return 0;
}
