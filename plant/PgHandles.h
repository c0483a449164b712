#pragma once

#include <libpq-fe.h>

#include <memory>

// libpq's handles, each freed by its own owner.
struct TPgConnClose {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using TPgConnHandle = std::unique_ptr<PGconn, TPgConnClose>;

struct TPgResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using TPgResultHandle = std::unique_ptr<PGresult, TPgResultClear>;
