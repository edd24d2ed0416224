/*
 * Builds the category table object {"name":…,"data":[rows]}, turning each Category into JSON in
 * list order.
 */
#include "backup/DataCategoryWrap.h"

Json DataCategoryWrap::toJson() const
{
    Json rows = Json::array();
    for (const Category &c : data)
        rows.push_back(c.toJson());
    Json j = Json::object();
    j["name"] = toStd(name);
    j["data"] = std::move(rows);
    return j;
}
