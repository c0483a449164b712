#pragma once

#include "tests/support/Await.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// A PostgreSQL 15 server of a test's own: a cluster made by initdb in a temporary folder, listening
// on a Unix socket in that folder (the owner "postgres", trusted there) and on a loopback TCP port
// (passwords, SCRAM). Root may not run the server: as root the cluster and the server belong to the
// user nobody. SkipReason says why there is none (not installed, not possible here).
class TPgServer {
public:
    static constexpr const char* BinFolder = "/usr/lib/postgresql/15/bin";

    TPgServer() {
        if (!PathExists(std::string(BinFolder) + "/initdb") ||
            !PathExists(std::string(BinFolder) + "/postgres")) {
            Skip = std::string("PostgreSQL 15 is not installed (") + BinFolder +
                   "; scripts/install-deps installs postgresql-15)";
            return;
        }
        if (geteuid() == 0) {
            passwd entry{};
            passwd* nobody = nullptr;
            std::vector<char> buffer(4096);
            if (getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &nobody) != 0 || !nobody ||
                !PathExists("/usr/bin/setpriv")) {
                Skip = "as root the server needs the user nobody and setpriv, and one is missing";
                return;
            }
            if (chmod(Dir.Path().c_str(), 0755) != 0 ||
                chown(Dir.Path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                Skip = "cannot give the server's folder to the user nobody";
                return;
            }
            AsServer = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                        "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
        }
        PortNumber = FreeLoopbackPort();
        const TRunResult made = RunProgram(
            Command({std::string(BinFolder) + "/initdb", "-D", Data(), "-U", "postgres", "--auth-local=trust",
                     "--auth-host=scram-sha-256", "-N", "-E", "UTF8", "--no-locale"}));
        if (made.Exit != 0) {
            Skip = "initdb failed here: " + made.Out + made.Err;
            return;
        }
        if (!Start())
            Skip = "the server did not start: " + Log();
    }
    ~TPgServer() { Stop(); }
    TPgServer(const TPgServer&) = delete;
    TPgServer& operator=(const TPgServer&) = delete;

    const std::string& SkipReason() const { return Skip; }
    int Port() const { return PortNumber; }
    // The owner's connection through the socket.
    std::string OwnerConninfo(const std::string& database = "postgres") const {
        return "host=" + Dir.Path() + " port=" + std::to_string(PortNumber) +
               " user=postgres dbname=" + database;
    }
    // A role's connection over loopback TCP with its password in the URI.
    std::string Uri(const std::string& user, const std::string& password,
                    const std::string& database = "postgres") const {
        return "postgresql://" + user + ":" + password + "@127.0.0.1:" + std::to_string(PortNumber) + "/" +
               database + "?sslmode=disable";
    }
    // Runs SQL as the owner; answers the first value of its last result, or "ERROR: ..." when it failed.
    std::string Sql(const std::string& sql) const {
        PGconn* conn = PQconnectdb(OwnerConninfo().c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        std::string answer =
            status == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            answer = std::string("ERROR: ") + PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        return answer;
    }

    // Starts the server (again) and waits until it takes connections.
    bool Start() {
        Server = std::make_unique<TProcess>(
            Command({std::string(BinFolder) + "/postgres", "-D", Data(), "-k", Dir.Path(), "-p",
                     std::to_string(PortNumber), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off"}),
            Dir / "server.log");
        return Await([&] { return PQping(OwnerConninfo().c_str()) == PQPING_OK; }, std::chrono::seconds(30),
                     std::chrono::milliseconds(20));
    }
    // Stops the server (a fast shutdown: sessions ended, nothing lost) and waits for its end.
    void Stop() {
        if (!Server)
            return;
        Server->Signal(SIGINT);
        Server->Wait(std::chrono::seconds(30));
        Server.reset();
    }
    std::string Log() const {
        return PathExists(Dir / "server.log") ? ReadFileBytes(Dir / "server.log") : "";
    }

private:
    std::string Data() const { return Dir / "data"; }
    std::vector<std::string> Command(const std::vector<std::string>& program) const {
        std::vector<std::string> all = AsServer;
        all.insert(all.end(), program.begin(), program.end());
        return all;
    }
    static int FreeLoopbackPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    TTempDir Dir;
    std::vector<std::string> AsServer;
    int PortNumber = 0;
    std::string Skip;
    std::unique_ptr<TProcess> Server;
};

// Skips the test where no server can be had.
#define ZE_NEED_PG_SERVER(server)                                                                            \
    do {                                                                                                     \
        if (!(server).SkipReason().empty())                                                                  \
            GTEST_SKIP() << (server).SkipReason();                                                           \
    } while (false)
