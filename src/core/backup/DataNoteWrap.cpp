/*
 * Builds the note table object {"name":…,"data":[rows]}, turning each Note into JSON in list
 * order.
 */
#include "backup/DataNoteWrap.h"

Json DataNoteWrap::toJson() const
{
    Json rows = Json::array();
    for (const Note &n : data)
        rows.push_back(n.toJson());
    Json j = Json::object();
    j["name"] = toStd(name);
    j["data"] = std::move(rows);
    return j;
}
