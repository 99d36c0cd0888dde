/*
 * Reads a result cell as number or text whichever way the engine delivered it, and picks the
 * engine from the form of the database URL.
 */
#include "server/Database.h"

namespace bz::server {

// Null and empty text count as 0; other text goes through std::stoll, which throws when it does
// not start with a number.
int64_t Row::Int(std::size_t i) const {
    const Value& v = cells.at(i);
    if (auto p = std::get_if<int64_t>(&v))
        return *p;
    if (auto s = std::get_if<std::string>(&v))
        return s->empty() ? 0 : std::stoll(*s);
    return 0;
}

std::string Row::Text(std::size_t i) const {
    const Value& v = cells.at(i);
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto p = std::get_if<int64_t>(&v))
        return std::to_string(*p);
    return {};
}

std::unique_ptr<Database> OpenDatabase(const std::string& url, const DatabaseOptions& options) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (starts("postgresql://") || starts("postgres://") ||
        url.find("dbname=") != std::string::npos || url.find("host=") != std::string::npos)
        return OpenPostgres(url, options);
    if (starts("sqlite:"))
        return OpenSqlite(url.substr(7), options);
    return OpenSqlite(url, options);
}

}  // namespace bz::server
