// What the EPSG catalogue (PROJ's database) says of a system.
#include "projhandles.h"

#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Context = OmbProjContext;
using Object = OmbProjObject;

// The catalogue's authority and code for an EPSG or CRS code; the
// authority and range errors name the look-up.
struct CatalogueKey {
    // Always points to a string literal, so the pointer stays valid for as long as the key does.
    const char* authority;
    std::string code;
};
CatalogueKey keyOf(const OmbString& authority, const OmbString& code, const char* where) {
    const OmbString kind = authority.toLower();
    const std::string digits(code);
    // For CRS codes, 84 and 83 go to OGC's CRS84. Every other CRS code goes to EPSG 4267.
    if (kind == OmbString::literal("crs")) {
        if (digits == "84" || digits == "83") return {"OGC", "CRS84"};
        return {"EPSG", "4267"};
    }
    // Any authority other than crs or epsg, in any letter case, is rejected with the look-up's
    // name.
    if (kind != OmbString::literal("epsg")) OMB_THROW(UnsupportedAuthority, authority, OmbString(where));
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    // The whole code must be a number from 1024 to 32767. For example, "4326" passes, while "",
    // "4326a" and "99999" throw a range error.
    if (end == digits.c_str() || *end || number < 1024 || number > 32767) OMB_THROW(EpsgCrsCodeOutOfRange, code);
    return {"EPSG", digits};
}

// The system of an EPSG or CRS code, null when the catalogue lacks it.
Object find(PJ_CONTEXT* context, const OmbString& authority, const OmbString& code, const char* where) {
    const CatalogueKey key = keyOf(authority, code, where);
    // Bad authorities and codes have already thrown in keyOf, so a null object here means only
    // that the catalogue lacks the system.
    return Object(proj_create_from_database(context, key.authority, key.code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
}

struct SqliteCloser {
    // Deleters so that the unique_ptr holders close the database and finalize the statement on
    // every exit, including the throws.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

OmbString column(sqlite3_stmt* row, int i) {
    const auto* text = sqlite3_column_text(row, i);
    // A NULL column becomes an empty string.
    return OmbString(text ? reinterpret_cast<const char*>(text) : "");
}

// The area of use the catalogue gives a system (its extent record, read
// from PROJ's database since PROJ's interface hands out neither the
// extent's name nor its code); OmbXAreaBoundsEpsgCrsCodeNotFound when there
// is none.
OmbAreaOfUse areaOfUse(const OmbString& authority, const OmbString& code, const char* where) {
    // The key is checked first, so a malformed code throws a range error before the database is
    // opened.
    const CatalogueKey key = keyOf(authority, code, where);
    // The context is held for the whole function because the database path below is taken from it.
    const Context context = Omb_quietProjContext();
    const char* path = proj_context_get_database_path(context.get());
    sqlite3* opened = nullptr;
    // A context without a database path counts as an open failure and is reported as not found.
    const int status = path ? sqlite3_open_v2(path, &opened, SQLITE_OPEN_READONLY, nullptr) : SQLITE_CANTOPEN;
    // The handle is owned even when opening fails, because SQLite may hand back a handle that must
    // still be closed.
    const std::unique_ptr<sqlite3, SqliteCloser> db(opened);
    static constexpr const char* query =
        "SELECT e.name, e.description, e.code, e.west_lon, e.south_lat, e.east_lon, e.north_lat "
        "FROM usage u JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
        "WHERE u.object_table_name IN ('geodetic_crs', 'projected_crs', 'compound_crs', 'vertical_crs') "
        "AND u.object_auth_name = ?1 AND u.object_code = ?2 ORDER BY u.code LIMIT 1";
    sqlite3_stmt* prepared = nullptr;
    if (status != SQLITE_OK || sqlite3_prepare_v2(db.get(), query, -1, &prepared, nullptr) != SQLITE_OK)
        OMB_THROW(AreaBoundsEpsgCrsCodeNotFound, code);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> row(prepared);
    // SQLITE_STATIC is enough because key lives until the statement is finalized at the end of the
    // function.
    sqlite3_bind_text(row.get(), 1, key.authority, -1, SQLITE_STATIC);
    sqlite3_bind_text(row.get(), 2, key.code.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(row.get()) != SQLITE_ROW) OMB_THROW(AreaBoundsEpsgCrsCodeNotFound, code);
    // The bounds are passed in west, south, east, north order.
    return {column(row.get(), 0), column(row.get(), 1), column(row.get(), 2),
            OmbRect(sqlite3_column_double(row.get(), 3), sqlite3_column_double(row.get(), 4),
                    sqlite3_column_double(row.get(), 5), sqlite3_column_double(row.get(), 6))};
}

// The axis's information, or false.
bool axisInfo(PJ_CONTEXT* context, const OmbString& authority, const OmbString& code, int axis, const char* where,
              const char** abbreviation, const char** direction, bool& projected) {
    // Only the first two axes can be asked for. The range is checked before the catalogue is
    // consulted.
    if (axis < 0 || axis > 1) OMB_THROW(RangeError, "axis", OmbString(where), "0 or 1");
    const Object crs = find(context, authority, code, where);
    if (!crs) return false;
    projected = proj_get_type(crs.get()) == PJ_TYPE_PROJECTED_CRS;
    const Object cs(proj_crs_get_coordinate_system(context, crs.get()));
    // A system with fewer axes than requested gives false instead of an out-of-range query.
    return cs && axis < proj_cs_get_axis_count(context, cs.get()) &&
           proj_cs_get_axis_info(context, cs.get(), axis, nullptr, abbreviation, direction, nullptr, nullptr, nullptr,
                                 nullptr);
}

}  // namespace

OmbString OmbCrs::authoritativeName(const OmbString& authority, const OmbString& code) {
    const Context context = Omb_quietProjContext();
    const Object crs = find(context.get(), authority, code, "Crs.authoritativeName");
    // A missing system is reported as an EPSG not-found error, whatever the authority.
    if (!crs) OMB_THROW(EpsgCrsCodeNotFound, code);
    return OmbString(proj_get_name(crs.get()));
}

OmbCrsAxisDirection OmbCrs::authoritativeAxisDirection(const OmbString& authority, const OmbString& code, int axis) {
    const Context context = Omb_quietProjContext();
    const char* direction = nullptr;
    bool projected = false;
    if (!axisInfo(context.get(), authority, code, axis, "Crs.authoritativeAxisDirection", nullptr, &direction,
                  projected))
        OMB_THROW(AxisAbbreviationEpsgCrsCodeNotFound, code);
    const std::string d = direction ? direction : "";
    using D = OmbCrsAxisDirection;
    // Axes of a projected system get the grid variants of the four compass directions. Geographic
    // axes get the plain ones.
    if (d == "north") return projected ? D::GridNorth : D::North;
    if (d == "south") return projected ? D::GridSouth : D::South;
    if (d == "east") return projected ? D::GridEast : D::East;
    if (d == "west") return projected ? D::GridWest : D::West;
    if (d == "up") return D::Up;
    if (d == "down") return D::Down;
    // Any direction string not listed above, or a missing one, maps to UnknownDirection.
    return D::UnknownDirection;
}

OmbString OmbCrs::authoritativeAxisAbbreviation(const OmbString& authority, const OmbString& code, int axis) {
    const Context context = Omb_quietProjContext();
    const char* abbreviation = nullptr;
    bool projected = false;
    if (!axisInfo(context.get(), authority, code, axis, "Crs.authoritativeAxisAbbreviation", &abbreviation, nullptr,
                  projected))
        OMB_THROW(AxisAbbreviationEpsgCrsCodeNotFound, code);
    return OmbString(abbreviation ? abbreviation : "");
}

OmbAreaOfUse OmbCrs::authoritativeAreaOfUse(const OmbString& authority, const OmbString& code) {
    // Each of these area look-ups opens the database and runs the query afresh, and each passes
    // its own name for error messages.
    return areaOfUse(authority, code, "Crs.authoritativeAreaOfUse");
}

OmbString OmbCrs::authoritativeAreaOfUseName(const OmbString& authority, const OmbString& code) {
    return areaOfUse(authority, code, "Crs.authoritativeAreaOfUseName").name;
}

OmbString OmbCrs::authoritativeAreaOfUseDescription(const OmbString& authority, const OmbString& code) {
    return areaOfUse(authority, code, "Crs.authoritativeAreaOfUseDescription").description;
}

OmbString OmbCrs::authoritativeAreaOfUseCode(const OmbString& authority, const OmbString& code) {
    return areaOfUse(authority, code, "Crs.authoritativeAreaOfUseCode").code;
}

OmbRect OmbCrs::authoritativeAreaOfUseBounds(const OmbString& authority, const OmbString& code) {
    return areaOfUse(authority, code, "Crs.authoritativeAreaOfUseBounds").bounds;
}

OmbString OmbCrs::epsgVersion() {
    const Context context = Omb_quietProjContext();
    // Returns an empty string when the database has no EPSG version entry.
    const char* version = proj_context_get_database_metadata(context.get(), "EPSG.VERSION");
    return OmbString(version ? version : "");
}
